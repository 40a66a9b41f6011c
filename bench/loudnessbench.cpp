// SPDX-License-Identifier: GPL-3.0-or-later
// What normalizing loudness costs and gives, as heard: the real main window
// and libmpv play into the sound server's null sink "rec", whose monitor this
// process records with parec, so the presses and the recording are on one
// clock. Songs come from a demo portal with the fault "levels" (even numbers
// loud, odd ones 34 dB quieter), the player's volume at 100.
//
// - The first song's start: presses of "Play" on songs never measured
//   before, levelling off and on in turn, each after 1 s of silence (the song
//   before paused, the remembered loudness file deleted). From the press to
//   the pressed song's first sound; the pressed songs alternate between two
//   tones, so sound of the paused song heard after the press is told apart
//   and counted instead.
// - With --levels: two quiet and two loud songs (2001, 2000, 2003 and
//   2002 ms) following one another by themselves from a press, levelling off
//   and then on: each one's RMS over its middle, the largest sample, and the
//   largest sample within 50 ms of each join.
//
// Usage: qv-loudnessbench --servers-ini FILE [--presses N] [--levels] [--recording FILE]
//   --servers-ini: the demo portal's (in another process), with "levels".
//   --presses: presses with levelling off, and as many with it on (default 10).
//   --recording: keep the recording there (raw s16le mono at 48 kHz), to
//   look at by hand with the "press" lines.
// Run it with PULSE_SERVER (or XDG_RUNTIME_DIR) at a sound server that has
// the null sink "rec" (bench/loudness starts one).
//
// Prints "key value..." lines on stdout (bench/loudness makes the tables):
//   start_off_ms / start_on_ms MEDIAN MIN MAX, start_extra_ms DIFFERENCE,
//   starts_off_ms / starts_on_ms EACH..., level_off_dbfs / level_on_dbfs
//   MEDIAN MIN MAX (RMS of each pressed song's first 0.5 s), paused_off /
//   paused_on PRESSES LONGEST_MS (presses after which the paused song was
//   heard before the pressed one), clock_lag_ms MEDIAN MAX (how late parec's
//   deliveries came), and with --levels levels_off / levels_on RMS1 RMS2 RMS3
//   RMS4 PEAK PEAK_AT_JOINS and levels_start_off / levels_start_on MS
//   OTHER_MS (the press of the four songs to their first sound); and for
//   each measured press "press off|on SAMPLE_AT_PRESS FIRST_SOUND_SAMPLE
//   DELAY_MS PAUSED_SONG_MS LEVEL_DBFS".
#include "benchinstall.h"
#include "catalogue.h"
#include "figures.h"
#include "form1.h"
#include "listrows.h"
#include "messagerecorder.h"
#include "mpvplayer.h"
#include "paths.h"
#include "program.h"
#include "soundgaps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/prctl.h>
#include <vector>

namespace {

constexpr int kRate = 48000; // of the recording, mono
// The demo songs' tones stay far above this and cross 0 in well under 1 ms.
constexpr int kThreshold = 100;
constexpr int kSilenceBeforeMs = 1000;
constexpr int kHeardMs = 600; // of each pressed song, recorded before its pause

int fail(const QString& what) {
    std::fprintf(stderr, "loudness: %s\n", qPrintable(what));
    return 1;
}

// Runs the event loop until done() holds, checking every 5 ms; false after boundMs.
bool waitUntil(const std::function<bool()>& done, int boundMs) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    bool held = done();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        held = done();
        if (held || clock.elapsed() > boundMs)
            loop.quit();
    });
    if (!held) {
        poll.start(5);
        loop.exec();
    }
    return held;
}

