// SPDX-License-Identifier: GPL-3.0-or-later
// An exported M3U8 plays in another player: mpv, against the demo portal.
#include "demoportal.h"
#include "playlistformats.h"
#include "testfiles.h"
#include "testportal.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPlaylistMpv : public QObject {
    Q_OBJECT

private slots:
    void mpvPlaysEveryEntry() {
        const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
        if (mpv.isEmpty())
            QSKIP("the mpv command is not installed");
        demo::Portal portal(portalWithoutRadio());
        portal.start();
        const QString base = QString::fromStdString(portal.baseUrl());
        // A title written with references and a relative link, which both
        // get a note line for the way back, and a plain entry.
        const QString playlist = "Ambient Song 4 - Rock &amp; Roll &#39;Demo&#39;\r\n" + base +
                                 "/listen/0050004/\r\nAmbient Song 10\r\n/listen/0050010/\r\n"
                                 "Ambient Song 1\r\n" +
                                 base + "/listen/0050001/\r\n";
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("songs.m3u8"));
        writeAll(file, qv::playlist::toM3u(playlist, base).bytes);

        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // No sound device, and decoding as fast as it goes: the songs take
        // 21 s to play in real time.
        process.start(mpv, {"--no-config", "--ao=null", "--ao-null-untimed", "--vo=null", file});
        if (!process.waitForFinished(60'000)) {
            process.kill();
            process.waitForFinished(5'000);
            QFAIL("mpv did not finish within 60 s");
        }
        const QString output = QString::fromUtf8(process.readAll());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(output)); // every entry played
        for (const char* number : {"0050004", "0050010", "0050001"}) {
            const QString address = base + "/audio/download/" + number;
            QVERIFY2(output.contains("Playing: " + address), qPrintable(output));
            QVERIFY(portal.hasArrived("GET /audio/download/" + std::string(number)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlaylistMpv)
#include "test_playlistmpv.moc"
