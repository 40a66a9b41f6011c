// SPDX-License-Identifier: GPL-3.0-or-later
#include "form11.h"

#include "accessibility.h"
#include "boundary.h"
#include "form1.h"
#include "hotkeyroute.h"
#include "inifile.h"
#include "messages.h"
#include "paths.h"
#include "settingkeys.h"
#include "skinengine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qv {

// ---- Hotkey field ----

HotkeyField::HotkeyField(QWidget* parent) : QKeySequenceEdit(parent) {
    setClearButtonEnabled(true);
    // The clear button is a QToolButton child of the field, so every such child gets the name
    // screen readers announce.
    for (QToolButton* clear : findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear"));
    // The clear button empties the field.
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
        if (keys.isEmpty())
            value_ = 0;
    });
}

// A value whose key part converts to no Qt key (Key_unknown) is kept as 0, so the field never
// holds a hotkey it cannot show as a key sequence.
shortcut::Value HotkeyField::kept(shortcut::Value value) {
    return shortcut::toKeyCombination(value).key() == Qt::Key_unknown ? 0 : value;
}

void HotkeyField::setValue(shortcut::Value value) {
    value_ = kept(value);
    // A zero value shows an empty field rather than a sequence of key 0.
    setKeySequence(value_ ? QKeySequence(shortcut::toKeyCombination(value_)) : QKeySequence());
}

// One combination with Shift, Ctrl or Alt replaces the hotkey; a key without
// them, or one the hotkeys cannot name, leaves it as it was.
void HotkeyField::keyPressEvent(QKeyEvent* event) {
    // A lone modifier press is ignored, so pressing Ctrl before the letter neither replaces nor
    // clears the hotkey. Key 0 and Key_unknown are keys no hotkey can name.
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
        key == Qt::Key_Meta || key == Qt::Key_AltGr || key == 0 || key == Qt::Key_unknown)
        return;
    // Shift is masked out only for the Tab test: Shift+Tab arrives as Key_Backtab with Shift held
    // and must still move focus. Ctrl+Tab or Alt+Tab is captured as a hotkey instead.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::ShiftModifier;
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && mods == Qt::NoModifier) {
        focusNextPrevChild(key == Qt::Key_Tab); // the keyboard can still leave the field
        return;
    }
    // The full modifiers, Shift included, go into the value.
    const shortcut::Value value = shortcut::fromKeyCombination(
        QKeyCombination(event->modifiers(), static_cast<Qt::Key>(key)));
    // Only Shift, Ctrl and Alt count: Meta alone, or a plain letter such as A, gives none of these
    // bits and is dropped. Ctrl+A passes both tests and replaces the hotkey.
    const bool modified = value & (shortcut::kShift | shortcut::kCtrl | shortcut::kAlt);
    if (modified && (value & shortcut::kKeyMask))
        setValue(value);
}

void HotkeyField::keyReleaseEvent(QKeyEvent* event) {
    // The release is accepted without calling the base class, so QKeySequenceEdit's own release
    // handling never sees the keys this field takes in keyPressEvent.
    event->accept();
}

// ---- Window ----

Form11::Form11(Form1& form1) : form1_(form1) {
    setWindowTitle(QStringLiteral("Settings"));
    setFont(form1.font()); // a window of its own does not inherit it
    // However the window closes, the main window is usable again.
    connect(this, &QDialog::finished, &form1_, [this] { form1_.setEnabled(true); });
    // Without a hotkey route nothing is connected, and updateHotkeyNote reports the desktop as
    // offering no global hotkeys.
    if (form1_.hotkeys)
        connect(form1_.hotkeys, &HotkeyRoute::statusChanged, this, &Form11::updateHotkeyNote);
}

