// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue.h"
#include "fakemediaplayer.h"
#include "favouritesscan.h"
#include "form1.h"
#include "listrows.h"
#include "messagerecorder.h"
#include "program.h"
#include "secondarywindows.h"
#include "testinstall.h"
#include "testportal.h"
#include "testprogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using qv::Form1;
using qv::favourites::Favourite;
namespace cat = demo::catalogue;

namespace {

QList<Favourite> scan(const QString& page) {
    QList<Favourite> items;
    qv::favourites::FavouritesScanner scanner(page);
    while (std::optional<Favourite> item = scanner.next())
        items << *item;
    return items;
}

QString item(const QString& address, const QString& title) {
    return QStringLiteral("<li class=\"song\"><a href=\"%1\">%2</a></li>\n").arg(address, title);
}

QStringList rowsOf(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << qv::rows::holder(list, i);
    return texts;
}

} // namespace

class TestFavourites : public ProgramTest {
    Q_OBJECT

private:
    // Started once in initTestCase and shared by every test, so its request log keeps growing and
    // any fault a test sets stays until that test clears it.
    demo::Portal portal_{portalWithoutRadio()};

    // The login window belongs to the main form, so it can be reached only between init and
    // cleanup, while form1_ lives.
    qv::Form14& login() { return *form1_->windows.form14; }
    // The settings file's raw bytes, compared whole so the CRLF line ends and the key order are
    // checked too.
    QByteArray settings() const { return readAll(install_->path("settings.ini")); }

    // The favourites of a portal user as the lists must hold them: titles
    // and addresses, each as the page's bytes.
    QPair<QStringList, QStringList> expected(const std::string& user) const {
        // Each favourite song number from the catalogue gives its title and its link under the
        // portal's base address. fromLatin1 maps one byte to one character, so the lists are
        // compared with the page's bytes rather than with decoded text.
        QStringList titles, addresses;
        const std::string base = portal_.baseUrl();
        for (const std::string& n : cat::favoriteSongs(user)) {
            titles << QString::fromLatin1(cat::songTitle(n));
            addresses << QString::fromLatin1(cat::songLink(base, n));
        }
        return {titles, addresses};
    }

    // Opens the login window as the menu does, sets the name and the remember box, then presses OK
    // (sButton1). The fetch and its effects happen within the click.
    void logIn(const QString& name, bool remember) {
        form1_->Login3Click();
        login().sEdit1->setText(name);
        login().sCheckBox1->setChecked(remember);
        QTest::mouseClick(login().sButton1, Qt::LeftButton);
    }

    // Counts every logged portal request whose line holds "/favorites/". The log covers all tests
    // since the portal started, so callers take a count before and after and compare the two.
    qsizetype favouritesRequests() const {
        const std::vector<std::string> log = portal_.requestLog();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.find("/favorites/") != std::string::npos;
        });
    }

