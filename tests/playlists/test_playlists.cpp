// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakemediaplayer.h"
#include "filedialog.h"
#include "form1.h"
#include "listrows.h"
#include "messagerecorder.h"
#include "paths.h"
#include "playliststore.h"
#include "program.h"
#include "secondarywindows.h"
#include "testinstall.h"
#include "testprogram.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <limits>

using qv::Form1;
namespace pl = qv::playlist;

namespace {

const QString kSelectSong = QStringLiteral("Please select a song first");

QStringList rowsOf(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << qv::rows::holder(list, i);
    return texts;
}

QStringList itemsOf(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

} // namespace

class TestPlaylists : public ProgramTest {
    Q_OBJECT

private:
    qv::FakeMediaPlayer* player_ = nullptr;
    std::optional<QString> chosenFile_;   // what the next file dialog answers
    std::optional<QString> chosenFilter_; // and the filter it picks, if any

    QString file(const QString& name) const { return install_->path("Playlists/" + name); }
    QByteArray names() const { return readAll(file("playlists.ini")); }

    // An installation with these playlists, the program started on it.
    void start(const QByteArray& names, const QList<QPair<QString, QByteArray>>& playlists = {}) {
        writeAll(file("playlists.ini"), names);
        for (const auto& [name, bytes] : playlists)
            writeAll(file(name + ".qvl"), bytes);
        auto player = std::make_unique<qv::FakeMediaPlayer>();
        player_ = player.get();
        form1_ = qv::startProgram(std::move(player), qv::UpdateCheck::Skip);
    }

    // Playlists "A" and "B", and two results with the second selected.
    void startWithTwoPlaylists() {
        start("A\r\nB\r\n", {{"A", "a1\r\nx\r\n"}, {"B", "b1\r\ny\r\n"}});
        fillResults(2);
        form1_->ListBox1->setCurrentRow(1);
    }

    void fillResults(int count) {
        form1_->ListBox1->clear();
        form1_->ListBox2.clear();
        for (int i = 1; i <= count; ++i) {
            qv::rows::append(*form1_->ListBox1, QStringLiteral("Song %1").arg(i));
            form1_->ListBox2 << songLink(i);
        }
    }

    // A right click on a row of a list, as the context menu's opening handler sees it.
    QPoint rowPoint(const QListWidget* list, int row) const {
        return list->visualItemRect(list->item(row)).center();
    }

    void addToPlaylist(int resultRow, int playlist) {
        form1_->PopupMenu2Popup(rowPoint(form1_->ListBox1, resultRow));
        form1_->AddtoPlaylist1->actions().at(playlist)->trigger();
    }

    void selectOwn(int row) {
        form1_->PopupMenu1Popup(row < 0 ? QPoint(5, 10000) : rowPoint(form1_->sListBox1, row));
    }

    // "File" > "Export playlist" of the first playlist to the answered file.
    void exportAs(const QString& answer) {
        chosenFile_ = answer;
        form1_->exportplaylist1Click();
        QTest::mouseClick(form1_->windows.form16->sBitBtn1, Qt::LeftButton);
    }

    // "File" > "Import playlist" of a file under a new name.
    void importAs(const QString& source, const QString& name) {
        chosenFile_ = source;
        form1_->Importplaylist1Click();
        form1_->windows.form15->sEdit1->setText(name);
        QTest::mouseClick(form1_->windows.form15->sButton1, Qt::LeftButton);
    }

    void newPlaylist(const QString& typed) {
        form1_->sBitBtn12Click();
        form1_->windows.form12->sEdit1->setText(typed);
        QTest::mouseClick(form1_->windows.form12->sButton1, Qt::LeftButton);
    }

private slots:
    void init() {
        install_ = std::make_unique<TestInstall>();
        install_->writeSettings({"[General]", "Reportstarts=0"});
        messages_ = std::make_unique<qv::MessageRecorder>();
        chosenFile_.reset();
        chosenFilter_.reset();
        qv::FileDialog::setScript([this](qv::FileDialog& dialog) {
            if (chosenFilter_)
                dialog.chosenFilter = *chosenFilter_;
            return chosenFile_;
        });
    }

    void cleanup() {
        qv::FileDialog::setScript({});
        endProgram();
    }

    // The file format: pairs up to the first empty title, the rest kept by every edit.
    void playlistText() {
        const pl::Entries odd = pl::shownEntries("A\r\na\r\nB");
        QCOMPARE(odd.titles, QStringList({"A", "B"}));
        QCOMPARE(odd.links, QStringList({"a", ""}));

        const QString hidden = "A\r\na\r\n\r\nH\r\nh\r\n";
        QCOMPARE(pl::shownEntries(hidden).titles, QStringList({"A"}));
        QCOMPARE(pl::withLines(hidden, {"N", "n"}), hidden + "N\r\nn\r\n");
        QCOMPARE(pl::withoutEntry(hidden, 0), "\r\nH\r\nh\r\n");
        // A line added to a file without its final line break goes after one.
        QCOMPARE(pl::withLines("A\r\na", {"B", "b"}), "A\r\na\r\nB\r\nb\r\n");
        QCOMPARE(pl::withoutEntry("A\r\na\r\n", 0), "");
        // A missing link counts as empty, so titles and links stay paired.
        QCOMPARE(pl::withEntriesSwapped("A\r\na\r\nB", 0, 1).value(), "B\r\n\r\nA\r\na\r\n");
        QCOMPARE(pl::withEntriesSwapped("A\r\na\r\n", 0, 1), std::nullopt);
        // A bare LF is no line break and survives.
        QCOMPARE(pl::withEntriesSwapped("A\nx\r\na\r\nB\r\nb", 0, 1).value(),
                 "B\r\nb\r\nA\nx\r\na\r\n");
        // A line break inside a cut title would split its entry.
        QCOMPARE(pl::withLines("", pl::entryLines("Two\r\nlines\n", "/l\r\n")),
                 "Two lines\n\r\n/l \r\n");
    }

