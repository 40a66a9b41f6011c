// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

// A private PulseAudio sound server with one null sink, "rec", whose monitor
// is recorded with parec: what a listener would hear, with the sound
// server's real timing (the null audio output of libmpv has none). Its
// processes die with the test, even a killed one. Point libmpv at it with
// PULSE_SERVER=server() and ao=pulse.
class TestSoundServer {
public:
    TestSoundServer() = default;
    ~TestSoundServer() {
        stopRecording();
        end(daemon_);
    }
    TestSoundServer(const TestSoundServer&) = delete;
    TestSoundServer& operator=(const TestSoundServer&) = delete;

    static constexpr int kRate = 48000; // samples a second of the recording, mono

    // Empty once the server answers; otherwise why it does not, for a skip.
    QString start() {
        for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                return QStringLiteral("%1 is not installed (scripts/setup installs pulseaudio "
                                      "and pulseaudio-utils)")
                    .arg(QLatin1String(tool));
        }
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder");
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        prepare(daemon_);
        // Anonymous clients: libmpv and parec need no cookie. The null sink
        // keeps real time; always-sink keeps the server from idling.
        daemon_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("-n"),
                       QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                       QStringLiteral("--load=module-null-sink sink_name=rec"),
                       QStringLiteral("--load=module-always-sink")});
        if (!daemon_.waitForStarted(5000))
            return QStringLiteral("pulseaudio did not start: %1").arg(daemon_.errorString());
        // Ready once it lists the sink to record; or it has ended.
        const auto sinkListed = [this] {
            QProcess sinks;
            prepare(sinks);
            sinks.start(QStringLiteral("pactl"),
                        {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
            return sinks.waitForFinished(3000) && sinks.exitCode() == 0 &&
                   sinks.readAllStandardOutput().contains("\trec\t");
        };
        bool ready = false;
        if (QTest::qWaitFor(
                [&] { return (ready = sinkListed()) || daemon_.state() != QProcess::Running; },
                10000) &&
            ready)
            return {};
        return QStringLiteral("pulseaudio did not answer: %1")
            .arg(QString::fromLocal8Bit(daemon_.readAllStandardError()).right(400));
    }

    QString server() const { return QStringLiteral("unix:") + dir_.filePath("pulse/native"); }

    // Records the sink's monitor into file, 16-bit mono at kRate, until
    // stopRecording(). False when parec does not start.
    bool startRecording(const QString& file) {
        prepare(recorder_);
        recorder_.setStandardOutputFile(file);
        recorder_.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=rec.monitor"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                         QStringLiteral("--latency-msec=20")});
        return recorder_.waitForStarted(5000);
    }
    void stopRecording() { end(recorder_); }

private:
    void prepare(QProcess& process) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("PULSE_SERVER"), server());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
    static void end(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess recorder_;
};
