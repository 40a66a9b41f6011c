// SPDX-License-Identifier: GPL-3.0-or-later
// The skins look as they did when a style sheet drew them: the windows drawn
// by the skin's style, and drawn again by the rules the sheet had, agree.
#include "fakemediaplayer.h"
#include "form1.h"
#include "listrows.h"
#include "program.h"
#include "secondarywindows.h"
#include "skinengine.h"
#include "testinstall.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// The rules the skins had as a style sheet.
QString formerSheet(bool extendedBorders, bool glowing) {
    // The width fills every %1 in the sheet below, so buttons and group boxes get 2px borders with
    // extended borders and 1px without.
    const QString width = extendedBorders ? QStringLiteral("2px") : QStringLiteral("1px");
    QString sheet =
        QStringLiteral("QPushButton { background-color: palette(button); border: %1 solid "
                       "palette(light); border-radius: 3px; padding: 0px; }\n"
                       "QDialog QPushButton { padding: 3px 12px; min-width: 40px; }\n"
                       "QPushButton:pressed, QPushButton:checked { background-color: "
                       "palette(dark); }\n"
                       "QGroupBox { border: %1 solid palette(light); border-radius: 4px; "
                       "margin-top: 2ex; padding-top: 2px; }\n"
                       "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 "
                       "3px; }\n")
            .arg(width);
    // Only extended borders give scroll areas a frame of their own, 2px in the mid colour.
    if (extendedBorders)
        sheet += QStringLiteral("QAbstractScrollArea { border: 2px solid palette(mid); }\n");
    // Only glowing adds the hover rule, which changes both the border and the background of a
    // button under the mouse.
    if (glowing)
        sheet += QStringLiteral("QPushButton:hover { border-color: palette(highlight); "
                                "background-color: palette(midlight); }\n");
    return sheet;
}

// Draws the skin with the former rules instead of its style; the skin's own
// sheet stays on top of them.
void useFormerRules(bool extendedBorders, bool glowing) {
    // The skin's sheet is read before the style is replaced and put after the former rules, so its
    // rules come later and win where both set the same property.
    const QString skinSheet = qApp->styleSheet();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    qApp->setStyleSheet(formerSheet(extendedBorders, glowing) + skinSheet);
}

// How many pixels differ, and the images kept for a look when any do.
int differingPixels(const QImage& expected, const QImage& actual, const QString& name) {
    // A size mismatch counts every pixel of the expected image as differing, and the loop below
    // then never runs; 10x10 against 10x11 gives 100.
    int differing = expected.size() == actual.size() ? 0 : expected.width() * expected.height();
    // The row loop stops after the first row that has a difference, so the count covers the rows
    // up to and including that one; callers only check for zero.
    for (int y = 0; !differing && y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            differing += expected.pixel(x, y) != actual.pixel(x, y);
    }
    // The images are saved to the temporary folder as name-former.png and name-now.png; callers
    // pass the former rendering as expected.
    if (differing) {
        expected.save(QDir::temp().filePath(name + QStringLiteral("-former.png")));
        actual.save(QDir::temp().filePath(name + QStringLiteral("-now.png")));
    }
    return differing;
}

// A button whose style option the test can set to any state.
class Button : public QPushButton {
public:
    using QPushButton::initStyleOption;
    using QPushButton::QPushButton;
};

} // namespace