// The sink's monitor as parec delivers it, in this process's event loop.
// Each sample's time on the clock: a delivery of the first n samples at time
// t means the recording began at t - n / rate at the latest; the earliest
// such bound near a sample (deliveries only ever come late) places it. The
// pipe holds far more than the event loop ever stalls, so nothing is lost.
// An offset of the sound server's own may remain (it renders ahead and
// rewinds for a stream that starts); it is the same for every press, so it
// cancels in the difference of two delays.
class Recording {
public:
    explicit Recording(const QElapsedTimer& clock) : clock_(clock) {}
    ~Recording() {
        if (parec_.state() == QProcess::NotRunning)
            return;
        parec_.terminate();
        if (!parec_.waitForFinished(3000)) {
            parec_.kill();
            parec_.waitForFinished(3000);
        }
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    bool start() {
        QObject::connect(&parec_, &QProcess::readyReadStandardOutput, [this] { take(); });
        parec_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        parec_.setStandardErrorFile(QProcess::nullDevice());
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=rec.monitor"), QStringLiteral("--format=s16le"),
                      QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                      QStringLiteral("--latency-msec=20")});
        return parec_.waitForStarted(5000);
    }
    bool running() const { return parec_.state() == QProcess::Running; }

    const QByteArray& samples() const { return samples_; }
    qint64 count() const { return samples_.size() / 2; }

    // The sample heard at a time, and the time of a sample, in ms of the clock.
    qint64 sampleAt(double ms) const {
        const qint64 guess = qint64(std::floor((ms - startNear(count())) * kRate / 1000));
        return qint64(std::floor((ms - startNear(guess)) * kRate / 1000));
    }
    double msAt(qint64 sample) const { return startNear(sample) + double(sample) * 1000 / kRate; }

    // How late the deliveries came after the earliest bound: median and largest, ms.
    Figures lateness() const {
        std::vector<double> late;
        for (const Delivery& d : deliveries_)
            late.push_back(d.startBound - startNear(d.samples));
        return late.empty() ? Figures{0, 0, 0} : figures(late);
    }

private:
    struct Delivery {
        qint64 samples;
        double startBound; // ms
    };

    void take() {
        samples_ += parec_.readAllStandardOutput();
        deliveries_.push_back(
            {count(), clock_.nsecsElapsed() / 1e6 - double(count()) * 1000 / kRate});
    }

    // The earliest start bound of the deliveries within 5 s of the sample:
    // near enough that the two clocks cannot drift apart in between.
    double startNear(qint64 sample) const {
        double start = 1e300;
        for (const Delivery& d : deliveries_) {
            if (std::abs(d.samples - sample) <= 5 * kRate)
                start = std::min(start, d.startBound);
        }
        if (start == 1e300 && !deliveries_.empty())
            start = deliveries_.back().startBound;
        return start;
    }

    const QElapsedTimer& clock_;
    QProcess parec_;
    QByteArray samples_;
    std::vector<Delivery> deliveries_;
};

// The tone a demo song of that many ms plays (tools/demo-portal/catalogue.cpp).
double toneHz(int ms) {
    return 220 + 55 * (ms % 8);
}