private slots:
    void initTestCase() { portal_.start(); }

    // The recorder is made before the program starts so that it catches messages given at
    // start-up. Each test gets a fresh install pointed at the shared portal.
    void init() {
        install_ = quietInstall(&portal_);
        messages_ = std::make_unique<qv::MessageRecorder>();
        form1_ = startWithFakePlayer();
    }

    void cleanup() { endProgram(); }

    // An item before the heading is skipped when the heading exists. Character references and
    // surrounding blanks in a title are kept as the page has them.
    void scanCutsItemsVerbatim() {
        const QString before = item("/listen/1/", "Decoy");
        // From the heading on, in page order; references and blanks stay.
        QCOMPARE(scan(before + "<h2>Favorite Audio Submissions</h2>" + item("/a/", " R&amp;B ") +
                      item("", "No address")),
                 (QList<Favourite>{{"/a/", " R&amp;B "}, {"", "No address"}}));
        // Without the heading the page is scanned from its start.
        QCOMPARE(scan(before), (QList<Favourite>{{"/listen/1/", "Decoy"}}));
        // An item never closed ends the scan there, an address or a title alike.
        const QString open = QStringLiteral("<li class=\"song\"><a href=\"/b/");
        QCOMPARE(scan(item("/a/", "A") + open), (QList<Favourite>{{"/a/", "A"}}));
        // The title "B" is never closed, because remove drops the only "</a>" that follows it. The
        // scan ends at B and keeps only A.
        QCOMPARE(scan(item("/a/", "A") + open + "\">B" + item("/c/", "C").remove("</a>")),
                 (QList<Favourite>{{"/a/", "A"}}));
        // A song item with no link inside yields nothing at all.
        QCOMPARE(scan(QStringLiteral("<li class=\"song\">")), QList<Favourite>());
        // At most 700 items.
        QString many;
        // 701 items get the addresses "0" to "700". Only the first 700 are kept, so the last
        // address is "699", not "700".
        for (int i = 0; i < 701; ++i)
            many += item(QString::number(i), "T");
        const QList<Favourite> taken = scan(many);
        QCOMPARE(taken.size(), 700);
        QCOMPARE(taken.last().address, QStringLiteral("699"));
    }

    // The long good name has 60 + 3 = 63 characters and the long bad one 64, so 63 is the longest
    // name accepted. Hyphens pass only inside a name.
    void loginNames() {
        for (const char* good : {"alice", "A-1", "x",
                                 "abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abc"})
            QVERIFY2(qv::favourites::validLoginName(QLatin1String(good)), good);
        for (const char* bad : {"", "-a", "a-", "a.b", "a/b", "../x", "a b", "a@b", "ä", "a:80",
                                "abcdefghij0123456789abcdefghij0123456789abcdefghij0123456789abcd"})
            QVERIFY2(!qv::favourites::validLoginName(QString::fromUtf8(bad)), bad);
    }

    // "Favorite songs" pressed while a fetch is held: the favourites are
    // shown and only their button is down, and the fetch fills them.
    void modeButtonsTellTheTruthDuringAFetch() {
        // Holding the /users/ request keeps the fetch running long enough for the timer below to
        // fire during it.
        portal_.setFaults({"slow:/users/"});
        // The guard clears the fault even when a check fails, since the portal is shared with
        // later tests.
        const auto clear = qScopeGuard([this] { portal_.setFaults({}); });
        bool pressedDuringFetch = false;
        // The timer fires inside logIn's click, while the fetch is held. It records that the login
        // window is still shown, then presses "Favorite songs" (sButton3).
        QTimer::singleShot(300, form1_.get(), [&] {
            pressedDuringFetch = !login().isHidden();
            QTest::mouseClick(form1_->sButton3, Qt::LeftButton);
        });
        logIn(QStringLiteral("alice"), false);
        QVERIFY(pressedDuringFetch);
        QCOMPARE(form1_->shownList().kind, Form1::ListKind::Favourites);
        QVERIFY(form1_->sButton3->isChecked());
        QVERIFY(!form1_->sButton2->isChecked() && !form1_->sButton4->isChecked());
        // Twelve rows are alice's favourites, filled in once the held fetch ends.
        QCOMPARE(form1_->sListBox2->count(), 12);
        QVERIFY(messages_->records.isEmpty());
    }

    // OK remembers the name or not; the next opening shows what was stored.
    void loginStoresItsChoice() {
        form1_->Login3Click();
        QVERIFY(login().isVisible());
        QVERIFY(login().sEdit1->text().isEmpty());
        QVERIFY(login().sCheckBox1->isChecked()); // ticked while the key is missing
        login().close();

        // With remember ticked, both the Autologin flag and the name are written.
        logIn("alice", true);
        QVERIFY(!login().isVisible());
        QCOMPARE(messages_->texts(), QStringList());
        QCOMPARE(settings(), QByteArray("[General]\r\nReportstarts=0\r\n[Favorites]\r\n"
                                        "Autologin=1\r\nLoginname=alice\r\n"));
        const auto [titles, addresses] = expected("alice");
        QCOMPARE(rowsOf(*form1_->sListBox2), titles);
        QCOMPARE(form1_->ListBox4, addresses);
        // The cached page and Memo3 match only in size; their bytes are not compared here.
        QCOMPARE(readAll(install_->path("temp/favorites.txt")).size(), form1_->Memo3.size());

        // With remember unticked, Autologin=0 is written and the stored name is emptied, so the
        // next opening shows a blank name and an unticked box.
        logIn("carol", false);
        QCOMPARE(settings(), QByteArray("[General]\r\nReportstarts=0\r\n[Favorites]\r\n"
                                        "Autologin=0\r\nLoginname=\r\n"));
        // mid(0, 700) applies the scanner's 700-item cap to the catalogue's list for carol.
        QCOMPARE(form1_->ListBox4, expected("carol").second.mid(0, 700));
        form1_->Login3Click();
        QVERIFY(login().sEdit1->text().isEmpty());
        QVERIFY(!login().sCheckBox1->isChecked());
    }

    // "Refresh" disables the main window until the login window closes,
    // by Cancel or by its title bar.
    void refreshWaitsForTheLogin() {
        // Both ways of closing must re-enable the main window.
        for (const bool byTitleBar : {false, true}) {
            form1_->sBitBtn14Click();
            QVERIFY(!form1_->isEnabled());
            if (byTitleBar)
                login().close();
            else
                QTest::mouseClick(login().sButton2, Qt::LeftButton);
            QVERIFY(form1_->isEnabled());
            QVERIFY(!login().isVisible());
        }
        // Neither way of closing writes a [Favorites] section.
        QCOMPARE(settings(), QByteArray("[General]\r\nReportstarts=0"));
    }

    // A refused name or a failed download: Autologin is written, Loginname
    // not, the window stays open, the lists keep their entries.
    void failedFetchLosesNothing() {
        // Logging in first leaves entries, a cached page and a stored name that the failures below
        // must keep.
        logIn("alice", true);
        const QByteArray page = readAll(install_->path("temp/favorites.txt"));
        const QStringList titles = rowsOf(*form1_->sListBox2);
        const qsizetype requests = favouritesRequests();

        // "a.b/../x" fails validLoginName, so no request goes out. "dave" passes the check, but
        // its download fails.
        for (const char* name : {"a.b/../x", "dave"}) {
            messages_->clear();
            form1_->sBitBtn14Click();
            login().sEdit1->setText(QLatin1String(name));
            login().sCheckBox1->setChecked(false);
            QTest::mouseClick(login().sButton1, Qt::LeftButton);
            QVERIFY(login().isVisible());
            // The main window stays disabled for as long as the login window stays open.
            QVERIFY(!form1_->isEnabled());
            QCOMPARE(settings(), QByteArray("[General]\r\nReportstarts=0\r\n[Favorites]\r\n"
                                            "Autologin=0\r\nLoginname=alice\r\n"));
            QCOMPARE(rowsOf(*form1_->sListBox2), titles);
            QCOMPARE(readAll(install_->path("temp/favorites.txt")), page);
            login().close();
        }
        // Only the failed download gives a message; the refused name is rejected without one.
        QCOMPARE(messages_->texts(),
                 QStringList{"Error downloading URL: " + QString::fromStdString(portal_.baseUrl()) +
                             "/users/dave/favorites/"});
        QCOMPARE(favouritesRequests(), requests + 1); // the refused name asked nothing
    }

    // "Favorite songs" scans the cached page only with Autologin on; the
    // login window's default and the button's disagree on a missing key.
    void favouriteSongsButton() {
        // With no Autologin key, the button opens the login window with its box ticked. Unlike
        // Refresh, it leaves the main window enabled.
        form1_->sButton3Click();
        QVERIFY(login().isVisible());
        QVERIFY(login().sCheckBox1->isChecked());
        QVERIFY(form1_->isEnabled());
        login().close();

        // With Autologin on but no cached page, the button reports the file it cannot open and
        // shows no login window.
        install_->writeSettings({"[Favorites]", "Autologin=1"});
        form1_->sButton3Click();
        QCOMPARE(messages_->texts().size(), 1);
        QVERIFY(messages_->texts().first().startsWith("Cannot open file \""));
        QVERIFY(!login().isVisible());

        // The cached page has an item before the heading; only the item after the heading, "Y", is
        // taken.
        writeAll(install_->path("temp/favorites.txt"),
                 (item("/x/", "X") + "<h2>Favorite Audio Submissions</h2>" + item("/y/", "Y"))
                     .toLatin1());
        const qsizetype requests = favouritesRequests();
        form1_->sButton3Click();
        QCOMPARE(rowsOf(*form1_->sListBox2), QStringList{"Y"});
        QCOMPARE(form1_->ListBox4, QStringList{"/y/"});
        QVERIFY(form1_->sListBox2->isVisibleTo(form1_.get()));
        // An unchanged request count shows the list came from the cached page alone.
        QCOMPARE(favouritesRequests(), requests);
    }

    // "Import" saves the favourites as a new playlist and shows it.
    void importFavourites() {
        logIn("alice", true);
        // Export1Click opens the import window (form17), which asks for the new playlist's name.
        form1_->Export1Click();
        qv::Form17& import = *form1_->windows.form17;
        QVERIFY(import.isVisible());
        import.sEdit1->setText("My favourites");
        QTest::mouseClick(import.sButton1, Qt::LeftButton);
        QVERIFY(!import.isVisible());
        QCOMPARE(messages_->texts(), QStringList());

        const auto [titles, addresses] = expected("alice");
        // The playlist file holds, for each song, its title line then its address line, each
        // ending in CRLF, in the page's Latin-1 bytes.
        QByteArray bytes;
        for (qsizetype i = 0; i < titles.size(); ++i)
            bytes += titles[i].toLatin1() + "\r\n" + addresses[i].toLatin1() + "\r\n";
        QCOMPARE(readAll(install_->path("Playlists/My favourites.qvl")), bytes);
        // playlists.ini lists the known playlist names, one per CRLF line.
        QCOMPARE(readAll(install_->path("Playlists/playlists.ini")),
                 QByteArray("My favourites\r\n"));
        QVERIFY(form1_->sListBox1->isVisibleTo(form1_.get()));
        QCOMPARE(form1_->sComboBox3->currentText(), QStringLiteral("My favourites"));
        QCOMPARE(rowsOf(*form1_->sListBox1), titles);
        QCOMPARE(form1_->ListBox3, addresses);

        // A listed or empty name saves nothing and keeps the window open.
        for (const char* name : {"My favourites", ""}) {
            messages_->clear();
            form1_->Export1Click();
            import.sEdit1->setText(QLatin1String(name));
            QTest::mouseClick(import.sButton1, Qt::LeftButton);
            QVERIFY(import.isVisible());
            // The duplicate name gets the "already exists" text and the empty name the "fill in"
            // text. Neither writes a file.
            QCOMPARE(messages_->texts(), QStringList{*name ? "Playlist already exists"
                                                           : "Please fill in a playlist name"});
            import.close();
        }
        QCOMPARE(readAll(install_->path("Playlists/playlists.ini")),
                 QByteArray("My favourites\r\n"));
    }
};

// QTEST_MAIN makes a full application object, which the widgets need.
QTEST_MAIN(TestFavourites)
#include "test_favourites.moc"