    // Found by fuzz_playlist: an entry number so far out that doubling it
    // overflowed (undefined; a wrapped number passed the range check) now
    // leaves the text as it is, like any other missing entry.
    void editsFarOutOfRange() {
        const QString text = "A\r\na\r\nB\r\nb\r\n";
        constexpr qsizetype kMax = std::numeric_limits<qsizetype>::max();
        constexpr qsizetype kMin = std::numeric_limits<qsizetype>::min();
        for (const qsizetype k : {kMax, kMax / 2 + 1, kMax / 2, kMin, kMin / 2 - 1, qsizetype(2)}) {
            QCOMPARE(pl::withoutEntry(text, k), text);
            QCOMPARE(pl::withEntriesSwapped(text, 0, k), std::nullopt);
            QCOMPARE(pl::withEntriesSwapped(text, k, 1), std::nullopt);
        }
        QCOMPARE(pl::withoutEntry(text, 1), "A\r\na\r\n");
        QCOMPARE(pl::withEntriesSwapped(text, 1, 0).value(), "B\r\nb\r\nA\r\na\r\n");
    }

    // Found by fuzz_playlist: a song with an empty title (a page may cut one)
    // ended the shown entries, hiding itself and every song added after it.
    void emptyTitleStaysShown() {
        QCOMPARE(pl::entryLines("", "/e/"), QStringList({" ", "/e/"}));
        const QString added = pl::withLines("A\r\na\r\n", pl::entryLines("", "/e/"));
        QCOMPARE(added, "A\r\na\r\n \r\n/e/\r\n");
        const QString more = pl::withLines(added, pl::entryLines("B", "/b/"));
        QCOMPARE(pl::shownEntries(more).titles, QStringList({"A", " ", "B"}));
        QCOMPARE(pl::shownEntries(more).links, QStringList({"a", "/e/", "/b/"}));
        // An empty link stays empty.
        QCOMPARE(pl::entryLines("T", ""), QStringList({"T", ""}));
    }

    void nameRules() {
        const QString listed = "Rock\r\nJazz\r\n";
        QCOMPARE(pl::refusal("", listed), "Please fill in a playlist name");
        QCOMPARE(pl::refusal("Jazz", listed), "Playlist already exists");
        QCOMPARE(pl::refusal("jazz", listed), std::nullopt);
        QCOMPARE(pl::refusal(" Jazz ", listed), std::nullopt);
        for (const char* bad : {"..", ".", "../evil", "a/b", "a\\b", "tab\there", "cr\r"})
            QCOMPARE(pl::refusal(bad, listed), "Please enter a valid playlist name");
        QVERIFY(pl::validName("..."));
        QVERIFY(pl::validName(qv::text::fromUser("Café")));
    }

    void newPlaylistWindow() {
        start("Rock\r\n", {{"Rock", "R\r\nr\r\n"}});
        qv::Form12& form12 = *form1_->windows.form12;

        // Refused names keep the window open, the main window disabled, and write nothing.
        for (const QString& typed :
             {QString(), QStringLiteral("Rock"), QStringLiteral("../evil")}) {
            messages_->clear();
            newPlaylist(typed);
            QCOMPARE(messages_->records.size(), 1);
            QVERIFY(form12.isVisible());
            QVERIFY(!form1_->isEnabled());
        }
        QCOMPARE(messages_->texts(), QStringList({"Please enter a valid playlist name"}));
        QCOMPARE(names(), "Rock\r\n");
        QVERIFY(!QFile::exists(install_->path("evil.qvl")));

        // Letter case counts: "rock" is a new playlist.
        messages_->clear();
        newPlaylist("rock");
        QVERIFY(messages_->records.isEmpty());
        QVERIFY(!form12.isVisible());
        QVERIFY(form1_->isEnabled());
        QCOMPARE(names(), "Rock\r\nrock\r\n");
        QCOMPARE(readAll(file("rock.qvl")), "");
        QVERIFY(QFile::exists(file("rock.qvl")));
        QCOMPARE(readAll(file("Rock.qvl")), "R\r\nr\r\n");
        QCOMPARE(form1_->currentPlaylist(), "rock");
        QCOMPARE(itemsOf(*form1_->sComboBox3), QStringList({"Rock", "rock"}));
        QCOMPARE(form1_->AddtoPlaylist1->actions().size(), 2);
        QCOMPARE(form1_->AddtoPlaylist1->actions().at(1)->text(), "rock");
        QCOMPARE(form1_->sListBox1->count(), 0);
        QCOMPARE(form12.sEdit1->text(), "rock"); // kept for the next opening

        // Closing by the title bar gives the main window back.
        form1_->sBitBtn12Click();
        QVERIFY(!form1_->isEnabled());
        form12.close();
        QVERIFY(form1_->isEnabled());
    }