// Renders each shipped skin twice, first with its own style and then with the former sheet over
// fusion, and requires every pixel to agree; each test starts from a fresh install.
class TestSkinLook : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstall> install_;

    // Copies the source tree's skins, subfolders included, into the install, writes the skin
    // settings, and starts the program with a fake media player and no update check.
    std::unique_ptr<qv::Form1> start(const QString& skin, bool extendedBorders, bool glowing,
                                     int hue) {
        const QDir shipped(QStringLiteral(QV_SOURCE_DIR "/skins"));
        QDirIterator files(shipped.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to =
                install_->path(QStringLiteral("skins/") + shipped.relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        // Reportstarts=0 is written alongside the skin name, border, glow and hue options that the
        // program reads at start.
        install_->writeSettings({"[General]", "Reportstarts=0", "[Skin]", "Name=" + skin,
                                 QStringLiteral("EXTBorders=%1").arg(extendedBorders),
                                 QStringLiteral("Glowing=%1").arg(glowing),
                                 QStringLiteral("HUE=%1").arg(hue)});
        return qv::startProgram(std::make_unique<qv::FakeMediaPlayer>(), qv::UpdateCheck::Skip);
    }

    // Gives two rows per skin, six in all: one with extended borders and glowing on at hue 0, one
    // with both off at hue 120.
    static void addRows() {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("extendedBorders");
        QTest::addColumn<bool>("glowing");
        QTest::addColumn<int>("hue");
        for (const char* skin : {"WMP 2008", "Silver", "Ember"}) {
            QTest::addRow("%s", skin) << skin << true << true << 0;
            QTest::addRow("%s, plain borders, hue 120", skin) << skin << false << false << 120;
        }
    }

    // The window drawn now, and by the former rules.
    static std::pair<QImage, QImage> bothWays(QWidget& window, bool extendedBorders, bool glowing) {
        // Posted events are flushed before each grab so that pending polish and layout apply; the
        // second flush lets the new style and sheet reach the window. The pair holds the former
        // rendering first.
        QCoreApplication::sendPostedEvents();
        const QImage now = window.grab().toImage();
        useFormerRules(extendedBorders, glowing);
        QCoreApplication::sendPostedEvents();
        return {window.grab().toImage(), now};
    }

private slots:
    // Qt runs init and cleanup around each data row, so every row starts the program on a new
    // install with freshly copied skins.
    void init() { install_ = std::make_unique<TestInstall>(); }
    void cleanup() { install_.reset(); }

    // Opening and closing the settings window changes no pixel of the main
    // window: its controls start as the appearance stands.
    void settingsWindowLeavesTheMainWindowAsItIs_data() { addRows(); }
    // The main window is grabbed before the settings window opens, then after it opens and after
    // Cancel, twice over, and each grab must match that first image.
    void settingsWindowLeavesTheMainWindowAsItIs() {
        QFETCH(QString, skin);
        QFETCH(bool, extendedBorders);
        QFETCH(bool, glowing);
        QFETCH(int, hue);
        const auto form1 = start(skin, extendedBorders, glowing, hue);
        const auto drawn = [&] {
            QCoreApplication::sendPostedEvents();
            return form1->grab().toImage();
        };
        const QImage before = drawn();
        for (int opening = 0; opening < 2; ++opening) {
            form1->Settings1Click();
            QCOMPARE(differingPixels(before, drawn(), QStringLiteral("settings-open")), 0);
            form1->windows.form11->sBitBtn2Click(); // Cancel
            QCOMPARE(differingPixels(before, drawn(), QStringLiteral("settings-closed")), 0);
        }
        // Two openings cancelled with Cancel leave the skin manager at the hue the row started
        // with.
        QCOMPARE(form1->sSkinManager1->HueOffset(), hue);
    }

    void mainWindow_data() { addRows(); }
    // Three titles with the middle row selected, so the list's selection colours are part of the
    // comparison.
    void mainWindow() {
        QFETCH(QString, skin);
        QFETCH(bool, extendedBorders);
        QFETCH(bool, glowing);
        QFETCH(int, hue);
        const auto form1 = start(skin, extendedBorders, glowing, hue);
        for (const char* title : {"First song", "Second song", "Third song"})
            qv::rows::append(*form1->ListBox1, QLatin1String(title));
        form1->ListBox1->setCurrentRow(1);
        const auto [former, now] = bothWays(*form1, extendedBorders, glowing);
        const int differing = differingPixels(
            former, now, QStringLiteral("skinlook-main-%1").arg(QTest::currentDataTag()));
        QVERIFY2(differing == 0, qPrintable(QString::number(differing)));
    }

    // Every secondary window as it opens, the settings on the page with the
    // group box, and a menu of the main window.
    void secondaryWindowsAndMenus_data() { addRows(); }
    // All windows are shown and grabbed before the former rules apply, because useFormerRules
    // restyles the whole application at once.
    void secondaryWindowsAndMenus() {
        QFETCH(QString, skin);
        QFETCH(bool, extendedBorders);
        QFETCH(bool, glowing);
        QFETCH(int, hue);
        const auto form1 = start(skin, extendedBorders, glowing, hue);
        const qv::SecondaryWindows& w = form1->windows;
        w.form10->startPauseMs = 3600 * 1000; // no download while it is open
        QList<QWidget*> windows = {w.aboutBox.get(), w.form5.get(),  w.form3.get(),
                                   w.form9.get(),    w.form10.get(), w.form11.get(),
                                   w.form12.get(),   w.form13.get(), w.form14.get(),
                                   w.form15.get(),   w.form16.get(), w.form17.get()};
        for (QWidget* window : windows)
            window->show();
        // This click is made after show and before the grab, so the settings window is captured on
        // the page named in the comment above.
        w.form11->sButton3Click();
        // The Help menu pops up at 40,40 and joins the list after the other windows are already
        // shown.
        form1->Help1->popup(QPoint(40, 40));
        windows << form1->Help1;
        QCoreApplication::sendPostedEvents();
        QList<QImage> now;
        for (QWidget* window : windows)
            now << window->grab().toImage();
        useFormerRules(extendedBorders, glowing);
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < windows.size(); ++i) {
            // The class name without its qv:: prefix names both the saved images and the failure
            // message.
            const QString name = QString::fromLatin1(windows[i]->metaObject()->className())
                                     .remove(QStringLiteral("qv::"));
            const int differing = differingPixels(
                windows[i]->grab().toImage(), now[i],
                QStringLiteral("skinlook-%1-%2").arg(name, QTest::currentDataTag()));
            QVERIFY2(differing == 0, qPrintable(name + QStringLiteral(": %1").arg(differing)));
        }
        // The menu is hidden because it is a popup that the form does not close on its own.
        form1->Help1->hide();
    }

    // Buttons in every state, in and outside a dialog, and a message box.
    void buttonsAndMessageBoxes_data() { addRows(); }
    // Buttons are painted straight through the style in seven forced states, so hover, pressed and
    // focus looks can be compared without any mouse or focus events.
    void buttonsAndMessageBoxes() {
        QFETCH(QString, skin);
        QFETCH(bool, extendedBorders);
        QFETCH(bool, glowing);
        QFETCH(int, hue);
        const auto form1 = start(skin, extendedBorders, glowing, hue);
        QDialog dialog;
        Button inDialog(QStringLiteral("Install "), &dialog);
        Button alone(QStringLiteral("Search"));
        // Its fixed size is kept unless the size hint is larger, since draw only ever grows a
        // button.
        alone.resize(81, 41);
        // The last state has no Enabled flag, so that cell is drawn disabled.
        const QList<QStyle::State> states = {
            QStyle::State_Enabled | QStyle::State_Raised,
            QStyle::State_Enabled | QStyle::State_MouseOver,
            QStyle::State_Enabled | QStyle::State_Sunken,
            QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver,
            QStyle::State_Enabled | QStyle::State_On | QStyle::State_MouseOver,
            QStyle::State_Enabled | QStyle::State_HasFocus,
            QStyle::State_None};
        // The strip is the button's width times seven, and each state is painted in its own cell
        // by translating the painter one button width at a time.
        const auto draw = [&](Button& button) {
            // The size is taken again on every call, because the former sheet can raise the size
            // hint; a button that grows makes the strip a different size, and the comparison then
            // counts it as wholly different.
            button.resize(button.sizeHint().expandedTo(button.size()));
            QImage strip(button.width() * int(states.size()), button.height(),
                         QImage::Format_ARGB32_Premultiplied);
            strip.fill(Qt::transparent);
            QPainter painter(&strip);
            for (int i = 0; i < states.size(); ++i) {
                QStyleOptionButton option;
                button.initStyleOption(&option);
                // Active is added to every state so that each cell is drawn with the active window
                // colours.
                option.state = states[i] | QStyle::State_Active;
                painter.save();
                painter.translate(i * button.width(), 0);
                // Drawing goes through the button's current style, which after useFormerRules is
                // the sheet style over fusion.
                button.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &button);
                painter.restore();
            }
            return strip;
        };
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("Playlist already exists"));
        box.show();
        QCoreApplication::sendPostedEvents(); // the box lays itself out when shown
        const QImage nowDialog = draw(inDialog);
        const QImage nowAlone = draw(alone);
        const QImage nowBox = box.grab().toImage();
        useFormerRules(extendedBorders, glowing);
        QCoreApplication::sendPostedEvents();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (const auto& [former, now, name] :
             {std::tuple{draw(inDialog), nowDialog, QStringLiteral("dialog-button")},
              std::tuple{draw(alone), nowAlone, QStringLiteral("button")},
              std::tuple{box.grab().toImage(), nowBox, QStringLiteral("message-box")}}) {
            const int differing =
                differingPixels(former, now, QStringLiteral("skinlook-%1-%2").arg(name, tag));
            QVERIFY2(differing == 0, qPrintable(name + QStringLiteral(": %1").arg(differing)));
        }
    }

    // The list of a drop-down box: one frame around it, the list's own.
    void dropDownList() {
        const auto form1 = start(QStringLiteral("Ember"), true, true, 0);
        form1->sComboBox2->showPopup();
        QWidget* popup = form1->sComboBox2->view()->window();
        // The popup may take time to appear, so the test polls for up to five seconds instead of
        // checking once.
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
        const QImage now = popup->grab().toImage();
        // Only Ember with extended borders and glowing on is checked here.
        useFormerRules(true, true);
        const int differing =
            differingPixels(popup->grab().toImage(), now, QStringLiteral("skinlook-drop-down"));
        QVERIFY2(differing == 0, qPrintable(QString::number(differing)));
        form1->sComboBox2->hidePopup();
    }
};

QTEST_MAIN(TestSkinLook)
#include "test_skinlook.moc"
