// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinengine.h"
#include "skinstyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using qv::SkinEngine;

namespace {

// Creates any missing parent folders before writing; a failed open returns from this helper only.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Counts the palette changes the application announces: one per restyle.
class PaletteChanges : public QObject {
public:
    // The filter sits on the application object and counts palette-change events sent to it;
    // returning false lets every event go on as usual.
    PaletteChanges() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            ++count;
        return false;
    }
};

} // namespace

// Exercises SkinEngine on its own: listing skins, hue, fallbacks, switching off, style and sheet
// handling, and change batching, with each skin file written into a temporary folder.
class TestSkins : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString skins() const { return dir_.filePath(QStringLiteral("skins")); }
    QString skin(const QString& relative) const { return skins() + QLatin1Char('/') + relative; }

    // A new engine given no folder or name supplies the colours the tests treat as the built-in
    // skin's.
    QColor builtIn(QPalette::ColorRole role) const {
        SkinEngine engine;
        return engine.colour(role);
    }

private slots:
    // Folders count only with an Options.dat inside; files count only with a lower-case .asz
    // ending and are listed by the part before the first dot, so c.d.asz is listed as c. The list
    // is sorted without regard to case.
    void listsDirectoriesWithOptionsAndLowerCaseAszFiles() {
        write(skin("Zeta/Options.dat"), "");
        write(skin("alpha/Options.dat"), "");
        write(skin("NoOptions/readme.txt"), "");
        write(skin("a.asz"), "");
        write(skin("b.ASZ"), "");
        write(skin("c.d.asz"), "");
        write(skin("x.txt"), "");
        QCOMPARE(SkinEngine::listSkins(skins()), QStringList({"a", "alpha", "c", "Zeta"}));
        // A folder and a file of the same name are two skins.
        write(skin("alpha.asz"), "");
        write(skin("c.asz"), "");
        QCOMPARE(SkinEngine::listSkins(skins()),
                 QStringList({"a", "alpha", "alpha", "c", "c", "Zeta"}));
        // A missing folder and an empty one both list nothing.
        QCOMPARE(SkinEngine::listSkins(dir_.filePath("missing")), QStringList());
        QDir().mkpath(dir_.filePath("empty"));
        QCOMPARE(SkinEngine::listSkins(dir_.filePath("empty")), QStringList());

        // A user's folder beside the shipped skins: a name of the user's
        // hides the shipped skins of that name, the others are listed too.
        write(dir_.filePath("shipped/alpha/Options.dat"), "");
        write(dir_.filePath("shipped/beta.asz"), "");
        // The user's alpha entries hide the shipped alpha folder, while beta, which only the
        // shipped folder has, is added, giving seven entries.
        QCOMPARE(SkinEngine::listSkins({skins(), dir_.filePath("shipped")}),
                 QStringList({"a", "alpha", "alpha", "beta", "c", "c", "Zeta"}));
    }

    void hueOffsetTurnsTheDrawnColours() {
        SkinEngine engine;
        engine.setActive(true);
        QPushButton button; // no text: its middle is all background
        button.resize(60, 24);
        // With no text, the pixel at 30,12, the middle of the 60x24 button, shows only the button
        // background.
        const auto middle = [&] { return button.grab().toImage().pixelColor(30, 12); };

        const QColor before = middle();
        QCOMPARE(before.name(), engine.colour(QPalette::Button).name());
        engine.setHueOffset(180);
        const QColor after = middle();
        QCOMPARE(after.name(), engine.colour(QPalette::Button).name());
        // Adding 360 before the modulo keeps the turn in 0..359; a hue of 200 before and 20 after
        // gives (20-200+360)%360 = 180. The tolerance of 3 absorbs rounding.
        const int turned = (after.hsvHue() - before.hsvHue() + 360) % 360;
        QVERIFY2(qAbs(turned - 180) <= 3, qPrintable(QString::number(turned)));

        // A window made later is skinned too; grey has no hue to turn.
        QWidget later;
        QCOMPARE(later.palette().color(QPalette::Window), engine.colour(QPalette::Window));
        QCOMPARE(engine.colour(QPalette::Shadow), builtIn(QPalette::Shadow));

        // A negative offset is stored wrapped, so -20 reads back as 340.
        engine.setHueOffset(-20);
        QCOMPARE(engine.HueOffset(), 340);
    }

    void unknownOrUnsafeNamesDrawTheBuiltInSkin() {
        write(skin("Red.asz"), "[Colors]\nWindow=#aa0000\n");
        write(dir_.filePath("outside/Options.dat"), "[Colors]\nWindow=#00aa00\n");
        SkinEngine engine;
        engine.setSkinDirectory(skins());
        engine.setSkinName("Red");
        QCOMPARE(engine.colour(QPalette::Window), QColor("#aa0000"));
        // The names tried are a missing skin, one outside the skins folder, one given with its
        // extension, an empty name and the parent folder; each draws the built-in colour.
        for (const char* name : {"Nothing", "../outside", "Red.asz", "", ".."}) {
            engine.setSkinName(name);
            QCOMPARE(engine.colour(QPalette::Window), builtIn(QPalette::Window));
            QCOMPARE(engine.SkinName(), QString::fromLatin1(name)); // kept for the settings
        }
    }

    void switchingOffRestoresTheApplication() {
        qApp->setStyleSheet("QLabel { margin: 1px; }");
        const QPalette original = QApplication::palette();
        {
            SkinEngine engine;
            engine.setActive(true);
            QVERIFY(QApplication::palette().color(QPalette::Window) !=
                    original.color(QPalette::Window));
            // The application's own sheet stays at the start while the engine is on.
            QVERIFY(qApp->styleSheet().startsWith("QLabel { margin: 1px; }"));
            engine.setActive(false);
            QCOMPARE(qApp->styleSheet(), QString("QLabel { margin: 1px; }"));
            QCOMPARE(QApplication::palette(), original);
            // The engine is switched on again so that its destructor has to restore the
            // application itself.
            engine.setActive(true);
        } // and so does an engine that goes away while on
        QCOMPARE(qApp->styleSheet(), QString("QLabel { margin: 1px; }"));
        QCOMPARE(QApplication::palette(), original);
        qApp->setStyleSheet({});
    }

    // The skin's drawing is a style of its own; a style sheet is set only
    // for a skin that brings one, and only as that skin's sheet.
    void aSheetOnlyForASkinThatBringsOne() {
        write(skin("Sheeted.asz"), "[Sheet]\nQLabel { margin: 2px; }\n");
        // The name of the style in use before the engine starts is what both switching off and
        // destruction must bring back.
        const QString original = QApplication::style()->name();
        {
            SkinEngine engine;
            engine.setSkinDirectory(skins());
            engine.setActive(true);
            QVERIFY(qobject_cast<qv::SkinStyle*>(QApplication::style()));
            QVERIFY(qApp->styleSheet().isEmpty());
            engine.setSkinName("Sheeted");
            QCOMPARE(qApp->styleSheet().trimmed(), QString("QLabel { margin: 2px; }"));
            // Extended borders are turned off before the switch to the built-in skin; the
            // resulting SkinStyle reports no extended borders but still glows, since glowing was
            // left allowed.
            engine.setExtendedBorders(false);
            engine.setSkinName(SkinEngine::kBuiltInSkin);
            QVERIFY(qApp->styleSheet().isEmpty());
            const auto* style = qobject_cast<qv::SkinStyle*>(QApplication::style());
            QVERIFY(style && !style->extendedBorders() && style->glowing());
            engine.setActive(false);
            QCOMPARE(QApplication::style()->name(), original);
            engine.setActive(true);
        } // an engine that goes away leaves the style as it found it
        QCOMPARE(QApplication::style()->name(), original);
    }

    // A window that has not been shown yet takes up a new palette too.
    void windowsNotShownYetFollowThePalette() {
        // Neither widget is ever shown, yet after the hue change both carry the engine's colours.
        QWidget hidden;
        QPushButton child(&hidden);
        SkinEngine engine;
        engine.setActive(true);
        engine.setHueOffset(150);
        QCOMPARE(hidden.palette().color(QPalette::Window), engine.colour(QPalette::Window));
        QCOMPARE(child.palette().color(QPalette::Button), engine.colour(QPalette::Button));
    }

    void restylesOnlyOnRealChangesAndOnceWhenHeld() {
        SkinEngine engine;
        PaletteChanges changes;
        {
            // While the Hold exists, the five setters below cause no restyle; releasing it
            // restyles once.
            const SkinEngine::Hold hold(engine);
            engine.setActive(true);
            engine.setSkinName("Nothing");
            engine.setExtendedBorders(false);
            engine.setAllowGlowing(false);
            engine.setHueOffset(90);
        }
        QCOMPARE(changes.count, 1);
        // Setting the same hue again, or switching to the built-in skin from a missing one that
        // already looks the same, announces no palette change.
        engine.setHueOffset(90);
        engine.setSkinName(SkinEngine::kBuiltInSkin); // the same look as "Nothing"
        QCOMPARE(changes.count, 1);
        engine.setHueOffset(91);
        QCOMPARE(changes.count, 2);
    }

    void malformedSkinsFallBackWithoutHarm() {
        // Of the colour lines, only Text with a six-digit hex value is used; Window given as a
        // name, Base with five digits and Button with non-hex digits all fall back to the built-in
        // colours.
        write(skin("Bad.asz"), "\xff\xfe garbage\n[Colors\n=#123456\nWindow=blue\nBase=#12345\n"
                               "Button=#zzzzzz\nText=#102030\nNoRole=#ffffff\n"
                               "[Sheet]\nQLabel { color: #ff0000; \n");
        // The 26 bytes are the 24 readable ones followed by a NUL and 0x01, and the whole file is
        // rejected, its valid Window line included.
        write(skin("Binary.asz"), QByteArray("[Colors]\nWindow=#aa0000\n\0\x01", 26));
        // 2<<20 adds two mebibytes of filler; a file this large is likewise not read.
        write(skin("Huge.asz"), "[Colors]\nWindow=#aa0000\n" + QByteArray(2 << 20, 'x'));
        write(skin("Turned.asz"), "[Sheet]\nQLabel#abc { color: #ff0000; }\n");
        SkinEngine engine;
        engine.setSkinDirectory(skins());
        engine.setActive(true);

        // The expected warning must be emitted exactly as written when the Bad skin is set.
        QTest::ignoreMessage(QtWarningMsg,
                             "Skin \"Bad\": a style sheet with unbalanced braces is left out");
        engine.setSkinName("Bad");
        QCOMPARE(engine.colour(QPalette::Text), QColor("#102030"));
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            QCOMPARE(engine.colour(role), builtIn(role));
        QVERIFY(!qApp->styleSheet().contains("#ff0000")); // unbalanced: left out
        for (const char* name : {"Binary", "Huge"}) {
            QTest::ignoreMessage(QtWarningMsg, QByteArray("Skin \"") + name +
                                                   "\" could not be read; using the built-in skin");
            engine.setSkinName(name);
            QCOMPARE(engine.colour(QPalette::Window), builtIn(QPalette::Window));
        }

        // Colours in a skin's sheet turn with the hue; an object name does not.
        engine.setSkinName("Turned");
        // A turn of 120 takes the sheet's red #ff0000 to green #00ff00, while the abc in the
        // selector stays as written.
        engine.setHueOffset(120);
        QVERIFY2(qApp->styleSheet().contains("QLabel#abc { color: #00ff00; }"),
                 qPrintable(qApp->styleSheet()));
    }
};

// QTEST_MAIN builds the QApplication that the engine restyles and runs every slot in order.
QTEST_MAIN(TestSkins)
#include "test_skins.moc"