void Form11::build() {
    sButton1 = new QPushButton(QStringLiteral("General"), this);
    sButton2 = new QPushButton(QStringLiteral("Hotkeys"), this);
    sButton3 = new QPushButton(QStringLiteral("Appearance"), this);
    sButton4 = new QPushButton(QStringLiteral("OK"), this);
    sBitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    sBitBtn1 = new QPushButton(QStringLiteral("Apply"), this);
    // Without auto-default, none of these buttons becomes the dialog's default on focus, so Enter
    // in a field does not press OK, Apply or Reset.
    for (QPushButton* b : {sButton1, sButton2, sButton3, sButton4, sBitBtn2, sBitBtn1})
        b->setAutoDefault(false);
    // The pages exist before the build steps below, which create each page's controls with the
    // page as parent.
    sPanel1 = new QWidget(this);
    Hotkeys1 = new QWidget(this);
    Panel1 = new QWidget(this);
    buildGeneral();
    buildHotkeys();
    buildAppearance();

    auto* pages = new QStackedWidget(this);
    // addWidget reparents each page to the stack; showPage relies on that parent, so it may only
    // run after this loop.
    for (QWidget* page : {sPanel1, Hotkeys1, Panel1})
        pages->addWidget(page);
    auto* top = new QHBoxLayout;
    for (QPushButton* b : {sButton1, sButton2, sButton3}) {
        // Checkable buttons act as tabs: showPage ticks only the shown page's button, which undoes
        // the untick a click on the ticked button would leave.
        b->setCheckable(true);
        top->addWidget(b);
    }
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sButton4);
    bottom->addWidget(sBitBtn2);
    bottom->addWidget(sBitBtn1);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages);
    layout->addLayout(bottom);
    // The window takes its layout's size and cannot be resized. The stack is sized for its largest
    // page, so switching pages does not resize the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    showPage(sPanel1);

    connect(sButton1, &QPushButton::clicked, this, &Form11::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &Form11::sButton2Click);
    connect(sButton3, &QPushButton::clicked, this, &Form11::sButton3Click);
    connect(sButton4, &QPushButton::clicked, this, &Form11::sButton4Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &Form11::sBitBtn2Click);
    connect(sBitBtn1, &QPushButton::clicked, this, &Form11::sBitBtn1Click);
    // Rows read from the file before the controls existed are carried into them here; from now on
    // hotkeyRow reads the controls.
    showHotkeys(hotkeys_);
    updateHotkeyNote();
}

void Form11::buildGeneral() {
    sCheckBox11 =
        new QCheckBox(QStringLiteral("Check for updates on startup (recommended)"), sPanel1);
    sCheckBox12 = new QCheckBox(QStringLiteral("Report startups (recommended)"), sPanel1);
    sBitBtn4 = new QToolButton(sPanel1);
    sBitBtn4->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    sBitBtn4->setAutoRaise(true);
    sBitBtn4->setAccessibleName(QStringLiteral("About start-up reports"));
    sCheckBox8 = new QCheckBox(QStringLiteral("Minimize to tray instead of minimizing"), sPanel1);
    sCheckBox13 = new QCheckBox(QStringLiteral("Show trayicon allways"), sPanel1);
    sCheckBox14 = new QCheckBox(QStringLiteral("Notification when playing new song "), sPanel1);
    sCheckBox15 = new QCheckBox(QStringLiteral("Normalize loudness"), sPanel1);
    sBitBtn3 = new QPushButton(QStringLiteral("Reset settings to defaults"), sPanel1);
    sBitBtn3->setAutoDefault(false);

    auto* grid = new QGridLayout(sPanel1);
    grid->addWidget(sCheckBox11, 0, 0, 1, 3);
    grid->addWidget(sCheckBox12, 1, 0, 1, 2);
    grid->addWidget(sBitBtn4, 1, 2, Qt::AlignLeft);
    grid->addWidget(sCheckBox8, 2, 0, 1, 3);
    // Column 0 of this row is left empty, and its minimum width of 16 indents the tray icon box
    // under "Minimize to tray".
    grid->addWidget(sCheckBox13, 3, 1, 1, 2);
    grid->addWidget(sCheckBox14, 4, 0, 1, 3);
    grid->addWidget(sCheckBox15, 5, 0, 1, 3);
    grid->setColumnMinimumWidth(0, 16);
    // The empty stretching row pushes the reset button to the page's bottom.
    grid->setRowStretch(6, 1);
    grid->addWidget(sBitBtn3, 7, 1, 1, 2, Qt::AlignRight);

    connect(sBitBtn4, &QToolButton::clicked, this, &Form11::sBitBtn4Click);
    connect(sBitBtn3, &QPushButton::clicked, this, &Form11::sBitBtn3Click);
}

