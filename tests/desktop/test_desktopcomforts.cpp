// SPDX-License-Identifier: GPL-3.0-or-later
// Song notifications and the hold on suspend, against stand-ins for the
// desktop's notification service and its portal (desktop_services.py) on
// the private session bus the test runs on (dbus-run-session).
#include "desktopcomforts.h"
#include "fakemediaplayer.h"
#include "form1.h"
#include "listrows.h"
#include "messagerecorder.h"
#include "program.h"
#include "testinstall.h"
#include "testprogram.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using qv::FakeMediaPlayer;
using qv::MediaPlayer;

class TestDesktopComforts : public ProgramTest {
    Q_OBJECT

private:
    QProcess services_;
    FakeMediaPlayer* player_ = nullptr;

    static QDBusMessage control(const QString& method) {
        const QString name = QStringLiteral("org.qvtest.Services");
        return QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(name, QStringLiteral("/org/qvtest/Services"), name,
                                           method),
            QDBus::Block, 5000);
    }
    // What the desktop was asked, oldest first.
    static QJsonArray calls(const QString& kind) {
        const QJsonArray all =
            QJsonDocument::fromJson(
                control(QStringLiteral("Calls")).arguments().value(0).toString().toUtf8())
                .array();
        QJsonArray some;
        for (const QJsonValue& c : all) {
            if (c[QLatin1String("call")].toString() == kind)
                some.append(c);
        }
        return some;
    }
    static int count(const QString& kind) { return int(calls(kind).size()); }
    static uint held() { return control(QStringLiteral("Held")).arguments().value(0).toUInt(); }

    void start(bool notify) {
        install_ = quietInstall();
        install_->writeSettings(
            {"[General]", "Reportstarts=0", notify ? "NotifyNewSong=1" : "NotifyNewSong=0"});
        messages_ = std::make_unique<qv::MessageRecorder>();
        form1_ = startWithFakePlayer(&player_);
        form1_->ListBox1->clear();
        form1_->ListBox2.clear();
        for (int i = 1; i <= 3; ++i) {
            qv::rows::append(*form1_->ListBox1, QStringLiteral("Café Song %1 &amp; more").arg(i));
            form1_->ListBox2 << QStringLiteral("http://p/listen/018000%1/").arg(i);
        }
        form1_->ListBox1->setCurrentRow(0);
        control(QStringLiteral("Clear"));
    }
    // A press that hands a song over, and the player taking it up.
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        player_->takeUp();
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        services_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        services_.start(QStringLiteral(QV_DBUS_PYTHON), {QStringLiteral(QV_SERVICES_SCRIPT)});
        QVERIFY(services_.waitForReadyRead(10000));
        QVERIFY(services_.readAll().startsWith("ready"));
    }

    void cleanupTestCase() {
        services_.closeWriteChannel(); // it ends with its input
        if (!services_.waitForFinished(5000))
            services_.kill();
    }

    void cleanup() { endProgram(); }

    // Three songs by Play and Next, then two radio titles: one bubble,
    // replaced each time, with the title as the list shows it.
    void oneBubbleForEachNewSong() {
        start(true);
        const auto told = [](int n) {
            return QTest::qWaitFor([n] { return count(QStringLiteral("Notify")) == n; }, 5000);
        };
        press(form1_->sBitBtn3);
        QVERIFY(told(1));
        press(form1_->sBitBtn1);
        QVERIFY(told(2));
        // Songs that change faster than the desktop answers: the last one is told.
        press(form1_->sBitBtn1);
        press(form1_->sBitBtn2);
        press(form1_->sBitBtn1);
        QVERIFY(told(3));
        form1_->CableDSLT11Click();
        player_->takeUp(); // the stream has no title yet: nothing to tell
        player_->setName(QStringLiteral("Vellwave - Demo Track 1"));
        QVERIFY(told(4));
        player_->setName(QStringLiteral("Vellwave - Demo Track 2"));
        QVERIFY(told(5));
        // Nothing more is told: the Close of a pause comes after anything
        // the title change could have sent.
        QTest::mouseClick(form1_->sBitBtn4, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Close")), 1, 5000);
        QCOMPARE(count(QStringLiteral("Notify")), 5);

        const QJsonArray notes = calls(QStringLiteral("Notify"));
        const QStringList titles{"Café Song 1 & more", "Café Song 2 & more", "Café Song 3 & more",
                                 "Vellwave - Demo Track 1", "Vellwave - Demo Track 2"};
        const int first = notes[0][QLatin1String("id")].toInt();
        for (int i = 0; i < 5; ++i) {
            const QJsonValue note = notes[i];
            QCOMPARE(note[QLatin1String("summary")].toString(), titles[i]);
            QCOMPARE(note[QLatin1String("replaces_id")].toInt(), i == 0 ? 0 : first);
            QCOMPARE(note[QLatin1String("app_name")].toString(), "Quorvell Radio Player");
            QVERIFY(!note[QLatin1String("app_icon")].toString().isEmpty());
            const QJsonValue hints = note[QLatin1String("hints")];
            QCOMPARE(hints[QLatin1String("transient")].toBool(), true);
            QCOMPARE(hints[QLatin1String("desktop-entry")].toString(), QV_APP_ID);
        }
    }

    // Nothing is told with the setting off; "Apply" switches it on at once.
    void noBubbleWhenOff() {
        start(false);
        press(form1_->sBitBtn3);
        QTest::mouseClick(form1_->sBitBtn4, Qt::LeftButton); // Pause: its Close comes after
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Close")), 1, 5000);
        QCOMPARE(count(QStringLiteral("Notify")), 0);

        form1_->applyNotifications(true);
        press(form1_->sBitBtn1);
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Notify")), 1, 5000);
    }

    // One hold for suspend only while music plays, across song changes; let
    // go at a pause, when playback stops, and at the end.
    void suspendHeldWhileMusicPlays() {
        start(false);
        form1_->stoppedReleaseMs = 300;
        press(form1_->sBitBtn3);
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Inhibit")), 1, 5000);
        const QJsonValue hold = calls(QStringLiteral("Inhibit"))[0];
        QCOMPARE(hold[QLatin1String("flags")].toInt(), 4);
        QCOMPARE(hold[QLatin1String("options")][QLatin1String("reason")].toString(),
                 "Playing music");
        QCOMPARE(held(), 1U);

        // Next, Previous and a song's end that the tick follows with the next one.
        press(form1_->sBitBtn1);
        press(form1_->sBitBtn2);
        const qsizetype handedOver = player_->urls.size();
        player_->setDuration(2.5);
        player_->setPosition(2.5);
        player_->stop(MediaPlayer::Stop::Ended, QStringLiteral("Media ended"));
        QTRY_VERIFY_WITH_TIMEOUT(player_->urls.size() > handedOver, 5000);
        player_->takeUp();
        QTest::mouseClick(form1_->sBitBtn4, Qt::LeftButton); // Pause
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Close")), 1, 5000);
        QCOMPARE(count(QStringLiteral("Inhibit")), 1);
        QCOMPARE(held(), 0U);

        // Resume holds again; playback that stops and stays stopped lets go.
        QTest::mouseClick(form1_->sBitBtn11, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(held(), 1U, 5000);
        QCOMPARE(count(QStringLiteral("Inhibit")), 2);
        player_->stop(MediaPlayer::Stop::Other, QStringLiteral("Stopped"));
        QTRY_COMPARE_WITH_TIMEOUT(held(), 0U, 5000);

        // Quitting while playing lets go before the program is gone.
        press(form1_->sBitBtn3);
        QTRY_COMPARE_WITH_TIMEOUT(held(), 1U, 5000);
        endProgram();
        QCOMPARE(held(), 0U);
        QCOMPARE(count(QStringLiteral("Inhibit")), 3);
        QCOMPARE(count(QStringLiteral("Close")), 3);
    }
};

QTEST_MAIN(TestDesktopComforts)
#include "test_desktopcomforts.moc"
