// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own playlists: the store, the play modes, editing, import
// and export.
#include "boundary.h"
#include "form1.h"
#include "inifile.h"
#include "listrows.h"
#include "messages.h"
#include "paths.h"
#include "playliststore.h"
#include "secondarywindows.h"
#include "showwindow.h"
#include "textfile.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace qv {

using playlist::Base;

namespace {

// The error text thrown by PlaylistMenuItemClick and movePlaylistEntry when no usable row is
// selected.
const QString kSelectSong = QStringLiteral("Please select a song first");
// The same filter is listed first and preselected in the open dialog.
const QString kImportFilter = QStringLiteral("Playlists (*.qvl *.m3u *.m3u8 *.pls *.xspf)");

// Menu captions treat '&' as a mnemonic; names from files must show as written.
QString menuCaption(const QString& name) {
    // Example: "Rock & Roll" becomes "Rock && Roll", which the menu shows as "Rock & Roll".
    return text::display(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The row under the pointer becomes the selected row; none over the empty part.
void selectRowAt(QListWidget& list, QPoint at) {
    // The point comes from customContextMenuRequested in the viewport's coordinates, the ones
    // itemAt expects and popUp maps from.
    if (QListWidgetItem* item = list.itemAt(at)) {
        list.setCurrentItem(item);
        item->setSelected(true);
    } else {
        list.clearSelection();
        list.setCurrentRow(-1);
    }
}

} // namespace

void Form1::setUpPlaylists() {
    connect(sButton2, &QPushButton::clicked, this, &Form1::sButton2Click);
    connect(sButton4, &QPushButton::clicked, this, &Form1::sButton4Click);
    connect(sButton3, &QPushButton::clicked, this, &Form1::sButton3Click);
    for (QPushButton* mode : {sButton2, sButton4, sButton3})
        mode->setCheckable(true);
    // Search results are the mode checked at start; showMode later keeps exactly one of the three
    // buttons checked.
    sButton2->setChecked(true);

    // Only the user's changes load a playlist: picking an item, or typing.
    // Completion would change the text behind the user's back.
    sComboBox3->setCompleter(nullptr);
    // textActivated and textEdited fire only on the user's acts, so the setEditText calls in
    // setPlaylistSelector and sButton4Click do not reload.
    connect(sComboBox3, &QComboBox::textActivated, this, &Form1::sComboBox3Change);
    connect(sComboBox3->lineEdit(), &QLineEdit::textEdited, this, &Form1::sComboBox3Change);

    connect(sBitBtn12, &QPushButton::clicked, this, &Form1::sBitBtn12Click);
    connect(sBitBtn13, &QPushButton::clicked, this, &Form1::sBitBtn13Click);
    connect(sBitBtn14, &QPushButton::clicked, this, &Form1::sBitBtn14Click);

    const auto popUp = [this](QListWidget* list, QMenu* menu, void (Form1::*select)(QPoint)) {
        // The row under the pointer is selected before the menu opens, so the menu's actions work
        // on that row.
        connect(list, &QWidget::customContextMenuRequested, this, [=, this](QPoint at) {
            (this->*select)(at);
            menu->popup(list->viewport()->mapToGlobal(at));
        });
    };
    // The search results and the favourites share PopupMenu2; PopupMenu2Popup picks whichever of
    // the two is shown.
    popUp(ListBox1, PopupMenu2, &Form1::PopupMenu2Popup);
    popUp(sListBox2, PopupMenu2, &Form1::PopupMenu2Popup);
    popUp(sListBox1, PopupMenu1, &Form1::PopupMenu1Popup);
    // Each entry's data is its name's index in playlists, set by rebuildPlaylistMenu.
    connect(AddtoPlaylist1, &QMenu::triggered, this,
            [this](const QAction* entry) { PlaylistMenuItemClick(entry->data().toInt()); });
    connect(Delete1, &QAction::triggered, this, &Form1::Delete1Click);
    connect(Moveup1, &QAction::triggered, this, &Form1::Moveup1Click);
    connect(MoveDown1, &QAction::triggered, this, &Form1::MoveDown1Click);
    connect(Download2, &QAction::triggered, this, &Form1::Download1Click);

    // The main menu's twins of the context menu entries, usable where they apply.
    connect(DeletesongfromPlaylist1, &QAction::triggered, this, &Form1::Delete1Click);
    connect(Moveup2, &QAction::triggered, this, &Form1::Moveup1Click);
    connect(Movedown2, &QAction::triggered, this, &Form1::MoveDown1Click);
    connect(Addsongtocurrentplaylist1, &QAction::triggered, this, [this] {
        // A current name not in the list gives -1, for which PlaylistMenuItemClick finds an empty
        // name and does nothing.
        PlaylistMenuItemClick(int(text::lines(playlists).indexOf(currentPlaylist())));
    });
    connect(Playlists1, &QMenu::aboutToShow, this, [this] {
        // Recomputed on each opening: removing and moving apply only to a selected row of the own
        // playlist, and adding only to a selected row of another list while the current playlist
        // name is listed.
        const ShownList shown = shownList();
        const bool own = shown.kind == ListKind::OwnPlaylist;
        const bool chosen = rows::selected(*shown.titles) >= 0;
        for (QAction* action : {DeletesongfromPlaylist1, Moveup2, Movedown2})
            action->setEnabled(own && chosen);
        Addsongtocurrentplaylist1->setEnabled(!own && chosen &&
                                              text::lines(playlists).contains(currentPlaylist()));
    });

    // Beside the own files, the playlists other players write and read.
    OpenDialog1.otherFilters = {kImportFilter, QStringLiteral("M3U playlist (*.m3u *.m3u8)"),
                                QStringLiteral("PLS playlist (*.pls)"),
                                QStringLiteral("XSPF playlist (*.xspf)")};
    OpenDialog1.chosenFilter = kImportFilter;
    // Export lists M3U8 and XSPF as its other filters; PLS appears only for import.
    SaveDialog1.otherFilters = {QStringLiteral("M3U8 playlist (*.m3u8)"),
                                QStringLiteral("XSPF playlist (*.xspf)")};
    connect(Importplaylist1, &QAction::triggered, this, &Form1::Importplaylist1Click);
    connect(exportplaylist1, &QAction::triggered, this, &Form1::exportplaylist1Click);
    connect(Login3, &QAction::triggered, this, &Form1::Login3Click);
    connect(Export1, &QAction::triggered, this, &Form1::Export1Click);
}

// ---- Store ----

void Form1::loadNames() {
    // Always read from the Exe base; playlists is emptied before the read.
    playlists.clear();
    playlists = text::loadFile(playlist::namesPath(Base::Exe));
}

void Form1::saveNames(const QString& names) {
    // playlists takes the new names only after the file write has returned.
    text::saveFile(playlist::namesPath(Base::Exe), names, text::Links::Follow);
    playlists = names;
}

void Form1::loadCurrentPlaylist() {
    // All three are cleared first, so if the load throws, nothing of the previous playlist stays
    // shown.
    ListBox3.clear();
    sListBox1->clear();
    Memo2.clear();
    Memo2 = playlist::load(Base::Exe, currentPlaylist(), maxPlaylistBytes);
    playlist::Entries entries = playlist::shownEntries(Memo2);
    // Painting is held off while the titles are appended one by one.
    sListBox1->setUpdatesEnabled(false);
    for (const QString& title : std::as_const(entries.titles))
        rows::append(*sListBox1, title);
    sListBox1->setUpdatesEnabled(true);
    // ListBox3 holds the links in the order of sListBox1's rows; the editing code below removes
    // and swaps in both together to keep row i matched to link i.
    ListBox3 = std::move(entries.links);
}

void Form1::Button8Click() {
    guarded([&] { loadNames(); });
}

void Form1::Button10Click() {
    guarded([&] { saveNames(playlists); });
}

void Form1::Button5Click() {
    guarded([&] { loadCurrentPlaylist(); });
}

void Form1::Button7Click() {
    guarded([&] { playlist::save(Base::Work, currentPlaylist(), Memo2); });
}

QString Form1::currentPlaylist() const {
    // The combo box's edit text in holder form, whether picked or typed.
    return rows::holder(*sComboBox3);
}

void Form1::setPlaylistSelector(const QString& text) {
    // Resetting the items and then the edit text loads nothing, as neither emits the signals
    // connected in setUpPlaylists.
    rows::setItems(*sComboBox3, text::lines(playlists));
    sComboBox3->setEditText(text::display(text));
}

void Form1::rebuildPlaylistMenu() {
    AddtoPlaylist1->clear();
    const QStringList names = text::lines(playlists);
    for (qsizetype i = 0; i < names.size(); ++i)
        AddtoPlaylist1->addAction(menuCaption(names[i]))->setData(int(i));
    AddtoPlaylist1->setEnabled(!names.isEmpty());
}

// ---- Play modes ----

void Form1::showMode(ListKind kind) {
    const bool results = kind == ListKind::SearchResults;
    const bool own = kind == ListKind::OwnPlaylist;
    const bool favourites = kind == ListKind::Favourites;
    // Exactly one list is shown; the playlist selector and its add and delete buttons appear only
    // for the own playlist, sBitBtn14 only for the favourites.
    ListBox1->setVisible(results);
    sListBox1->setVisible(own);
    sListBox2->setVisible(favourites);
    sComboBox3->setVisible(own);
    sBitBtn12->setVisible(own);
    sBitBtn13->setVisible(own);
    sBitBtn14->setVisible(favourites);
    sButton2->setChecked(results);
    sButton4->setChecked(own);
    sButton3->setChecked(favourites);
    requestNextSong(); // "Next" takes the shown list
}

void Form1::sButton2Click() {
    showMode(ListKind::SearchResults);
}

void Form1::sButton4Click() {
    guardedOnce(playlistBusy_, [&] {
        // The playlist for the shown name is loaded before the names are reread; the shown text is
        // saved across setItems and put back.
        showMode(ListKind::OwnPlaylist);
        loadCurrentPlaylist();
        loadNames();
        const QString shown = sComboBox3->currentText();
        rows::setItems(*sComboBox3, text::lines(playlists));
        sComboBox3->setEditText(shown);
    });
}

void Form1::sButton3Click() {
    // While a favourites fetch, scan or import runs, the list is not filled
    // again under it, but it is shown: the mode buttons tell what is.
    if (favouritesBusy_) {
        showMode(ListKind::Favourites);
        return;
    }
    favouritesCommand([&] { showFavourites(); });
}

void Form1::sComboBox3Change() {
    // Each pick or keystroke reloads the playlist of the text now shown.
    guardedOnce(playlistBusy_, [&] { loadCurrentPlaylist(); });
}

void Form1::sBitBtn14Click() {
    if (!windows.form14)
        return;
    showCentred(*windows.form14);
    setEnabled(false);
}

// ---- Editing ----

void Form1::sBitBtn12Click() {
    if (!windows.form12)
        return;
    showCentred(*windows.form12);
    // Form12 re-enables the main window when it finishes.
    setEnabled(false);
}

void Form1::sBitBtn13Click() {
    guardedOnce(playlistBusy_, [&] {
        const QString name = currentPlaylist();
        // Only a "yes" changes the store; either way the list is reloaded or cleared below.
        if (messages::question(QStringLiteral("Do you really want to delete the playlist \"%1\"")
                                   .arg(text::display(name)))) {
            // The names are written first: when that fails, the playlist is
            // still listed and still has its file.
            saveNames(playlist::withoutLine(playlists, text::lines(playlists).indexOf(name)));
            // The file is removed only for a valid name, so no path is formed from a name that
            // fails validName.
            if (playlist::validName(name))
                QFile::remove(playlist::path(Base::Exe, name));
            rebuildPlaylistMenu();
            // The selector moves to the first remaining name, or to empty text when none remain.
            setPlaylistSelector(text::lines(playlists).value(0));
        }
        // With no playlist left there is nothing to load: the list is empty,
        // which is no error.
        if (text::lines(playlists).isEmpty() && currentPlaylist().isEmpty()) {
            ListBox3.clear();
            sListBox1->clear();
            Memo2.clear();
            return;
        }
        loadCurrentPlaylist();
    });
}

void Form1::PlaylistMenuItemClick(int tag) {
    guardedOnce(playlistBusy_, [&] {
        // value() gives an empty name for a tag outside the list, which ends the click quietly.
        const QString name = text::lines(playlists).value(tag);
        if (name.isEmpty())
            return;
        // The favourites lie behind the results, so only the results are tested.
        const bool results = !ListBox1->isHidden();
        // Titles and links come in pairs: ListBox1 with ListBox2 for the results, sListBox2 with
        // ListBox4 for the favourites.
        const QListWidget& titles = results ? *ListBox1 : *sListBox2;
        const QStringList& links = results ? ListBox2 : ListBox4;
        const int row = rows::selected(titles);
        // A row beyond the links list counts as none selected.
        if (row < 0 || row >= links.size())
            throw Error(kSelectSong);
        Memo2.clear();
        // The target playlist is read afresh from the Exe base, extended by the song's entry lines
        // and written back; Memo2 ends up holding that playlist's text.
        Memo2 = playlist::load(Base::Exe, name, maxPlaylistBytes);
        const QString changed =
            playlist::withLines(Memo2, playlist::entryLines(rows::holder(titles, row), links[row]));
        playlist::save(Base::Exe, name, changed);
        Memo2 = changed;
    });
}

void Form1::PopupMenu1Popup(QPoint at) {
    selectRowAt(*sListBox1, at);
}

void Form1::PopupMenu2Popup(QPoint at) {
    // Whichever of the two lists sharing PopupMenu2 is shown takes the selection.
    selectRowAt(ListBox1->isHidden() ? *sListBox2 : *ListBox1, at);
}

void Form1::Delete1Click() {
    guardedOnce(playlistBusy_, [&] {
        const int row = rows::selected(*sListBox1);
        // Checked against ListBox3 too, since the row is removed from both lists.
        if (row < 0 || row >= ListBox3.size())
            return;
        // The file first: when it cannot be written, the list still shows what it holds.
        const QString changed = playlist::withoutEntry(Memo2, row);
        playlist::save(Base::Work, currentPlaylist(), changed);
        Memo2 = changed;
        // takeItem hands the item over, so it is deleted here; ListBox3 loses the same row to stay
        // aligned.
        delete sListBox1->takeItem(row);
        ListBox3.removeAt(row);
        sListBox1->clearSelection();
    });
}

void Form1::movePlaylistEntry(int step) {
    guardedOnce(playlistBusy_, [&] {
        const int from = rows::selected(*sListBox1);
        if (from < 0)
            throw Error(kSelectSong);
        // Example: row 2 moved up gives to = 1, and rows 1 and 2 change places in the file, the
        // list and ListBox3; the selection follows to row 1.
        const int to = from + step;
        if (to < 0 || to >= sListBox1->count() || to >= ListBox3.size())
            return; // the first row cannot go up, nor the last one down
        const QString name = currentPlaylist();
        Memo2.clear();
        // The swap acts on the playlist as stored in the Exe base, reread here.
        Memo2 = playlist::load(Base::Exe, name, maxPlaylistBytes);
        const std::optional<QString> changed = playlist::withEntriesSwapped(Memo2, from, to);
        // withEntriesSwapped gives nothing when an index lies outside the file's entries; the
        // error names the larger of the two indices.
        if (!changed)
            throw Error(QStringLiteral("List index out of bounds (%1)").arg(std::max(from, to)));
        playlist::save(Base::Exe, name, *changed);
        Memo2 = *changed;
        rows::swap(*sListBox1, from, to);
        ListBox3.swapItemsAt(from, to);
        sListBox1->setCurrentRow(to);
    });
}

void Form1::Moveup1Click() {
    movePlaylistEntry(-1);
}

void Form1::MoveDown1Click() {
    movePlaylistEntry(+1);
}

// ---- Import and export ----

void Form1::Importplaylist1Click() {
    guardedOnce(playlistBusy_, [&] {
        // Form15 then reads the file name the open dialog chose; cancelling shows nothing.
        if (OpenDialog1.execute(this) && windows.form15)
            showCentred(*windows.form15);
    });
}

void Form1::exportplaylist1Click() {
    // Form16 fills its list of names when it is shown.
    if (windows.form16)
        showCentred(*windows.form16);
}

} // namespace qv
