// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue.h"
#include "demoportal.h"
#include "form1.h"
#include "listrows.h"
#include "messagerecorder.h"
#include "mpvplayer.h"
#include "program.h"
#include "soundgaps.h"
#include "testinstall.h"
#include "testportal.h"
#include "testprogram.h"
#include "testsound.h"
#include "textfile.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using qv::MpvPlayer;
namespace cat = demo::catalogue;

// Songs that follow one another by themselves, played by libmpv into a
// private PulseAudio server and recorded there: the recording has no silence
// at the joins.
class TestGapless : public ProgramTest {
    Q_OBJECT

private:
    TestSoundServer sound_;
    demo::Portal portal_{portalWithoutRadio()};
    QByteArray recorded_;  // the last recording
    qint64 firstSong_ = 0; // where its first song starts

    // The longest silence allowed at a join, and the quietest sample that
    // counts as sound: the demo songs' tones stay near 3,000 and cross 0 in
    // far under a millisecond.
    static constexpr int kMaxSilenceMs = 5;
    static constexpr int kThreshold = 100;

    // The demo portal's timed songs as the search results; their ends fall at
    // every point of the player's one-second tick.
    void listSongs(const std::vector<int>& milliseconds) {
        form1_->ListBox1->clear();
        form1_->ListBox2.clear();
        const QString portal = QString::fromStdString(portal_.baseUrl());
        for (const int ms : milliseconds) {
            const QString number = QString::fromStdString(cat::timedSongNumber(ms));
            qv::rows::append(*form1_->ListBox1, "Song " + number);
            form1_->ListBox2 << portal + "/listen/" + number + "/";
        }
        form1_->sButton2Click();
    }

    // Plays from row until `joins` songs have followed by themselves, then
    // the silences of the recording, each in ms, in a message when there
    // are any over the limit.
    QString silencesOverTheLimit(int row, int joins) {
        const QString file = install_->path("temp/recording.raw");
        if (!sound_.startRecording(file))
            return QStringLiteral("parec did not start");
        qv::MediaPlayer* const player = form1_->WindowsMediaPlayer1;
        QSignalSpy songs(player, &qv::MediaPlayer::CurrentItemChange);
        form1_->ListBox1->setCurrentRow(row);
        QTest::mouseClick(form1_->sBitBtn3, Qt::LeftButton);
        // Into the last song for a while, so the last join is well inside
        // the recording.
        const bool played = QTest::qWaitFor(
            [&] { return songs.count() > joins && player->currentPosition() > 0.5; },
            (joins + 1) * 5000);
        sound_.stopRecording();
        QTest::mouseClick(form1_->sBitBtn4, Qt::LeftButton);
        if (!played)
            return QStringLiteral("only %1 songs started").arg(songs.count());
        QFile recording(file);
        if (!recording.open(QIODevice::ReadOnly))
            return QStringLiteral("no recording");
        const QByteArray samples = recording.readAll();
        recorded_ = samples;
        if (!sound::anySound(samples, kThreshold))
            return QStringLiteral("nothing was heard");
        // The paused song of the test before may leave a blip in the audio
        // output ahead of the first song: no join.
        const qint64 rate = TestSoundServer::kRate;
        firstSong_ = sound::firstLastingSound(samples, kThreshold, rate / 1000, rate / 10);
        if (const qint64 first = sound::firstSound(samples, kThreshold); first < firstSong_)
            qInfo().noquote() << "before the first song, sound of an earlier one for"
                              << double(firstSong_ - first) * 1000 / rate << "ms";
        QStringList over, all;
        for (const sound::Silence& s :
             sound::silencesBetweenSounds(samples, kThreshold, rate / 1000, firstSong_)) {
            const QString text =
                QStringLiteral("%1 ms at %2 s")
                    .arg(double(s.length) * 1000 / TestSoundServer::kRate, 0, 'f', 1)
                    .arg(double(s.start) / TestSoundServer::kRate, 0, 'f', 2);
            all << text;
            if (s.length * 1000 > kMaxSilenceMs * TestSoundServer::kRate)
                over << text;
        }
        qInfo().noquote() << "silences of 1 ms and more:"
                          << (all.isEmpty() ? "none" : all.join(", "));
        if (!messages_->records.isEmpty())
            over << messages_->texts();
        return over.join(QStringLiteral(", "));
    }