// The first sound of a tone of hz from sample `from` on: where the recording
// crosses zero every half period of it, four times running. -1 when it has
// not come yet. otherMs: the sound before it, which is no such tone.
struct Onset {
    qint64 at = -1;
    double otherMs = 0;
};
Onset toneOnset(const QByteArray& s16, qint64 from, double hz) {
    const qint64 count = s16.size() / 2;
    const double half = kRate / (2 * hz);
    const auto fits = [&](qint64 gap) { return gap > 0.85 * half && gap < 1.15 * half; };
    std::vector<qint64> crossings;
    int sign = 0;
    Onset onset;
    for (qint64 i = std::max<qint64>(from, 0); i < count; ++i) {
        const int v = sound::sampleAt(s16, i);
        const int now = v > kThreshold ? 1 : v < -kThreshold ? -1 : 0;
        if (now == 0 || now == sign)
            continue;
        if (sign != 0)
            crossings.push_back(i);
        sign = now;
        const std::size_t n = crossings.size();
        if (n < 5)
            continue;
        bool tone = true;
        for (std::size_t k = n - 4; k < n; ++k)
            tone = tone && fits(crossings[k] - crossings[k - 1]);
        if (!tone)
            continue;
        // The tone's first loud sample is at most a half period before its first crossing.
        const qint64 first = crossings[n - 5];
        qint64 at = std::max(from, first - qint64(std::ceil(1.15 * half)));
        while (at < first && !sound::loudAt(s16, at, kThreshold))
            ++at;
        onset.at = at;
        break;
    }
    if (onset.at < 0)
        return onset;
    // The other sound: from its first loud sample to its last, less its
    // silences of 1 ms or more (a tone's zero crossings are no silence).
    const QByteArray before = s16.mid(2 * from, 2 * (onset.at - from));
    const qint64 firstLoud = sound::firstSound(before, kThreshold);
    qint64 lastLoud = before.size() / 2 - 1;
    while (lastLoud >= firstLoud && !sound::loudAt(before, lastLoud, kThreshold))
        --lastLoud;
    if (lastLoud >= firstLoud) {
        qint64 loud = lastLoud - firstLoud + 1;
        for (const sound::Silence& s :
             sound::silencesBetweenSounds(before, kThreshold, kRate / 1000))
            loud -= s.length;
        onset.otherMs = double(loud) * 1000 / kRate;
    }
    return onset;
}

class Bench {
public:
    Bench(qv::Form1& form1, Recording& recording, const QElapsedTimer& clock,
          const qv::MessageRecorder& messages)
        : form1_(form1), player_(*form1.WindowsMediaPlayer1), recording_(recording), clock_(clock),
          messages_(messages) {}

    struct Press {
        double pressMs = 0;
        Onset onset;
    };

    // Pauses what plays, waits for 1 s of silence, then plays the songs of
    // those lengths as the list, from the first, until the first one's sound
    // and heardMs after it are recorded. An empty message when all went so.
    QString press(const std::vector<int>& lengthsMs, bool levelling, int heardMs, Press& out) {
        if (player_.playState() == qv::MediaPlayer::PlayState::Playing)
            form1_.sBitBtn4->click();
        const qint64 pausedAt = recording_.count();
        const qint64 silence = qint64(kSilenceBeforeMs) * kRate / 1000;
        const bool silent = waitUntil(
            [&] {
                return recording_.count() - pausedAt >= silence &&
                       !sound::anySound(recording_.samples().right(2 * silence), kThreshold);
            },
            kSilenceBeforeMs + 8000);
        if (!silent)
            return QStringLiteral("the player did not fall silent after a pause");

        QFile::remove(qv::paths::exeFile(QStringLiteral("temp/loudness.txt")));
        form1_.applyLevelling(levelling);
        form1_.ListBox1->clear();
        form1_.ListBox2.clear();
        const QString portal = qv::Servers::current().portal;
        for (const int ms : lengthsMs) {
            const QString number = QString::fromStdString(demo::catalogue::timedSongNumber(ms));
            qv::rows::append(*form1_.ListBox1, QStringLiteral("Song ") + number);
            form1_.ListBox2 << portal + QStringLiteral("/listen/") + number + QLatin1Char('/');
        }
        form1_.sButton2Click();
        form1_.ListBox1->setCurrentRow(0);

        out = {};
        out.pressMs = clock_.nsecsElapsed() / 1e6;
        form1_.sBitBtn3->click();
        // From shortly before the press: the silence before it holds no tone.
        const qint64 from = recording_.sampleAt(out.pressMs - 10);
        const double hz = toneHz(lengthsMs.front());
        const bool heard = waitUntil(
            [&] {
                if (out.onset.at < 0)
                    out.onset = toneOnset(recording_.samples(), from, hz);
                return out.onset.at >= 0 &&
                       recording_.count() >= out.onset.at + qint64(heardMs) * kRate / 1000;
            },
            heardMs + 15000);
        if (!recording_.running())
            return QStringLiteral("parec ended");
        if (!heard)
            return out.onset.at < 0 ? QStringLiteral("the song pressed was not heard in 15 s")
                                    : QStringLiteral("the songs did not play on");
        if (!messages_.records.isEmpty())
            return QStringLiteral("the player said: ") + messages_.records.first().text;
        return {};
    }

private:
    qv::Form1& form1_;
    qv::MediaPlayer& player_;
    Recording& recording_;
    const QElapsedTimer& clock_;
    const qv::MessageRecorder& messages_;
};

