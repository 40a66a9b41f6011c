// SPDX-License-Identifier: GPL-3.0-or-later
// The MPRIS media controls, driven over a private session bus (the test runs
// under dbus-run-session) by a second connection, as a desktop would.
#include "fakemediaplayer.h"
#include "form1.h"
#include "listrows.h"
#include "mediacontrols.h"
#include "messagerecorder.h"
#include "program.h"
#include "testinstall.h"
#include "testprogram.h"
#include "textfile.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using qv::FakeMediaPlayer;
using qv::Form1;
using qv::MediaControls;

namespace {

// Interface names passed to Properties.Get and Set, and used to filter announcements: kPlayer
// carries playback, Metadata and Volume, kRoot carries Identity, DesktopEntry and Raise.
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A bus value as a plain one: dictionaries arrive still marshalled.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    // Any other value, such as a string, number or object path, is already usable and comes back
    // unchanged.
    return value;
}

} // namespace

// Each test starts a program on a fake player in init and ends it in cleanup, then acts as a
// desktop would: it calls the program's MediaControls over the client_ connection and checks the
// fake, the window and the PropertiesChanged announcements collected in changes_.
class TestMediaControls : public ProgramTest {
    Q_OBJECT

public slots:
    // Receives PropertiesChanged from the service's object path; only the player interface is
    // kept, and the invalidated names in the third argument are ignored. Each changed property is
    // appended in arrival order, so announced can find the newest value.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        if (interface != kPlayer)
            return;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            changes_.append({it.key(), plain(it.value())});
    }

private:
    // A connection of its own, named "desktop", so calls and signals travel over the bus as they
    // would from another process; without a session bus it is unconnected and initTestCase skips.
    QDBusConnection client_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    // Set by startWithFakePlayer in init; the fake whose call counters and requests the tests
    // check.
    FakeMediaPlayer* player_ = nullptr;
    // Cleared in init, so one test's announcements cannot satisfy another's checks.
    QList<QPair<QString, QVariant>> changes_;

    // Calls the player over the bus and lets it answer; the commands run
    // once the answer is out, on a call posted while the method was handled:
    // once a call posted after the answer has run, they have run too.
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            MediaControls::kServiceName, MediaControls::kObjectPath, interface, method);
        message.setArguments(arguments);
        // The service answers from this same process, so the call is sent asynchronously and
        // events are processed below until the reply arrives.
        const QDBusPendingCall pending = client_.asyncCall(message, 5000);
        // One deadline covers both waits, so a call takes at most about 5 s in all.
        const QDeadlineTimer deadline(5000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        bool settled = false;
        QMetaObject::invokeMethod(
            this, [&settled] { settled = true; }, Qt::QueuedConnection);
        while (!settled && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Callers check the type to tell a reply from an error.
        return pending.reply();
    }
    QVariant property(const QString& name, const QString& interface = kPlayer) {
        // Properties.Get takes the interface, then the property name.
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("error: ") + reply.errorMessage();
        // The single reply argument is a QDBusVariant; it is unwrapped and passed through plain so
        // Metadata becomes a QVariantMap.
        return plain(reply.arguments().value(0).value<QDBusVariant>().variant());
    }
    // On error, property returns a string, whose toMap is empty, so every lookup then gives a null
    // value.
    QVariantMap metadata() { return property(QStringLiteral("Metadata")).toMap(); }
    // The value announced last for a property; null before any.
    QVariant announced(const QString& name) const {
        // Searches from the end, so if PlaybackStatus was announced "Playing" and then "Paused",
        // the result is "Paused".
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
            if (it->first == name)
                return it->second;
        }
        return {};
    }

    // Row i is titled "Song i" and its link is songLink(i + 1), so row 0 plays song 1, whose URL
    // ends in 0000001.
    void fillResults(int count) {
        form1_->ListBox1->clear();
        form1_->ListBox2.clear();
        for (int i = 0; i < count; ++i) {
            qv::rows::append(*form1_->ListBox1, QStringLiteral("Song %1").arg(i));
            form1_->ListBox2 << songLink(i + 1);
        }
    }
    int selected() const { return qv::rows::selected(*form1_->ListBox1); }
    // Plays the first result; the player then knows its length.
    void playFirst(double length) {
        fillResults(3);
        // Clicking sBitBtn3 with results listed is what opens the selected row's URL on the fake.
        QTest::mouseClick(form1_->sBitBtn3, Qt::LeftButton);
        player_->setDuration(length);
        player_->setStatus(QStringLiteral("Playing"));
    }

