// SPDX-License-Identifier: GPL-3.0-or-later
// Songs at one loudness: the gain arithmetic, the remembered measurements
// and the meter against the demo portal.
#include "catalogue.h"
#include "demoportal.h"
#include "loudness.h"
#include "loudnessmeter.h"
#include "mpvplayer.h"
#include "testportal.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace ld = qv::loudness;
namespace cat = demo::catalogue;

class TestLoudness : public QObject {
    Q_OBJECT

private slots:
    void gainReachesTheTargetUnderTheCeiling() {
        // A loud and a quiet song as the meter measured them.
        QCOMPARE(ld::gainDb({-8.22, 0.708}), -9.78);
        QCOMPARE(ld::gainDb({-42.24, 0.014}), 24.24);
        // -30 LUFS wants +12 dB, but its peak at -6.02 dBFS allows +5.02 only.
        QCOMPARE(ld::gainDb({-30, 0.5}), 5.02);
        // Full scale already: only lowered.
        QCOMPARE(ld::gainDb({-10, 1.0}), -8.0);
        // The start of a song lowers a loud one, but never raises a quiet one.
        QCOMPARE(ld::gainDb({-8.22, 0.708, false}), -9.78);
        QCOMPARE(ld::gainDb({-42.24, 0.014, false}), 0.0);
        // Silence and figures that are no numbers play as they are.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        for (const ld::Measure m :
             {ld::Measure{-70, 0.1}, ld::Measure{-80, 0.1}, ld::Measure{-20, 0},
              ld::Measure{nan, 0.5}, ld::Measure{-20, nan}, ld::Measure{-inf, 0.5},
              ld::Measure{-20, -1}})
            QCOMPARE(ld::gainDb(m), 0.0);

        const auto read = ld::fromMeterText("-8.220", "0.708", true);
        QVERIFY(read && read->integratedLufs == -8.22 && read->samplePeak == 0.708);
        for (const auto& [lufs, peak] :
             {std::pair{"", "0.7"}, {"-8", ""}, {"nan", "0.7"}, {"-8", "inf"}, {"-8 LUFS", "0.7"}})
            QVERIFY2(!ld::fromMeterText(QLatin1String(lufs), QLatin1String(peak), true), lufs);
    }

    void cacheIsBoundedAndReadsBack() {
        ld::Cache cache;
        cache.store("0180017", {-8.22, 0.708});
        cache.store("0180018", {-42.24, 0.014, false}); // a start only is not kept
        cache.store("a\tb", {-20, 0.5});                // would break its line
        cache.store(QString(65, u'1'), {-20, 0.5});
        QCOMPARE(cache.size(), 1);
        QCOMPARE(cache.find("0180017")->integratedLufs, -8.22);
        QVERIFY(!cache.find("0180018"));

        // Read back from its file as written; junk lines are skipped.
        ld::Cache read = ld::Cache::fromBytes("junk\n\n0180019\t-20\n" + cache.toBytes() +
                                              "0180020\tloud\t0.5\n0180021\t-20\t0.5\t9\n");
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.find("0180017")->samplePeak, 0.708);
        QCOMPARE(read.toBytes(), cache.toBytes());

        // The oldest go first; one measured again counts as new.
        for (int i = 0; i < ld::Cache::kMaxSongs + 10; ++i) {
            cache.store(QString::number(i), {-20, 0.5});
            if (i == 20)
                cache.store("0180017", {-9, 0.7});
        }
        QCOMPARE(cache.size(), ld::Cache::kMaxSongs);
        QVERIFY(!cache.find("0") && !cache.find("10"));
        QVERIFY(cache.find("11") && cache.find("0180017"));
        QCOMPARE(cache.find("0180017")->integratedLufs, -9.0);
        QVERIFY(cache.toBytes().size() < ld::Cache::kMaxFileBytes); // all of it is read again

        // A file grown past its bound by someone else is read up to it.
        const QByteArray junk(ld::Cache::kMaxFileBytes, 'x');
        QCOMPARE(ld::Cache::fromBytes(junk + "\n0180017\t-9\t0.7\n").size(), 0);
    }

    // The meter decodes the song from the portal and remembers its figures;
    // a song that cannot be measured plays as it is.
    void meterMeasuresAndRemembers() {
        if (!qv::MpvPlayer::available())
            QSKIP("libmpv cannot be loaded on this machine");
        demo::Portal portal(portalWithoutRadio());
        portal.setFaults({"levels"});
        portal.start();
        const QTemporaryDir dir;
        const QString file = dir.filePath("loudness.txt");
        // A link left in its place is replaced, the file it names kept as it is.
        const QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath("mine.txt");
        qv::text::writeBytes(other, "mine", qv::text::Links::Replace);
        QVERIFY(QFile::link(other, file));
        qv::LoudnessMeter meter({}, file);
        QSignalSpy measured(&meter, &qv::LoudnessMeter::measured);
        const QString song = QString::fromStdString(cat::timedSongNumber(2001));
        const QString url = QString::fromStdString(portal.baseUrl()) + "/audio/download/" + song;

        QVERIFY(!meter.gainOf(song));
        QVERIFY(!meter.partialGain());
        meter.measure(url, song);
        QCOMPARE(meter.measuring(), url);
        QVERIFY(measured.wait(10000));
        QCOMPARE(measured.first().first().toString(), url);
        QVERIFY(meter.measuring().isEmpty());
        // The quiet tone (peak -37 dBFS) comes up by some 24 dB.
        const std::optional<double> gain = meter.gainOf(song);
        QVERIFY2(gain && *gain > 22 && *gain < 26, qPrintable(QString::number(gain.value_or(0))));
        QVERIFY(qv::text::readBytes(file).startsWith(song.toUtf8() + '\t'));
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(qv::text::readBytes(other), QByteArray("mine"));
        // Another meter on the same file knows it without measuring.
        QCOMPARE(qv::LoudnessMeter({}, file).gainOf(song), gain);

        const QString missing = QString::fromStdString(portal.baseUrl()) + "/audio/download/x";
        meter.measure(missing, "x");
        QVERIFY(measured.wait(10000));
        QCOMPARE(meter.gainOf("x"), 0.0);
        QVERIFY(!qv::text::readBytes(file).contains("x\t"));
    }
};

QTEST_MAIN(TestLoudness)
#include "test_loudness.moc"