void printFigures(const char* key, const std::vector<double>& values) {
    const Figures f = figures(values);
    std::printf("%s %.1f %.1f %.1f\n", key, f.median, f.min, f.max);
}

void printEach(const char* key, const std::vector<double>& values) {
    std::printf("%s", key);
    for (const double v : values)
        std::printf(" %.1f", v);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!qv::MpvPlayer::available())
        return fail(QStringLiteral("libmpv cannot be loaded"));

    QString serversIni;
    int presses = 10;
    bool levels = false;
    QString keep;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--servers-ini") && i + 1 < args.size())
            serversIni = args[++i];
        else if (args[i] == QLatin1String("--presses") && i + 1 < args.size())
            presses = args[++i].toInt();
        else if (args[i] == QLatin1String("--levels"))
            levels = true;
        else if (args[i] == QLatin1String("--recording") && i + 1 < args.size())
            keep = args[++i];
        else
            return fail(QStringLiteral("usage: qv-loudnessbench --servers-ini FILE [--presses N] "
                                       "[--levels] [--recording FILE]"));
    }
    if (serversIni.isEmpty() || !QFile::exists(serversIni))
        return fail(QStringLiteral("--servers-ini needs the demo portal's servers.ini"));
    if (presses < 1)
        return fail(QStringLiteral("--presses needs a number above 0"));
    BenchInstall install(serversIni);
    qv::MessageRecorder messages;

    const auto form1 = qv::startProgram(
        std::make_unique<qv::MpvPlayer>(nullptr, QStringList{QStringLiteral("ao=pulse")}),
        qv::UpdateCheck::Skip);
    // At the default 50 libmpv attenuates, and the quiet songs would sink
    // below what counts as sound.
    form1->WindowsMediaPlayer1->setVolume(100);

    QElapsedTimer clock;
    clock.start();
    Recording recording(clock);
    if (!recording.start())
        return fail(QStringLiteral("parec did not start"));
    if (!waitUntil([&] { return recording.count() > kRate / 10; }, 5000))
        return fail(QStringLiteral("parec recorded nothing (is the sink \"rec\" there?)"));
    Bench bench(*form1, recording, clock, messages);

    // Quiet songs of 2.4 s, each a new number, their tones in turn 275 and
    // 495 Hz: the song paused before a press never plays the pressed one's tone.
    int nextSong = 2401;
    const auto freshSong = [&] { return std::exchange(nextSong, nextSong + 4); };
    struct Start {
        bool levelling;
        Bench::Press press;
    };
    std::vector<Start> starts;
    // Two presses unmeasured: libmpv, its audio output and the meter load.
    for (int i = -2; i < 2 * presses; ++i) {
        // Off first in one pair, on first in the next.
        const bool levelling = i < 0 ? i == -1 : (i % 2 == 1) != (i / 2 % 2 == 1);
        Bench::Press p;
        const QString why = bench.press({freshSong()}, levelling, kHeardMs, p);
        if (!why.isEmpty())
            return fail(QStringLiteral("press %1: %2").arg(i + 3).arg(why));
        if (i >= 0)
            starts.push_back({levelling, p});
    }

    const std::vector<int> lengths{2001, 2000, 2003, 2002}; // odd: quiet, even: loud
    std::vector<Bench::Press> played;
    if (levels) {
        int total = 0;
        for (const int ms : lengths)
            total += ms;
        for (const bool levelling : {false, true}) {
            // After a song of another tone than the first of them (275 Hz).
            Bench::Press p;
            QString why = bench.press({3005 + 8 * int(levelling)}, false, 100, p);
            if (why.isEmpty())
                why = bench.press(lengths, levelling, total + 200, p);
            if (!why.isEmpty())
                return fail(
                    QStringLiteral("levels, levelling %1: %2")
                        .arg(levelling ? QStringLiteral("on") : QStringLiteral("off"), why));
            played.push_back(p);
        }
    }
    if (form1->WindowsMediaPlayer1->playState() == qv::MediaPlayer::PlayState::Playing)
        form1->sBitBtn4->click();

    // Every delivery is in now, so the clock is placed best.
    std::vector<double> delays[2], levelsDb[2];
    int pausedHeard[2] = {0, 0};
    double pausedLongest[2] = {0, 0};
    for (const Start& s : starts) {
        const Onset& onset = s.press.onset;
        const double delay = recording.msAt(onset.at) - s.press.pressMs;
        const double level = sound::rmsDbfs(recording.samples(), onset.at, onset.at + kRate / 2);
        delays[s.levelling].push_back(delay);
        levelsDb[s.levelling].push_back(level);
        std::printf("press %s %lld %lld %.1f %.1f %.1f\n", s.levelling ? "on" : "off",
                    qlonglong(recording.sampleAt(s.press.pressMs)), qlonglong(onset.at), delay,
                    onset.otherMs, level);
        if (onset.otherMs > 0) {
            ++pausedHeard[s.levelling];
            pausedLongest[s.levelling] = std::max(pausedLongest[s.levelling], onset.otherMs);
        }
    }
    printFigures("start_off_ms", delays[0]);
    printFigures("start_on_ms", delays[1]);
    std::printf("start_extra_ms %.1f\n", figures(delays[1]).median - figures(delays[0]).median);
    printEach("starts_off_ms", delays[0]);
    printEach("starts_on_ms", delays[1]);
    printFigures("level_off_dbfs", levelsDb[0]);
    printFigures("level_on_dbfs", levelsDb[1]);
    std::printf("paused_off %d %.1f\npaused_on %d %.1f\n", pausedHeard[0], pausedLongest[0],
                pausedHeard[1], pausedLongest[1]);
    for (std::size_t run = 0; run < played.size(); ++run) {
        const QByteArray& s = recording.samples();
        const Onset& onset = played[run].onset;
        qint64 start = onset.at;
        std::printf("%s", run == 0 ? "levels_off" : "levels_on");
        double peakAtJoins = -120;
        for (const int ms : lengths) {
            const qint64 end = start + qint64(ms) * kRate / 1000;
            std::printf(" %.1f", sound::rmsDbfs(s, start + kRate * 3 / 10, end - kRate * 3 / 10));
            peakAtJoins =
                std::max(peakAtJoins, sound::peakDbfs(s, end - kRate / 20, end + kRate / 20));
            start = end;
        }
        std::printf(" %.1f %.1f\n", sound::peakDbfs(s, onset.at, start + kRate / 20), peakAtJoins);
        std::printf("%s %.1f %.1f\n", run == 0 ? "levels_start_off" : "levels_start_on",
                    recording.msAt(onset.at) - played[run].pressMs, onset.otherMs);
    }
    if (!keep.isEmpty()) {
        QFile file(keep);
        if (!file.open(QIODevice::WriteOnly) || file.write(recording.samples()) < 0)
            return fail(QStringLiteral("cannot write ") + keep);
    }
    const Figures late = recording.lateness();
    std::printf("clock_lag_ms %.1f %.1f\n", late.median, late.max);
    return 0;
}