private slots:
    void initTestCase() {
        // The whole test is skipped, not failed, when no session bus can be reached.
        if (!client_.isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        // The SLOT signature must match the D-Bus signal's arguments (sa{sv}as), or connect
        // returns false.
        QVERIFY(client_.connect(MediaControls::kServiceName, MediaControls::kObjectPath,
                                kProperties, QStringLiteral("PropertiesChanged"), this,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    }

    void init() {
        install_ = quietInstall();
        messages_ = std::make_unique<qv::MessageRecorder>();
        form1_ = startWithFakePlayer(&player_);
        // Cleared after the program starts, so what is recorded from here on belongs to this test.
        changes_.clear();
    }

    void cleanup() { endProgram(); }

    void showsTheSongPlaying() {
        QVERIFY(client_.interface()->isServiceRegistered(MediaControls::kServiceName));
        QCOMPARE(property(QStringLiteral("Identity"), kRoot).toString(), "Quorvell Music Player");
        QCOMPARE(property(QStringLiteral("DesktopEntry"), kRoot).toString(), QV_APP_ID);
        // Before anything plays, the status is Stopped, the track id is NoTrack and seeking is
        // off.
        QCOMPARE(property(QStringLiteral("PlaybackStatus")).toString(), "Stopped");
        QCOMPARE(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 "/org/mpris/MediaPlayer2/TrackList/NoTrack");
        QCOMPARE(property(QStringLiteral("CanSeek")).toBool(), false);

        playFirst(42.5);
        QTRY_COMPARE(announced(QStringLiteral("PlaybackStatus")).toString(), "Playing");
        // MPRIS lengths are in microseconds: 42.5 s gives 42,500,000.
        QTRY_COMPARE(announced(QStringLiteral("Metadata")).toMap().value("mpris:length"),
                     QVariant(qlonglong(42'500'000)));
        QCOMPARE(announced(QStringLiteral("Metadata")).toMap().value("xesam:title"), "Song 0");

        const QVariantMap read = metadata();
        QCOMPARE(read.value(QStringLiteral("xesam:title")).toString(), "Song 0");
        QCOMPARE(read.value(QStringLiteral("mpris:length")).toLongLong(), 42'500'000);
        QCOMPARE(read.value(QStringLiteral("xesam:url")).toString(), player_->url());
        QCOMPARE(property(QStringLiteral("CanSeek")).toBool(), true);
        player_->setPosition(12.25);
        // 12.25 s gives 12,250,000 µs.
        QCOMPARE(property(QStringLiteral("Position")).toLongLong(), 12'250'000);

        // The next song is a new track: its id changes with its title.
        const QString firstId =
            read.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        // Next selects row 1, so the title becomes "Song 1".
        call(kPlayer, QStringLiteral("Next"));
        const QVariantMap second = metadata();
        QCOMPARE(second.value(QStringLiteral("xesam:title")).toString(), "Song 1");
        QVERIFY(second.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() !=
                firstId);

        // The radio names its current track.
        form1_->CableDSLT11Click();
        player_->setName(QStringLiteral("Vellwave - Demo Track 3"));
        // On the radio, the title is taken from the player's name when Timer1Timer runs, not from
        // the list.
        form1_->Timer1Timer();
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")).toString(),
                 "Vellwave - Demo Track 3");
    }

    // The title the lists show, character references decoded; the row keeps
    // the bytes the page wrote.
    void titleShownDecoded() {
        // Standard character references: &amp; becomes & and &#8211; becomes an en dash; the UTF-8
        // bytes give é.
        const QString holder = qv::text::fromBytes("Rock &amp; Roll &#8211; caf\xc3\xa9");
        fillResults(1);
        // Only the title row is replaced, while ListBox2 keeps link 1, so the URL is still song
        // 1's.
        delete form1_->ListBox1->takeItem(0);
        qv::rows::append(*form1_->ListBox1, holder);
        QTest::mouseClick(form1_->sBitBtn3, Qt::LeftButton);
        player_->setStatus(QStringLiteral("Playing"));
        QTRY_COMPARE(announced(QStringLiteral("Metadata")).toMap().value("xesam:title"),
                     QVariant(QStringLiteral("Rock & Roll – café")));
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")).toString(), "Rock & Roll – café");
        QCOMPARE(qv::rows::holder(*form1_->ListBox1, 0), holder);
        QCOMPARE(player_->url(),
                 QStringLiteral("http://www.quorvell.example/audio/download/0000001"));
    }

    void commandsPressThePlayersButtons() {
        playFirst(60);
        // PlayPause toggles "Pause" and "Resume" as the tray menu does.
        call(kPlayer, QStringLiteral("PlayPause"));
        // Pausing shows sBitBtn11; playing again shows sBitBtn4.
        QCOMPARE(player_->pauseCalls, 1);
        QVERIFY(!form1_->sBitBtn11->isHidden());
        QTRY_COMPARE(announced(QStringLiteral("PlaybackStatus")).toString(), "Paused");
        call(kPlayer, QStringLiteral("PlayPause"));
        QCOMPARE(player_->playCalls, 1);
        QVERIFY(!form1_->sBitBtn4->isHidden());
        call(kPlayer, QStringLiteral("Play")); // already playing: nothing
        QCOMPARE(player_->playCalls, 1);
        // Still one URL: Play on a playing song neither resumes it again nor reopens it.
        QCOMPARE(player_->urls.size(), 1);
        call(kPlayer, QStringLiteral("Pause"));
        call(kPlayer, QStringLiteral("Pause")); // already paused: nothing
        QCOMPARE(player_->pauseCalls, 2);
        call(kPlayer, QStringLiteral("Play"));
        QCOMPARE(player_->playCalls, 2);

        call(kPlayer, QStringLiteral("Next"));
        QCOMPARE(selected(), 1);
        QCOMPARE(player_->urls.size(), 2);
        // Previous goes back to row 0 and opens it again, so it is the last URL.
        call(kPlayer, QStringLiteral("Previous"));
        QCOMPARE(selected(), 0);
        QVERIFY(player_->urls.last().endsWith(QStringLiteral("0000001")));

        // Seeking moves the position bar too; past the end it goes on as Next.
        player_->setDuration(60);
        player_->setPosition(20);
        // Seek is relative, in microseconds: 20 s + 10 s = 30 s, which is 50 on the 60 s position
        // bar.
        call(kPlayer, QStringLiteral("Seek"), {qlonglong(10'000'000)});
        QCOMPARE(player_->positionRequests.last(), 30.0);
        QCOMPARE(form1_->sGauge2->value(), 50);
        // 30 s − 90 s falls before the start and is clamped to 0.
        call(kPlayer, QStringLiteral("Seek"), {qlonglong(-90'000'000)});
        QCOMPARE(player_->positionRequests.last(), 0.0);
        const QString track =
            metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        // SetPosition is absolute and applies only with the current track id: 45 s.
        call(kPlayer, QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(45'000'000)});
        QCOMPARE(player_->positionRequests.last(), 45.0);
        call(kPlayer, QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/qvplayer/track/999"))),
              qlonglong(5'000'000)});
        QCOMPARE(player_->positionRequests.last(), 45.0); // another track's: ignored
        player_->setPosition(50);
        // 50 s + 20 s = 70 s is past the 60 s length, so it acts as Next and row 1 is selected.
        call(kPlayer, QStringLiteral("Seek"), {qlonglong(20'000'000)});
        QCOMPARE(selected(), 1);

        // Volume goes to the bar and the player, and is announced.
        const QDBusMessage set =
            call(kProperties, QStringLiteral("Set"),
                 {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.3))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        // The bus volume runs from 0 to 1, while the player and sGauge1 run from 0 to 100: 0.3
        // gives 30.
        QCOMPARE(player_->volume(), 30);
        QCOMPARE(form1_->sGauge1->value(), 30);
        QTRY_COMPARE(announced(QStringLiteral("Volume")).toDouble(), 0.3);
        QCOMPARE(property(QStringLiteral("Volume")).toDouble(), 0.3);

        form1_->hide();
        // Raise shows the window again.
        call(kRoot, QStringLiteral("Raise"));
        QVERIFY(form1_->isVisible());
        // None of these commands showed a message.
        QVERIFY(messages_->texts().isEmpty());
    }

    // A command that shows a message still answers the bus at once.
    void commandsAnswerBeforeTheirMessages() {
        // Pause with nothing played does nothing and shows nothing.
        call(kPlayer, QStringLiteral("Pause")); // nothing played: no message
        QVERIFY(messages_->texts().isEmpty());
        // Next with no results still gets a normal reply; its message is recorded after the reply
        // has been sent.
        const QDBusMessage reply = call(kPlayer, QStringLiteral("Next"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(messages_->texts(),
                 QStringList{QStringLiteral("Please select a genre and click search first")});
    }

    void secondInstanceAndNoBus() {
        // A target that does nothing, so MediaControls can be started without the program.
        struct Idle : qv::MediaControlsTarget {
            qv::MediaState state() const override { return {}; }
            qint64 positionUs() const override { return 0; }
            void raise() override {}
            void quit() override {}
            void playPause() override {}
            void play() override {}
            void pause() override {}
            void next() override {}
            void previous() override {}
            void setPositionUs(qint64) override {}
            void setVolume(double) override {}
        };
        // Another connection, as a second player process would have.
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        {
            // The program already holds kServiceName, so this second one registers under a name
            // ending in ".instance" and the process id.
            MediaControls second(std::make_unique<Idle>());
            QVERIFY(second.start(other));
            QCOMPARE(second.serviceName(), MediaControls::kServiceName +
                                               QStringLiteral(".instance") +
                                               QString::number(QCoreApplication::applicationPid()));
        }
        // The scope above has already destroyed second, so it is gone before its connection is
        // closed.
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));

        MediaControls none(std::make_unique<Idle>());
        // A connection to a bus name that was never opened is not connected, so start returns
        // false.
        QVERIFY(!none.start(QDBusConnection(QStringLiteral("no such bus"))));
    }
};

// QTEST_MAIN creates a full application, which the window's widgets and mouse clicks need.
QTEST_MAIN(TestMediaControls)
#include "test_mediacontrols.moc"