    // Two quiet and two loud songs, 34 dB apart as mastered, and where each
    // one's middle stands in the recording, by its length. Played from the
    // last, so that each of them follows a song and is measured before it
    // starts; a first song gets its gain only when the meter is quick
    // enough (bench/loudness times that).
    struct Levels {
        QList<double> rms;
        double peak = -120;
        double peakAtJoins = -120;
    };
    Levels playLevelledSongs(const QString& why) {
        const std::vector<int> lengths{2001, 2000, 2003, 2002}; // odd: quiet, even: loud
        portal_.setFaults({"levels"});
        form1_->WindowsMediaPlayer1->setVolume(100);
        listSongs(lengths);
        const QString over = silencesOverTheLimit(3, 4);
        if (!over.isEmpty())
            QTest::qFail(qPrintable(why + ": " + over), __FILE__, __LINE__);
        Levels levels;
        const qint64 rate = TestSoundServer::kRate;
        qint64 start = firstSong_ + lengths.back() * rate / 1000;
        const qint64 first = start;
        for (const int ms : lengths) {
            const qint64 end = start + ms * rate / 1000;
            levels.rms << sound::rmsDbfs(recorded_, start + rate * 3 / 10, end - rate * 3 / 10);
            levels.peakAtJoins = std::max(
                levels.peakAtJoins, sound::peakDbfs(recorded_, end - rate / 20, end + rate / 20));
            start = end;
        }
        levels.peak = sound::peakDbfs(recorded_, first, recorded_.size() / 2);
        qInfo().noquote() << why << "levels (dBFS RMS):" << levels.rms << "largest sample"
                          << levels.peak << "at the joins" << levels.peakAtJoins;
        return levels;
    }

private slots:
    void initTestCase() {
        if (!MpvPlayer::available())
            QSKIP("libmpv cannot be loaded on this machine");
        if (const QString why = sound_.start(); !why.isEmpty())
            QSKIP(qPrintable(why));
        qputenv("PULSE_SERVER", sound_.server().toLocal8Bit());
        portal_.start();
        install_ = std::make_unique<TestInstall>();
        install_->usePortal(portal_);
        install_->writeSettings({"[General]", "Reportstarts=0"});
        messages_ = std::make_unique<qv::MessageRecorder>();
        form1_ = qv::startProgram(std::make_unique<MpvPlayer>(nullptr, QStringList{"ao=pulse"}),
                                  qv::UpdateCheck::Skip);
    }

    void cleanupTestCase() { endProgram(); }

    void init() { form1_->sCheckBox1->setChecked(false); }

    void cleanup() {
        portal_.setFaults({});
        form1_->applyLevelling(false);
        form1_->WindowsMediaPlayer1->setVolume(50);
    }

    // In list order, and from the last entry round to the first.
    void joinsInListOrderAndRoundTheEnd() {
        listSongs({2350, 2750, 3150});
        const QString over = silencesOverTheLimit(1, 3);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        QCOMPARE(form1_->ListBox1->currentRow(), 1);
    }

    // Measured before they play, the first one too, and each at one gain.
    void levelledSongsComeOutAtOneLevel() {
        QFile::remove(install_->path("temp/loudness.txt"));
        form1_->applyLevelling(true);
        const Levels on = playLevelledSongs("levelled");
        QCOMPARE(on.rms.size(), 4);
        const auto [low, high] = std::minmax_element(on.rms.begin(), on.rms.end());
        QVERIFY2(*high - *low <= 3, "the songs differ by more than 3 dB");
        QVERIFY2(on.peak <= -1, "a sample came out above -1 dBFS");
        // Each measurement is remembered for the next time.
        QCOMPARE(qv::text::readBytes(install_->path("temp/loudness.txt")).count('\n'), 4);
    }

    void songsAsMasteredWithoutLevelling() {
        const Levels off = playLevelledSongs("as mastered");
        QCOMPARE(off.rms.size(), 4);
        QVERIFY2(off.rms[1] - off.rms[0] > 30 && off.rms[3] - off.rms[2] > 30,
                 "the loud songs should be 34 dB above the quiet ones");
    }

    void joinsAtRandom() {
        listSongs({2250, 2650, 3050});
        form1_->sCheckBox1->setChecked(true);
        const QString over = silencesOverTheLimit(0, 3);
        QVERIFY2(over.isEmpty(), qPrintable(over));
    }
};

QTEST_MAIN(TestGapless)
#include "test_gapless.moc"