    // Add from the results, then play, move and delete in the own playlist.
    void editAndPlay() {
        start("First\r\nMine\r\n", {{"First", ""}, {"Mine", "Old\r\nold\r\n"}});
        fillResults(3);
        addToPlaylist(1, 1);
        addToPlaylist(2, 1);
        QCOMPARE(readAll(file("Mine.qvl")), "Old\r\nold\r\nSong 2\r\n" + songLink(2).toLatin1() +
                                                "\r\nSong 3\r\n" + songLink(3).toLatin1() + "\r\n");
        // No selected result: a message, and no file changes.
        form1_->PopupMenu2Popup(QPoint(5, 10000));
        QVERIFY(form1_->ListBox1->selectedItems().isEmpty());
        form1_->AddtoPlaylist1->actions().at(0)->trigger();
        QCOMPARE(messages_->texts(), QStringList({kSelectSong}));
        QCOMPARE(readAll(file("First.qvl")), "");

        form1_->sComboBox3->setEditText("Mine");
        QTest::mouseClick(form1_->sButton4, Qt::LeftButton);
        QCOMPARE(form1_->shownList().kind, Form1::ListKind::OwnPlaylist);
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"Old", "Song 2", "Song 3"}));
        QCOMPARE(form1_->ListBox3, QStringList({"old", songLink(2), songLink(3)}));

        // Play follows the shown list; Enter on a row plays it.
        selectOwn(1);
        QTest::keyClick(form1_->sListBox1, Qt::Key_Return);
        QVERIFY(player_->url().contains("0000002"));

        form1_->Moveup1Click();
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"Song 2", "Old", "Song 3"}));
        QCOMPARE(form1_->ListBox3, QStringList({songLink(2), "old", songLink(3)}));
        QCOMPARE(qv::rows::selected(*form1_->sListBox1), 0);
        const QByteArray moved = "Song 2\r\n" + songLink(2).toLatin1() +
                                 "\r\nOld\r\nold\r\nSong 3\r\n" + songLink(3).toLatin1() + "\r\n";
        QCOMPARE(readAll(file("Mine.qvl")), moved);

        // Up on the first row, down on the last, Delete with no selection: nothing changes.
        messages_->clear();
        form1_->Moveup1Click();
        selectOwn(2);
        form1_->MoveDown1Click();
        selectOwn(-1);
        form1_->Delete1Click();
        QVERIFY(messages_->records.isEmpty());
        QCOMPARE(readAll(file("Mine.qvl")), moved);
        QCOMPARE(form1_->sListBox1->count(), 3);
        // Moving with no selection says so and writes nothing.
        form1_->MoveDown1Click();
        QCOMPARE(messages_->texts(), QStringList({kSelectSong}));

        selectOwn(1);
        form1_->MoveDown1Click();
        QCOMPARE(form1_->ListBox3, QStringList({songLink(2), songLink(3), "old"}));
        QTest::keyClick(form1_->sListBox1, Qt::Key_Delete); // as the context menu's "Delete"
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"Song 2", "Song 3"}));
        QCOMPARE(form1_->ListBox3, QStringList({songLink(2), songLink(3)}));
        QCOMPARE(readAll(file("Mine.qvl")), "Song 2\r\n" + songLink(2).toLatin1() +
                                                "\r\nSong 3\r\n" + songLink(3).toLatin1() + "\r\n");
        for (int i = 0; i < 2; ++i) {
            selectOwn(0);
            form1_->Delete1Click();
        }
        QCOMPARE(readAll(file("Mine.qvl")), "");
        QVERIFY(QFile::exists(file("Mine.qvl")));
    }

    // Titles show their character references decoded; the file, the holders
    // and every copy keep the bytes as written. Playlist names do not decode.
    void titlesShowDecodedAndStayStored() {
        const QByteArray mix = "Caf&eacute; Nocturne\r\n/listen/0180001/?a=1&amp;b=2\r\n"
                               "Rock &amp; Roll &#8211; caf\xc3\xa9\r\n/listen/0180002/\r\n"
                               "&amp;amp; &#x2013 &bogus;\r\n/listen/0180003/\r\n";
        start("R&amp;B\r\n", {{"R&amp;B", mix}});
        QCOMPARE(itemsOf(*form1_->sComboBox3), QStringList({"R&amp;B"}));
        QCOMPARE(form1_->AddtoPlaylist1->actions().at(0)->text(), "R&&amp;B");
        form1_->sButton4Click();

        const QStringList shown = {"Café Nocturne", "Rock & Roll – café", "&amp; &#x2013 &bogus;"};
        // Holders keep one character per byte.
        const QStringList stored = {"Caf&eacute; Nocturne",
                                    QLatin1String("Rock &amp; Roll &#8211; caf\xc3\xa9"),
                                    "&amp;amp; &#x2013 &bogus;"};
        QListWidget& list = *form1_->sListBox1;
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(list.item(row)->text(), shown[row]);
            QCOMPARE(list.item(row)->data(Qt::ToolTipRole).toString(), shown[row]);
            QCOMPARE(qv::rows::holder(list, row), stored[row]);
        }
        QCOMPARE(form1_->ListBox3.value(0), "/listen/0180001/?a=1&amp;b=2");

        // A move writes the stored bytes back, not what the list shows.
        selectOwn(1);
        form1_->Moveup1Click();
        QCOMPARE(list.item(0)->text(), shown[1]);
        QCOMPARE(readAll(file("R&amp;B.qvl")),
                 "Rock &amp; Roll &#8211; caf\xc3\xa9\r\n/listen/0180002/\r\n"
                 "Caf&eacute; Nocturne\r\n/listen/0180001/?a=1&amp;b=2\r\n"
                 "&amp;amp; &#x2013 &bogus;\r\n/listen/0180003/\r\n");

        // A search result added to the playlist goes in as the page wrote it.
        form1_->sButton2Click();
        form1_->ListBox1->clear();
        form1_->ListBox2.clear();
        qv::rows::append(*form1_->ListBox1, QStringLiteral("Tom &amp; Jerry &#x263A;"));
        form1_->ListBox2 << songLink(4);
        QCOMPARE(form1_->ListBox1->item(0)->text(), "Tom & Jerry ☺");
        addToPlaylist(0, 0);
        QVERIFY(readAll(file("R&amp;B.qvl"))
                    .endsWith("Tom &amp; Jerry &#x263A;\r\n" + songLink(4).toLatin1() + "\r\n"));
        QCOMPARE(names(), "R&amp;B\r\n");
    }

    // Entries after an empty title are not shown, and survive every edit.
    void hiddenEntriesAndOddLines() {
        const QByteArray hidden = "\r\n\r\nH\r\nh";
        start("P\r\n", {{"P", "A\r\na\r\nB\r\nb\r\nC\r\nc" + hidden}});
        form1_->sButton4Click();
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"A", "B", "C"}));
        selectOwn(0);
        form1_->MoveDown1Click();
        selectOwn(0);
        form1_->Delete1Click();
        fillResults(1);
        form1_->sButton2Click();
        addToPlaylist(0, 0);
        QCOMPARE(readAll(file("P.qvl")),
                 "A\r\na\r\nC\r\nc" + hidden + "\r\nSong 1\r\n" + songLink(1).toLatin1() + "\r\n");
        form1_->sButton4Click();
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"A", "C"}));

        writeAll(file("P.qvl"), "A\r\na\r\nB");
        form1_->sButton4Click();
        QCOMPARE(form1_->ListBox3, QStringList({"a", ""}));
        selectOwn(1);
        form1_->Moveup1Click();
        QCOMPARE(readAll(file("P.qvl")), "B\r\n\r\nA\r\na\r\n");
        QCOMPARE(form1_->ListBox3, QStringList({"", "a"}));
    }

    // The visibility table, the selector's change rule and the login shell.
    // The three lists and the controls that go with each, whichever came before.
    void modes_data() {
        QTest::addColumn<QStringList>("pressed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("kind");
        const QStringList own = {"sListBox1", "sComboBox3", "sBitBtn12", "sBitBtn13"};
        const QStringList favourites = {"sListBox2", "sBitBtn14"};
        const QStringList results = {"ListBox1"};
        const int kOwn = int(Form1::ListKind::OwnPlaylist);
        const int kFavourites = int(Form1::ListKind::Favourites);
        const int kResults = int(Form1::ListKind::SearchResults);
        QTest::newRow("own playlist") << QStringList{"own"} << own << kOwn;
        QTest::newRow("favourites") << QStringList{"favourites"} << favourites << kFavourites;
        QTest::newRow("favourites after own")
            << QStringList{"own", "favourites"} << favourites << kFavourites;
        QTest::newRow("own after favourites") << QStringList{"favourites", "own"} << own << kOwn;
        QTest::newRow("results after own") << QStringList{"own", "results"} << results << kResults;
        QTest::newRow("results after favourites")
            << QStringList{"own", "favourites", "results"} << results << kResults;
    }

    void modes() {
        QFETCH(QStringList, pressed);
        QFETCH(QStringList, shown);
        QFETCH(int, kind);
        startWithTwoPlaylists();
        for (const QString& button : std::as_const(pressed)) {
            if (button == "own") {
                form1_->sButton4Click();
                QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"a1"}));
            } else if (button == "favourites") {
                // Autologin off: the login opens, the main window stays usable.
                form1_->sButton3Click();
                QVERIFY(form1_->windows.form14->isVisible());
                QVERIFY(form1_->isEnabled());
                form1_->windows.form14->close();
            } else {
                form1_->sButton2Click();
            }
        }
        const QList<QPair<const QWidget*, QString>> controls = {
            {form1_->ListBox1, "ListBox1"},   {form1_->sListBox1, "sListBox1"},
            {form1_->sListBox2, "sListBox2"}, {form1_->sComboBox3, "sComboBox3"},
            {form1_->sBitBtn12, "sBitBtn12"}, {form1_->sBitBtn13, "sBitBtn13"},
            {form1_->sBitBtn14, "sBitBtn14"}};
        QStringList visible;
        for (const auto& [control, name] : controls) {
            if (!control->isHidden())
                visible << name;
        }
        QCOMPARE(visible, shown);
        QCOMPARE(int(form1_->shownList().kind), kind);
        QCOMPARE(qv::rows::selected(*form1_->ListBox1), 1); // the results keep their selection
        QVERIFY(messages_->records.isEmpty());
    }

    // The "Playlists" menu offers what applies to the shown list: with the
    // results shown, adding the selected result to the current playlist.
    void playlistsMenuAddsTheSelectedResult() {
        startWithTwoPlaylists();
        form1_->sButton4Click();
        form1_->sButton2Click();
        emit form1_->Playlists1->aboutToShow();
        QVERIFY(form1_->Addsongtocurrentplaylist1->isEnabled());
        QVERIFY(!form1_->DeletesongfromPlaylist1->isEnabled());
        form1_->Addsongtocurrentplaylist1->trigger();
        QCOMPARE(readAll(file("A.qvl")), "a1\r\nx\r\nSong 2\r\n" + songLink(2).toLatin1() + "\r\n");
    }

    // Refresh keeps the main window disabled until the login closes.
    void favouritesRefreshWaitsForTheLogin() {
        startWithTwoPlaylists();
        form1_->sButton3Click();
        form1_->windows.form14->close();
        form1_->sBitBtn14Click();
        QVERIFY(!form1_->isEnabled());
        form1_->windows.form14->close();
        QVERIFY(form1_->isEnabled());
    }

    // Only the user's changes to the selector load a playlist.
    void selectorLoadsOnUserChangesOnly() {
        startWithTwoPlaylists();
        form1_->sButton4Click();
        form1_->sComboBox3->setEditText("B");
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"a1"}));
        form1_->sComboBox3->setCurrentIndex(0);
        QTest::keyClick(form1_->sComboBox3, Qt::Key_Down); // picks "B"
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"b1"}));
        form1_->sComboBox3->lineEdit()->clear();
        QTest::keyClicks(form1_->sComboBox3->lineEdit(), "A");
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"a1"}));
        QVERIFY(messages_->records.isEmpty());
        // Typing on past a name: each change loads, the unknown name reports and shows nothing.
        QTest::keyClicks(form1_->sComboBox3->lineEdit(), "x");
        QCOMPARE(messages_->records.size(), 1);
        QVERIFY(messages_->records[0].text.startsWith("Cannot open file \"" + file("Ax.qvl")));
        QCOMPARE(form1_->sListBox1->count(), 0);
        QCOMPARE(form1_->ListBox3.size(), 0);
    }

    // Missing files report the path and leave the holders as the store says.
    void missingFiles() {
        start("A\r\nGone\r\n", {{"A", "a\r\nx\r\n"}});
        form1_->sComboBox3->setEditText("Gone");
        writeAll(file("playlists.ini"), "A\r\nGone\r\nNew\r\n");
        form1_->sButton4Click();
        QCOMPARE(messages_->records.size(), 1);
        QVERIFY(messages_->records[0].text.startsWith("Cannot open file \"" + file("Gone.qvl")));
        QCOMPARE(form1_->sListBox1->count(), 0);
        QCOMPARE(form1_->Memo2, QString());
        // The names were not re-read: the selector keeps its old items.
        QCOMPARE(itemsOf(*form1_->sComboBox3), QStringList({"A", "Gone"}));
        QVERIFY(!form1_->sListBox1->isHidden());

        QFile::remove(file("playlists.ini"));
        form1_->Button8Click();
        QCOMPARE(form1_->playlists, QString());
        QCOMPARE(messages_->records.size(), 2);

        install_->writeSettings({"[General]", "Reportstarts=0", "[Favorites]", "Autologin=1"});
        form1_->sButton3Click();
        QVERIFY(messages_->records.last().text.contains("temp/favorites.txt"));
    }

    void deletePlaylist() {
        start("A\r\nB\r\nC", {{"A", "a\r\n1\r\n"}, {"B", "b\r\n2\r\n"}, {"C", "c\r\n3\r\n"}});
        form1_->sComboBox3->setEditText("B");
        form1_->sButton4Click();

        messages_->answers = {false};
        form1_->sBitBtn13Click();
        QCOMPARE(messages_->records.at(0).kind, qv::MessageKind::Question);
        QCOMPARE(messages_->records.at(0).text, "Do you really want to delete the playlist \"B\"");
        QVERIFY(QFile::exists(file("B.qvl")));
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"b"}));

        messages_->answers = {true};
        form1_->sBitBtn13Click();
        QVERIFY(!QFile::exists(file("B.qvl")));
        QCOMPARE(names(), "A\r\nC\r\n");
        QCOMPARE(form1_->currentPlaylist(), "A");
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"a"}));
        QCOMPARE(itemsOf(*form1_->sComboBox3), QStringList({"A", "C"}));
        QCOMPARE(form1_->AddtoPlaylist1->actions().size(), 2);
        QCOMPARE(form1_->AddtoPlaylist1->actions().at(1)->text(), "C");

        // A name that is not listed: its file goes, the names stay.
        writeAll(file("Stray.qvl"), "s\r\n");
        form1_->sComboBox3->setEditText("Stray");
        messages_->answers = {true};
        form1_->sBitBtn13Click();
        QVERIFY(!QFile::exists(file("Stray.qvl")));
        QCOMPARE(names(), "A\r\nC\r\n");

        // Deleting the last one leaves the selector and the list empty, with
        // no error: there is nothing to load.
        messages_->clear();
        messages_->answers = {true, true};
        form1_->sBitBtn13Click();
        form1_->sBitBtn13Click();
        QCOMPARE(names(), "");
        QCOMPARE(form1_->sComboBox3->currentText(), "");
        QCOMPARE(form1_->sComboBox3->count(), 0);
        QCOMPARE(form1_->sListBox1->count(), 0);
        QVERIFY(form1_->ListBox3.isEmpty());
        QCOMPARE(form1_->Memo2, QString());
        QCOMPARE(messages_->records.size(), 2);
        QCOMPARE(messages_->records.last().kind, qv::MessageKind::Question);

        // A traversing selector text deletes nothing outside the directory.
        writeAll(install_->path("outside.qvl"), "keep");
        form1_->sComboBox3->setEditText("../outside");
        messages_->answers = {true};
        form1_->sBitBtn13Click();
        QCOMPARE(readAll(install_->path("outside.qvl")), "keep");
    }

    void importAndExport() {
        static const char kOdd[] = "Z\r\nz\r\n\r\nhidden\0bytes";
        const QByteArray odd(kOdd, sizeof kOdd - 1);
        start("A\r\n", {{"A", odd}});
        qv::Form15& form15 = *form1_->windows.form15;
        qv::Form16& form16 = *form1_->windows.form16;

        // Export: byte for byte, ".qvl" added to a bare name.
        chosenFile_ = install_->path("out");
        form1_->exportplaylist1Click();
        QCOMPARE(itemsOf(*form16.sComboBox1), QStringList({"A"}));
        QCOMPARE(form16.sComboBox1->currentText(), "A");
        QTest::mouseClick(form16.sBitBtn1, Qt::LeftButton);
        QVERIFY(!form16.isVisible());
        QCOMPARE(readAll(install_->path("out.qvl")), odd);
        QCOMPARE(form1_->SaveDialog1.title, "Export");
        QCOMPARE(form1_->SaveDialog1.filter, "Quorvell Radioplayer playlist file (*.qvl)");

        // A typed name without a playlist: the window closes, the failure is told.
        form1_->exportplaylist1Click();
        form16.sComboBox1->setEditText("Nope");
        chosenFile_ = install_->path("nope.qvl");
        form16.sBitBtn1Click();
        QVERIFY(!form16.isVisible());
        QVERIFY(!QFile::exists(install_->path("nope.qvl")));
        QCOMPARE(messages_->records.size(), 1);

        // Import: refused names leave the window open and copy nothing.
        messages_->clear();
        chosenFile_ = install_->path("out.qvl");
        form1_->Importplaylist1Click();
        QVERIFY(form15.isVisible());
        for (const char* typed : {"", "A", ".."}) {
            form15.sEdit1->setText(typed);
            form15.sButton1Click();
            QVERIFY(form15.isVisible());
        }
        QCOMPARE(messages_->records.size(), 3);
        QCOMPARE(names(), "A\r\n");
        form15.sEdit1->setText("Copy");
        form15.sButton1Click();
        QVERIFY(!form15.isVisible());
        QCOMPARE(names(), "A\r\nCopy\r\n");
        QCOMPARE(readAll(file("Copy.qvl")), odd);
        form1_->sComboBox3->setEditText("Copy");
        form1_->sButton4Click();
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"Z"}));
        QCOMPARE(itemsOf(*form1_->sComboBox3), QStringList({"A", "Copy"}));

        // A source that cannot be read lists nothing.
        messages_->clear();
        chosenFile_ = install_->path("missing.qvl");
        form1_->Importplaylist1Click();
        form15.sEdit1->setText("Ghost");
        form15.sButton1Click();
        QCOMPARE(messages_->records.size(), 1);
        QCOMPARE(names(), "A\r\nCopy\r\n");
        // A cancelled open dialog shows no name window.
        chosenFile_.reset();
        form1_->Importplaylist1Click();
        QVERIFY(!form15.isVisible());

        // The names are read and written before the copy is put in place: a
        // names file that cannot be read, or one that reads but cannot be
        // replaced (a link into /proc, where nothing can be created), leaves
        // Playlists/ as it was.
        const QString names = file("playlists.ini");
        const auto importAs = [&](const QString& name) {
            messages_->clear();
            chosenFile_ = install_->path("out.qvl");
            form1_->Importplaylist1Click();
            form15.sEdit1->setText(name);
            form15.sButton1Click();
            return messages_->texts().join('|');
        };
        QVERIFY(QFile::remove(names));
        QVERIFY(QDir().mkdir(names));
        const QStringList before = QDir(file("")).entryList(QDir::AllEntries | QDir::Hidden);
        QVERIFY2(importAs("Imp2").startsWith("Cannot open file \"" + names), qPrintable(names));
        QCOMPARE(QDir(file("")).entryList(QDir::AllEntries | QDir::Hidden), before);
        QVERIFY(QDir().rmdir(names));
        QVERIFY(QFile::link("/proc/version", names));
        QVERIFY(importAs("Imp3").startsWith("Cannot create file"));
        QCOMPARE(QDir(file("")).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    // The typed extension decides the format, else the chosen filter; the
    // own format stays a byte-for-byte copy.
    void exportFormats_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("filter"); // empty: the one offered first
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray m3u = "#EXTM3U\n#EXTINF:-1,Song & 1\n"
                               "http://www.quorvell.example/audio/download/0000001\n";
        const QString xspf = "XSPF playlist (*.xspf)";
        QTest::newRow("typed m3u8") << "out.m3u8" << QString() << "out.m3u8" << m3u;
        QTest::newRow("M3U8 filter") << "out"
                                     << "M3U8 playlist (*.m3u8)"
                                     << "out.m3u8" << m3u;
        QTest::newRow("XSPF filter") << "out" << xspf << "out.xspf" << QByteArray("<?xml");
        QTest::newRow("typed qvl over XSPF filter")
            << "out.qvl" << xspf << "out.qvl" << QByteArray("Song &amp; 1\r\n");
        QTest::newRow("other extension, XSPF filter")
            << "out.txt" << xspf << "out.txt" << QByteArray("<?xml");
    }

    void exportFormats() {
        QFETCH(QString, answer);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, expected);
        const QByteArray own = "Song &amp; 1\r\n" + songLink(1).toLatin1() + "\r\nOld\r\nold\r\n";
        start("Mine\r\n", {{"Mine", own}});
        QCOMPARE(form1_->SaveDialog1.otherFilters,
                 QStringList({"M3U8 playlist (*.m3u8)", "XSPF playlist (*.xspf)"}));
        if (!filter.isEmpty())
            chosenFilter_ = filter;
        exportAs(install_->path(answer));
        const QByteArray bytes = readAll(install_->path(written));
        if (written.endsWith(".qvl")) {
            QCOMPARE(bytes, own);
            QVERIFY(messages_->records.isEmpty());
            return;
        }
        QVERIFY2(bytes.startsWith(expected), bytes.constData());
        QCOMPARE(messages_->records.size(), 1);
        QCOMPARE(messages_->records[0].kind, qv::MessageKind::Information);
        QCOMPARE(messages_->records[0].text,
                 "1 entry of the playlist was left out: its link names no song.");
    }

    // Other players' files come in as the portal's songs, told what was
    // left out; the playlist shows them like its own.
    void importOtherFormats() {
        start("A\r\n", {{"A", "a\r\nx\r\n"}});
        QCOMPARE(form1_->OpenDialog1.chosenFilter, "Playlists (*.qvl *.m3u *.m3u8 *.pls *.xspf)");
        QCOMPARE(form1_->OpenDialog1.otherFilters.mid(1),
                 QStringList({"M3U playlist (*.m3u *.m3u8)", "PLS playlist (*.pls)",
                              "XSPF playlist (*.xspf)"}));
        writeAll(install_->path("in.m3u"), "#EXTM3U\r\n#EXTINF:7,Caf\xE9 & Co\r\n"
                                           "http://www.quorvell.example/audio/download/0180001\r\n"
                                           "#EXTINF:7,Radio\r\nhttp://radio.example/live\r\n"
                                           "/music/local.ogg\r\n");
        importAs(install_->path("in.m3u"), "Imported");
        QCOMPARE(names(), "A\r\nImported\r\n");
        QCOMPARE(readAll(file("Imported.qvl")),
                 "Caf\xC3\xA9 &amp; Co\r\nhttp://www.quorvell.example/listen/0180001/\r\n");
        QCOMPARE(messages_->records.size(), 1);
        QCOMPARE(messages_->records[0].kind, qv::MessageKind::Information);
        QCOMPARE(messages_->records[0].text, "2 entries of the file were left out: they are no "
                                             "songs of http://www.quorvell.example.");
        form1_->sComboBox3->setEditText("Imported");
        form1_->sButton4Click();
        QCOMPARE(form1_->sListBox1->item(0)->text(), QString::fromUtf8("Café & Co"));
    }

    // A file with nothing to import is refused and leaves Playlists/ as it was.
    void importRefusals_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "empty.m3u8" << QByteArray() << " is empty.";
        QTest::newRow("binary") << "song.pls" << QByteArray("ID3\x04\0\0\0\0\x01\x7f", 10)
                                << " is not a playlist: it holds binary data.";
    }

    void importRefusals() {
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        start("A\r\n", {{"A", "a\r\nx\r\n"}});
        writeAll(install_->path(source), bytes);
        const auto before = snapshot(file(""));
        importAs(install_->path(source), "New");
        QCOMPARE(messages_->texts(),
                 QStringList({"The file \"" + install_->path(source) + "\"" + reason}));
        QCOMPARE(messages_->records[0].kind, qv::MessageKind::Error);
        QCOMPARE(snapshot(file("")), before);
    }

    // Exported as M3U8 and imported back, a playlist is the same file again,
    // whatever its titles and links hold.
    void m3uRoundTripThroughTheMenus() {
        const QByteArray own = "Rock Song 4 - Rock &amp; Roll &#39;Demo&#39;\r\n" +
                               songLink(180004).toLatin1() + "\r\nCaf\xC3\xA9 Nocturne\r\n" +
                               songLink(180008).toLatin1() +
                               "\r\nRock Song 10\r\n/listen/0180010/\r\n"
                               "M\xFCller Mix\r\n" +
                               songLink(180011).toLatin1() + "\r\n";
        start("Mine\r\n", {{"Mine", own}});
        exportAs(install_->path("mine.m3u8"));
        importAs(install_->path("mine.m3u8"), "Back");
        QVERIFY(messages_->records.isEmpty());
        QCOMPARE(readAll(file("Back.qvl")), own);
    }

    // A playlist of 100,000 songs shows every entry in order, and a row far
    // down shows its decoded title, plays its own song and moves like any
    // other.
    void hundredThousandSongs() {
        constexpr int kSongs = 100000;
        QByteArray bytes;
        for (int i = 1; i <= kSongs; ++i)
            bytes +=
                "Song " + QByteArray::number(i) + " &amp; Co\r\n" + songLink(i).toLatin1() + "\r\n";
        start("Big\r\n", {{"Big", bytes}});
        form1_->sComboBox3->setEditText("Big");
        QTest::mouseClick(form1_->sButton4, Qt::LeftButton);
        QVERIFY(messages_->records.isEmpty());
        QListWidget& list = *form1_->sListBox1;
        QCOMPARE(list.count(), kSongs);
        QCOMPARE(form1_->ListBox3.size(), kSongs);
        for (const int row : {0, 1, 54320, kSongs - 1}) {
            QCOMPARE(qv::rows::holder(list, row), QStringLiteral("Song %1 &amp; Co").arg(row + 1));
            QCOMPARE(form1_->ListBox3[row], songLink(row + 1));
        }

        const int chosen = 76543;
        list.setCurrentRow(chosen);
        list.scrollToItem(list.item(chosen));
        QCOMPARE(list.item(chosen)->text(), "Song 76544 & Co");
        QCOMPARE(list.item(chosen)->data(Qt::ToolTipRole).toString(), "Song 76544 & Co");
        QTest::keyClick(&list, Qt::Key_Return);
        QVERIFY2(player_->url().contains("0076544"), qPrintable(player_->url()));

        form1_->Moveup1Click();
        QCOMPARE(list.item(chosen - 1)->text(), "Song 76544 & Co");
        QCOMPARE(list.item(chosen)->text(), "Song 76543 & Co");
        QCOMPARE(form1_->ListBox3[chosen - 1], songLink(chosen + 1));
        const QByteArray moved = "Song 76544 &amp; Co\r\n" + songLink(76544).toLatin1() +
                                 "\r\nSong 76543 &amp; Co\r\n" + songLink(76543).toLatin1();
        QVERIFY(readAll(file("Big.qvl")).contains(moved));
    }

    // A playlist file beyond the bound is refused unread, at load and at
    // import, naming the file: the list stays empty and nothing is written.
    // One of exactly the bound's size loads.
    void oversizedPlaylistsRefused() {
        QCOMPARE(pl::tooLargeText(pl::kMaxBytes), "The playlist is larger than 64 MB.");
        const QByteArray link = songLink(1).toLatin1();
        const QByteArray atBound = QByteArray(1024 - link.size() - 4, 'x') + "\r\n" + link + "\r\n";
        const QByteArray over = "x" + atBound;
        QCOMPARE(atBound.size(), 1024);
        start("A\r\nFits\r\nBig\r\n", {{"A", "a\r\nx\r\n"}, {"Fits", atBound}, {"Big", over}});
        form1_->maxPlaylistBytes = 1024;
        const auto refusal = [](const QString& path) {
            return QStringList(
                {"Cannot open file \"" + path + "\". The playlist is larger than 1 KB."});
        };

        // Adding a song to it would rewrite it: refused, the file as it was.
        fillResults(1);
        addToPlaylist(0, 2);
        QCOMPARE(messages_->texts(), refusal(file("Big.qvl")));
        QCOMPARE(messages_->records[0].kind, qv::MessageKind::Error);
        QCOMPARE(readAll(file("Big.qvl")), over);

        // Chosen while another playlist is shown, and by "Own Playlist".
        form1_->sComboBox3->setEditText("A");
        form1_->sButton4Click();
        QCOMPARE(form1_->sListBox1->count(), 1);
        for (const auto& choose : std::initializer_list<void (Form1::*)()>{&Form1::sComboBox3Change,
                                                                           &Form1::sButton4Click}) {
            messages_->clear();
            form1_->sComboBox3->setEditText("Big");
            (form1_.get()->*choose)();
            QCOMPARE(messages_->texts(), refusal(file("Big.qvl")));
            QCOMPARE(form1_->sListBox1->count(), 0);
            QCOMPARE(form1_->ListBox3, QStringList());
            QCOMPARE(form1_->Memo2, QString());
        }
        messages_->clear();
        form1_->sComboBox3->setEditText("Fits");
        form1_->sComboBox3Change();
        QVERIFY(messages_->records.isEmpty());
        QCOMPARE(form1_->ListBox3, QStringList({songLink(1)}));

        // Import: the names and Playlists/ stay as they were.
        writeAll(install_->path("big.qvl"), over);
        const auto before = snapshot(file(""));
        messages_->clear();
        importAs(install_->path("big.qvl"), "New");
        QCOMPARE(messages_->texts(), refusal(install_->path("big.qvl")));
        QCOMPARE(snapshot(file("")), before);

        // A file whose size says nothing (a growing one, or one of /proc) is
        // read no further than the bound.
        form1_->maxPlaylistBytes = 256;
        const QString status = QStringLiteral("/proc/self/status");
        QCOMPARE(QFileInfo(status).size(), 0);
        QVERIFY(QFile::link(status, file("Proc.qvl")));
        messages_->clear();
        form1_->sComboBox3->setEditText("Proc");
        form1_->sComboBox3Change();
        QCOMPARE(messages_->texts(), QStringList({"Cannot open file \"" + file("Proc.qvl") +
                                                  "\". The playlist is larger than 256 bytes."}));
        QCOMPARE(form1_->sListBox1->count(), 0);

        // However short its lines, more than a million songs are refused.
        form1_->maxPlaylistBytes = pl::kMaxBytes;
        const QByteArray many = QByteArray("s\r\nl\r\n").repeated(pl::kMaxSongs + 1);
        writeAll(file("Many.qvl"), many);
        const QString tooMany = "\". The playlist holds more than 1,000,000 songs.";
        messages_->clear();
        form1_->sComboBox3->setEditText("Many");
        form1_->sComboBox3Change();
        QCOMPARE(messages_->texts(),
                 QStringList({"Cannot open file \"" + file("Many.qvl") + tooMany}));
        QCOMPARE(form1_->sListBox1->count(), 0);
        writeAll(install_->path("many.qvl"), many);
        messages_->clear();
        importAs(install_->path("many.qvl"), "New");
        QCOMPARE(messages_->texts(),
                 QStringList({"Cannot open file \"" + install_->path("many.qvl") + tooMany}));
        QVERIFY(!QFile::exists(file("New.qvl")));
        // A million fit (read, not shown: the test stays small).
        writeAll(file("Many.qvl"), many.chopped(6));
        QCOMPARE(pl::loadBytes(pl::Base::Exe, "Many").size(), many.size() - 6);
    }

    // A failed write leaves the file as it was and the lists in step with it.
    void failedWriteLosesNothing() {
        start("P\r\n", {{"P", "A\r\na\r\nB\r\nb\r\n"}});
        form1_->sButton4Click();
        // Deleting a song writes below the working directory: make that impossible.
        QTemporaryDir work;
        QDir(work.path()).mkpath("Playlists/P.qvl");
        qv::paths::setWorkDir(work.path());
        selectOwn(0);
        form1_->Delete1Click();
        QCOMPARE(messages_->records.size(), 1);
        QVERIFY(messages_->records[0].text.startsWith("Cannot create file"));
        QCOMPARE(rowsOf(*form1_->sListBox1), QStringList({"A", "B"}));
        QCOMPARE(readAll(file("P.qvl")), "A\r\na\r\nB\r\nb\r\n");
    }
};

QTEST_MAIN(TestPlaylists)
#include "test_playlists.moc"