void Form11::buildHotkeys() {
    sCheckBox7 = new QCheckBox(QStringLiteral("Use Hotkeys"), Hotkeys1);
    auto* grid = new QGridLayout(Hotkeys1);
    grid->addWidget(sCheckBox7, 0, 0, 1, 2);
    int row = 1;
    // row is captured by reference, so each call adds the next grid row. The calls below run in
    // table order and give HotKey1, HotKey2, HotKey4 and HotKey5 rows 0 to 3, as hotkeyRow
    // expects.
    const auto addRow = [&](Control<QCheckBox>& box, Control<HotkeyField>& field,
                            const QString& caption) {
        box = new QCheckBox(caption, Hotkeys1);
        field = new HotkeyField(Hotkeys1);
        field->setAccessibleName(caption);
        // Focus lands on the editor's inner line edit, so it gets the caption too.
        for (QLineEdit* keys : field->findChildren<QLineEdit*>())
            keys->setAccessibleName(caption);
        field->setMinimumWidth(140);
        grid->addWidget(box, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(sCheckBox1, HotKey1, kHotkeyCaptions[0]);
    addRow(sCheckBox2, HotKey2, kHotkeyCaptions[1]);
    addRow(sCheckBox4, HotKey4, kHotkeyCaptions[2]);
    addRow(sCheckBox5, HotKey5, kHotkeyCaptions[3]);
    hotkeyNote = new QLabel(Hotkeys1);
    hotkeyNote->setWordWrap(true);
    // The note stays hidden until updateHotkeyNote gives it a text.
    hotkeyNote->hide();
    grid->addWidget(hotkeyNote, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    connect(sCheckBox7, &QCheckBox::clicked, this, &Form11::sCheckBox7Click);
}

void Form11::buildAppearance() {
    sCheckBox3 = new QCheckBox(QStringLiteral("Use Skins"), Panel1);
    Label1 = new QLabel(QStringLiteral("Skin:"), Panel1);
    ComboBox1 = new QComboBox(Panel1);
    // The skin name may be typed. NoInsert keeps typed names out of the list, and with no
    // completer, typing does not fill in another skin's name.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setMinimumWidth(160);
    accessibility::caption(Label1, ComboBox1);
    GroupBox1 = new QGroupBox(QStringLiteral("Advanced"), Panel1);
    sCheckBox10 = new QCheckBox(QStringLiteral("Extended borders"), GroupBox1);
    sCheckBox6 = new QCheckBox(QStringLiteral("Glowing"), GroupBox1);
    sCheckBox9 = new QCheckBox(QStringLiteral("Hue offset:"), GroupBox1);
    sScrollBar1 = new QScrollBar(Qt::Horizontal, GroupBox1);
    // 0 to 360 is also the range FormShow clamps the saved hue to.
    sScrollBar1->setRange(0, 360);
    sScrollBar1->setMinimumWidth(150);
    sScrollBar1->setAccessibleName(QStringLiteral("Hue offset"));
    // The filter catches the bar's mouse releases, which drive sScrollBar1MouseUp.
    sScrollBar1->installEventFilter(this);
    Label2 = new QLabel(QStringLiteral("0"), GroupBox1);
    Label2->setMinimumWidth(24);

    auto* advanced = new QGridLayout(GroupBox1);
    advanced->addWidget(sCheckBox10, 0, 0, 1, 3);
    advanced->addWidget(sCheckBox6, 1, 0, 1, 3);
    advanced->addWidget(sCheckBox9, 2, 0);
    advanced->addWidget(sScrollBar1, 2, 1);
    advanced->addWidget(Label2, 2, 2);
    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(sCheckBox3, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(GroupBox1, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    connect(sCheckBox3, &QCheckBox::clicked, this, &Form11::sCheckBox3Click);
    connect(sCheckBox10, &QCheckBox::clicked, this, &Form11::sCheckBox10Click);
    connect(sCheckBox6, &QCheckBox::clicked, this, &Form11::sCheckBox6Click);
    connect(sCheckBox9, &QCheckBox::clicked, this, &Form11::sCheckBox9Click);
    // Choosing a list item and each typed edit both run Apply, so every keystroke in the name
    // writes all settings and restyles the skin. Setting the text from code emits neither signal.
    connect(ComboBox1, &QComboBox::textActivated, this, &Form11::ComboBox1Change);
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &Form11::ComboBox1Change);

    // The controls start as the main window's appearance stands, as if they
    // had been made with it at start: the first opening's loading rule then
    // acts only where the saved appearance differs from what is shown.
    const SkinEngine& skin = *form1_.sSkinManager1;
    sCheckBox3->setChecked(skin.Active());
    sCheckBox10->setChecked(skin.ExtendedBorders());
    sCheckBox6->setChecked(skin.AllowGlowing());
    sCheckBox9->setChecked(skin.HueOffset() != 0);
    sScrollBar1->setValue(skin.HueOffset());
    Label2->setNum(skin.HueOffset());
}

void Form11::showPage(QWidget* page) {
    // The cast holds only for the three pages, whose parent the stack became in build.
    auto* pages = static_cast<QStackedWidget*>(page->parentWidget());
    pages->setCurrentWidget(page);
    sButton1->setChecked(page == sPanel1);
    sButton2->setChecked(page == Hotkeys1);
    sButton3->setChecked(page == Panel1);
}

void Form11::sButton1Click() {
    showPage(sPanel1);
}

void Form11::sButton2Click() {
    showPage(Hotkeys1);
}

void Form11::sButton3Click() {
    showPage(Panel1);
}

// ---- Loading ----

void Form11::load(QCheckBox* box, bool checked, void (Form11::*clickAction)()) {
    // The click action runs only on a real change. Example: an unticked Glowing box and a file
    // saying true tick the box and call sCheckBox6Click; a file saying false leaves the box and
    // the skin alone.
    if (box->isChecked() == checked)
        return;
    box->setChecked(checked);
    if (clickAction)
        (this->*clickAction)();
}

void Form11::loadHotkeys(const IniFile& ini) {
    const auto key = [&](const settings::Text& k) {
        // Text from the file becomes a value and passes through kept, so a combination no field
        // can show is stored as 0 in either form.
        return HotkeyField::kept(shortcut::fromText(settings::read(ini, k)));
    };
    using namespace settings;
    const HotkeyPage page{read(ini, kHotkeysEnabled),
                          {read(ini, kPlayKeyEnabled), read(ini, kNextKeyEnabled),
                           read(ini, kPreviousKeyEnabled), read(ini, kMinimizeKeyEnabled)},
                          {key(kPlayKey), key(kNextKey), key(kPreviousKey), key(kMinimizeKey)}};
    // Before the controls exist, the values wait in hotkeys_; build later shows them.
    if (built())
        showHotkeys(page);
    else
        hotkeys_ = page;
    // Button13Click runs only after the rows hold the file's values, so hotkeyRow answers with
    // them here.
    form1_.Button13Click();
    updateHotkeyNote();
}

void Form11::showHotkeys(const HotkeyPage& page) {
    // The combinations are set before the boxes, so when sCheckBox7Click runs through load, each
    // field already holds its new value.
    HotKey1->setValue(page.values[0]);
    HotKey2->setValue(page.values[1]);
    HotKey4->setValue(page.values[2]);
    HotKey5->setValue(page.values[3]);
    load(sCheckBox7, page.use, &Form11::sCheckBox7Click);
    load(sCheckBox1, page.ticked[0], nullptr);
    load(sCheckBox2, page.ticked[1], nullptr);
    load(sCheckBox4, page.ticked[2], nullptr);
    load(sCheckBox5, page.ticked[3], nullptr);
    sCheckBox7Click(); // the rows follow "Use Hotkeys" whether or not it changed
}

Form11::HotkeyRow Form11::hotkeyRow(int row) const {
    if (!built())
        return {hotkeys_.ticked.at(row), hotkeys_.values.at(row)};
    const std::array<std::pair<QCheckBox*, HotkeyField*>, kHotkeyRows> rows{
        {{sCheckBox1, HotKey1},
         {sCheckBox2, HotKey2},
         {sCheckBox4, HotKey4},
         {sCheckBox5, HotKey5}}};
    const auto [box, field] = rows.at(row);
    return {box->isChecked(), field->value()};
}

void Form11::updateHotkeyNote() {
    if (!built())
        return; // made with the controls
    const QString alternative = QStringLiteral(
        " Its own keyboard settings can drive the player through its media controls (MPRIS).");
    QString note;
    // A missing hotkey route is treated like a desktop without global hotkeys.
    switch (form1_.hotkeys ? form1_.hotkeys->status() : HotkeyRoute::Status::Unavailable) {
    case HotkeyRoute::Status::Unavailable:
        note = QStringLiteral("This desktop offers no global hotkeys.") + alternative;
        break;
    case HotkeyRoute::Status::Refused:
        note = QStringLiteral("The desktop did not grant the global hotkeys.") + alternative;
        break;
    case HotkeyRoute::Status::Working:
    // While hotkeys work, or are still awaited, the note stays empty, and the label hides below.
    case HotkeyRoute::Status::Waiting:
        break;
    }
    hotkeyNote->setText(note);
    hotkeyNote->setVisible(!note.isEmpty());
}

void Form11::FormCreate() {
    // At creation only the hotkeys are read: the window's other controls are first filled when it
    // opens.
    guarded([&] { loadHotkeys(IniFile::settings()); });
}

void Form11::FormShow() {
    guarded([&] {
        // Each opening reads the file once and uses that copy for every setting below.
        const IniFile ini = IniFile::settings();
        loadHotkeys(ini);

        // These boxes only show saved values and have no click action; their effects come from
        // Apply.
        load(sCheckBox12, settings::read(ini, settings::kReportStarts), nullptr);
        load(sCheckBox11, settings::read(ini, settings::kCheckForUpdates), nullptr);
        load(sCheckBox8, settings::read(ini, settings::kMinimizeToTray), nullptr);
        load(sCheckBox13, settings::read(ini, settings::kShowTrayIcon), nullptr);
        load(sCheckBox14, settings::read(ini, settings::kNotifyNewSong), nullptr);
        load(sCheckBox15, settings::read(ini, settings::kNormalizeLoudness), nullptr);
        load(sCheckBox3, settings::read(ini, settings::kSkinEnabled), &Form11::sCheckBox3Click);

        const QString name = settings::read(ini, settings::kSkinName);
        // The skin list is rebuilt at each opening, so skins added on disk since the last opening
        // appear. The saved name is shown even when it names no listed skin.
        ComboBox1->clear();
        ComboBox1->addItems(SkinEngine::listSkins(paths::skinDirs()));
        ComboBox1->setEditText(name);

        load(sCheckBox10, settings::read(ini, settings::kExtendedBorders),
             &Form11::sCheckBox10Click);
        load(sCheckBox6, settings::read(ini, settings::kGlowing), &Form11::sCheckBox6Click);
        load(sCheckBox9, settings::read(ini, settings::kHueEnabled), &Form11::sCheckBox9Click);
        // A hue outside the bar's range is pulled into it: 400 shows as 360, and -5 as 0.
        sScrollBar1->setValue(std::clamp(settings::read(ini, settings::kHue), 0, 360));
        Label2->setNum(sScrollBar1->value());
    });
}

void Form11::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimized. Only
    // the program's own show() reloads the file, so unsaved edits survive a restore.
    if (!event->spontaneous())
        FormShow();
}

// ---- Click actions ----

void Form11::sCheckBox7Click() {
    const bool on = sCheckBox7->isChecked();
    // The row controls follow the master box, so a row cannot be edited while hotkeys are off.
    for (QWidget* w : std::initializer_list<QWidget*>{sCheckBox1, HotKey1, sCheckBox2, HotKey2,
                                                      sCheckBox4, HotKey4, sCheckBox5, HotKey5})
        w->setEnabled(on);
}

void Form11::sCheckBox3Click() {
    form1_.sSkinManager1->setActive(sCheckBox3->isChecked());
}

void Form11::sCheckBox10Click() {
    form1_.sSkinManager1->setExtendedBorders(sCheckBox10->isChecked());
}

void Form11::sCheckBox6Click() {
    form1_.sSkinManager1->setAllowGlowing(sCheckBox6->isChecked());
}

void Form11::sCheckBox9Click() {
    // An unticked box sets the offset to 0, but the bar keeps its position for the next tick.
    form1_.sSkinManager1->setHueOffset(sCheckBox9->isChecked() ? sScrollBar1->value() : 0);
}

void Form11::sScrollBar1MouseUp() {
    // While the box is unticked, dragging the bar changes neither the label nor the skin.
    if (!sCheckBox9->isChecked())
        return;
    Label2->setNum(sScrollBar1->value());
    form1_.sSkinManager1->setHueOffset(sScrollBar1->value());
}

bool Form11::eventFilter(QObject* watched, QEvent* event) {
    const bool release = watched == sScrollBar1 && event->type() == QEvent::MouseButtonRelease;
    // The base filter runs for every event, a release included, before the release is handled
    // here.
    const bool handled = QDialog::eventFilter(watched, event);
    if (release) {
        // The bar takes its new position from the release first.
        sScrollBar1->event(event);
        sScrollBar1MouseUp();
        // Returning true keeps the release from being delivered a second time; it already reached
        // the bar directly above.
        return true;
    }
    return handled;
}

void Form11::sBitBtn4Click() {
    messages::information(QStringLiteral(
        "This function counts completely anonymous your program starts. Please dont deactivate "
        "this function, because Im using this information and in case I think there are only a "
        "few people using the QV radioplayer Ill stop working on it."));
}

// ---- Apply, OK, Cancel, Reset ----

void Form11::sBitBtn1Click() {
    guarded([&] {
        IniFile ini = IniFile::settings();
        using namespace settings;
        // Each field's value is stored as text, and the master box and the four row boxes are
        // stored next to them.
        write(ini, kPlayKey, shortcut::toText(HotKey1->value()));
        write(ini, kNextKey, shortcut::toText(HotKey2->value()));
        write(ini, kPreviousKey, shortcut::toText(HotKey4->value()));
        write(ini, kMinimizeKey, shortcut::toText(HotKey5->value()));
        write(ini, kHotkeysEnabled, sCheckBox7->isChecked());
        write(ini, kPlayKeyEnabled, sCheckBox1->isChecked());
        write(ini, kNextKeyEnabled, sCheckBox2->isChecked());
        write(ini, kPreviousKeyEnabled, sCheckBox4->isChecked());
        write(ini, kMinimizeKeyEnabled, sCheckBox5->isChecked());

        // By this point every hotkey key has been written, and hotkeyRow reads the same rows from
        // the controls.
        form1_.Button13Click();

        write(ini, kSkinEnabled, sCheckBox3->isChecked());
        write(ini, kSkinName, ComboBox1->currentText());
        write(ini, kExtendedBorders, sCheckBox10->isChecked());
        write(ini, kGlowing, sCheckBox6->isChecked());
        write(ini, kHueEnabled, sCheckBox9->isChecked());
        write(ini, kHue, sScrollBar1->value());

        write(ini, kCheckForUpdates, sCheckBox11->isChecked());
        write(ini, kReportStarts, sCheckBox12->isChecked());
        write(ini, kMinimizeToTray, sCheckBox8->isChecked());
        write(ini, kShowTrayIcon, sCheckBox13->isChecked());
        write(ini, kNotifyNewSong, sCheckBox14->isChecked());
        write(ini, kNormalizeLoudness, sCheckBox15->isChecked());

        SkinEngine& skins = *form1_.sSkinManager1;
        {
            // The block scope ends the hold right after the skin changes, before the tray,
            // notification and loudness settings are applied.
            const SkinEngine::Hold restyleOnce(skins);
            if (sCheckBox3->isChecked()) {
                // The directory is relative, so it is resolved against the working directory.
                skins.setSkinDirectory(QStringLiteral("./skins"));
                skins.setSkinName(ComboBox1->currentText());
                skins.setActive(true);
            } else {
                skins.setActive(false);
            }
        }

        // These are read back from the copy just written, so they equal the boxes' states.
        form1_.applyTray(read(ini, kShowTrayIcon), read(ini, kMinimizeToTray));
        form1_.applyNotifications(read(ini, kNotifyNewSong));
        form1_.applyLevelling(read(ini, kNormalizeLoudness));
    });
}

void Form11::sButton4Click() {
    // Apply runs after the window has closed and the main window is usable and shown again.
    close();
    form1_.setEnabled(true);
    form1_.show();
    sBitBtn1Click();
}

void Form11::sBitBtn2Click() {
    // Appearance boxes already changed the skin engine when clicked. Cancel leaves those changes
    // in place, but the next opening reloads the boxes and runs their actions wherever the file
    // differs.
    close();
}

void Form11::sBitBtn3Click() {
    if (!messages::question(QStringLiteral(
            "Are you shure to reset all your Settings? This wont delete your Playlists")))
        return;
    guarded([&] {
        // Once the file is erased, the reopening below reads every setting as missing and loads
        // the values it gives for them.
        IniFile::settings().erase();
        close();
        show(); // the opening sequence, now with every key missing
        // FormShow has just put the name read from the erased file into the combo box. The name
        // goes straight to the skin engine, without the skin directory or on/off steps that Apply
        // adds.
        form1_.sSkinManager1->setSkinName(ComboBox1->currentText());
    });
}

} // namespace qv
