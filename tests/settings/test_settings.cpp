// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "inifile.h"
#include "shortcut.h"
#include "x11keys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <xkbcommon/xkbcommon.h>

using namespace qv;
namespace sc = qv::shortcut;

// Each private slot is a test that QtTest runs in turn, calling init before each one. Every test
// works on its own settings.ini in a fresh temporary directory, so no test sees another's file.
// The private helpers read and write that file's raw bytes, bypassing IniFile, so that tests can
// check the exact layout IniFile produces.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // emplace destroys the previous QTemporaryDir, which deletes that directory and its files,
        // so each test starts with no settings.ini unless it writes one itself.
        dir_.emplace();
        QVERIFY(dir_->isValid());
        // The file is only named here and not created, so a test that never calls setContents
        // exercises IniFile on a missing file.
        path_ = dir_->filePath(QStringLiteral("settings.ini"));
    }

    // --- INI file layout ---

    void firstApplyCreatesSectionsInWriteOrder() {
        // Writes to a missing file create it. Sections appear in the order they are first written,
        // keys follow write order within their section, and every line ends in CRLF. 49232 is
        // 0x4000 | 0x8000 | 0x50, which the writer spells as "Ctrl+Alt+P".
        IniFile ini(path_);
        ini.writeString("Hotkeys", "Play", sc::toText(49232));
        ini.writeBool("Hotkeys", "Play_enabled", true);
        ini.writeBool("Skin", "Enabled", false);
        ini.writeString("Skin", "Name", "WMP 2008");
        ini.writeInteger("Skin", "HUE", -20);
        ini.writeBool("General", "Ceckforupdates", true);
        QCOMPARE(contents(), QByteArray("[Hotkeys]\r\nPlay=Ctrl+Alt+P\r\nPlay_enabled=1\r\n"
                                        "[Skin]\r\nEnabled=0\r\nName=WMP 2008\r\nHUE=-20\r\n"
                                        "[General]\r\nCeckforupdates=1\r\n"));
        QCOMPARE(ini.readString("Hotkeys", "Play", {}), QString("Ctrl+Alt+P"));
        QCOMPARE(ini.readInteger("Skin", "HUE", 0), -20);
        QCOMPARE(ini.readBool("Skin", "Enabled", true), false);
    }

    void newKeyGoesAfterLastKeyOfItsSection() {
        // Bare LF lines, comments, junk and a last line without a line end.
        setContents("; my settings\n[skin]\nName=X\n\n; hue below\n[General]\r\njunk line\n"
                    "Reportstarts=0");
        // "Skin" matches the existing "[skin]" header regardless of case. The new key goes
        // straight after that section's last key line, ahead of the blank line and the comment. A
        // last line without a line end gets CRLF before the next key, and a section not yet
        // present is appended at the end.
        IniFile ini(path_);
        ini.writeInteger("Skin", "HUE", 12);
        ini.writeBool("General", "MinimizeToTray", true);
        ini.writeString("Favorites", "Loginname", "alice");
        QCOMPARE(contents(), QByteArray("; my settings\n[skin]\nName=X\nHUE=12\r\n\n; hue below\n"
                                        "[General]\r\njunk line\nReportstarts=0\r\n"
                                        "MinimizeToTray=1\r\n[Favorites]\r\nLoginname=alice\r\n"));
        // Both section and key names are looked up without regard to case.
        QCOMPARE(ini.readString("skin", "hue", {}), QString("12"));
    }

    void newKeyInSectionWithoutKeys() {
        setContents("[Skin]\r\n[General]\r\nA=1\r\n");
        // A section that has a header but no keys takes its new key directly under the header,
        // ahead of the next section.
        IniFile(path_).writeBool("Skin", "Glowing", false);
        QCOMPARE(contents(), QByteArray("[Skin]\r\nGlowing=0\r\n[General]\r\nA=1\r\n"));
    }

    void updateKeepsSpellingAndOtherLines() {
        // An update rewrites only the value: the key's spelling and the blanks before '=' are
        // kept, while the old value and its trailing blanks go. Undecodable bytes on other lines
        // are copied through unchanged, and "name" under [Hotkeys] stays as it was because its
        // section differs.
        setContents("[SKIN]\r\n  name = Old  \r\n\xff\xfe junk\r\n[Hotkeys]\r\nname=Other\r\n");
        IniFile ini(path_);
        ini.writeString("Skin", "Name", "New");
        QCOMPARE(
            contents(),
            QByteArray("[SKIN]\r\n  name =New\r\n\xff\xfe junk\r\n[Hotkeys]\r\nname=Other\r\n"));
        QCOMPARE(ini.readString("skin", "NAME", {}), QString("New"));
        QCOMPARE(ini.readString("Hotkeys", "Name", {}), QString("Other"));
    }

    void duplicatesFirstWins() {
        // "[a]" also matches "A", but only the first matching section and the first matching key
        // in it are used, for reads and for writes alike.
        setContents("[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nz=4\r\n");
        IniFile ini(path_);
        QCOMPARE(ini.readInteger("A", "k", 0), 1);
        QCOMPARE(ini.readInteger("A", "z", 0), 0); // only the first section counts
        ini.writeInteger("a", "K", 5);
        QCOMPARE(contents(), QByteArray("[A]\r\nk=5\r\nK=2\r\n[a]\r\nk=3\r\nz=4\r\n"));
    }

    void lineBreaksInValueAreFlattened() {
        IniFile ini(path_);
        // Each CR, LF or CRLF in a value becomes one space, so "a\r\nb\nc" is stored as "a b c"
        // and cannot open a new line in the file.
        ini.writeString("Favorites", "Loginname", "a\r\nb\nc");
        ini.writeBool("Favorites", "Autologin", true);
        QCOMPARE(contents(), QByteArray("[Favorites]\r\nLoginname=a b c\r\nAutologin=1\r\n"));
    }

    void utf8RoundTrip() {
        IniFile ini(path_);
        // A four-byte UTF-8 character must survive the write and the read unchanged.
        ini.writeString("Skin", "Name", QString::fromUtf8("Zürich \xF0\x9F\x8E\xB5"));
        QCOMPARE(ini.readString("Skin", "Name", {}), QString::fromUtf8("Zürich \xF0\x9F\x8E\xB5"));
    }

    // --- INI readers ---

    void readInteger_data() {
        // -7 is the default passed to readInteger, so an expected -7 means the value was rejected.
        // Surrounding blanks and one pair of quotes are stripped, and 0x or 0X selects hex. A plus
        // sign, a signed hex value, trailing text or a result outside int all fall back to the
        // default. Hex stops at 0x7fffffff, even though 0x80000000 fits in 32 bits.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("360") << 360;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("blanks") << QByteArray(" \t42\t ") << 42;
        QTest::newRow("hex") << QByteArray("0x1F") << 31;
        QTest::newRow("hex upper") << QByteArray("0XfF") << 255;
        QTest::newRow("0x alone") << QByteArray("0x") << -7;
        QTest::newRow("bad hex") << QByteArray("0xZZ") << -7;
        QTest::newRow("yes") << QByteArray("yes") << -7;
        QTest::newRow("trailing junk") << QByteArray("12abc") << -7;
        QTest::newRow("plus") << QByteArray("+3") << -7;
        QTest::newRow("lone minus") << QByteArray("-") << -7;
        QTest::newRow("overflow") << QByteArray("2147483648") << -7;
        QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("int min") << QByteArray("-2147483648") << int(0x80000000);
        QTest::newRow("hex int max") << QByteArray("0x7fffffff") << 2147483647;
        QTest::newRow("hex overflow") << QByteArray("0x80000000") << -7;
        QTest::newRow("signed hex") << QByteArray("-0x10") << -7;
        QTest::newRow("empty") << QByteArray("") << -7;
        QTest::newRow("quoted") << QByteArray("\"8\"") << 8;
    }
    void readInteger() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        // Each row's bytes become the value of "Key" in a one-key [General] section.
        setContents("[General]\r\nKey=" + value + "\r\n");
        QCOMPARE(IniFile(path_).readInteger("General", "Key", -7), expected);
    }

    // readBool accepts whatever readInteger accepts. "yes" is not an integer, so the caller's
    // default comes back whether it is true or false. "0" reads as false, and 0x10 is 16, which is
    // non-zero and so reads as true.
    void readBoolUsesReadersDefault() {
        setContents("[Skin]\r\nEnabled=yes\r\nGlowing=0\r\nHUE_enabled=0x10\r\n");
        IniFile ini(path_);
        QCOMPARE(ini.readBool("Skin", "Enabled", true), true);
        QCOMPARE(ini.readBool("Skin", "Enabled", false), false);
        QCOMPARE(ini.readBool("Skin", "Glowing", true), false);
        QCOMPARE(ini.readBool("Skin", "HUE_enabled", false), true);
    }

    void readStringEdges() {
        // The 3000-character value tests a length limit: the read below returns only its first
        // 2047 characters.
        setContents(QByteArray("[Favorites]\r\nLoginname=\r\nQuoted=\" a \"\r\nLong=") +
                    QByteArray(3000, 'x') + "\r\n");
        IniFile ini(path_);
        // An empty value is a present value: it yields an empty string that is not null, never the
        // default. readInteger still rejects it and returns 9.
        QCOMPARE(ini.readString("Favorites", "Loginname", "dflt"), QString(""));
        QVERIFY(!ini.readString("Favorites", "Loginname", "dflt").isNull());
        QCOMPARE(ini.readInteger("Favorites", "Loginname", 9), 9);
        QCOMPARE(ini.readString("Favorites", "Quoted", {}), QString(" a "));
        QCOMPARE(ini.readString("Favorites", "Long", {}), QString(2047, 'x'));
        QCOMPARE(ini.readString("Favorites", "Missing", "dflt"), QString("dflt"));
        QCOMPARE(ini.readString("Nowhere", "Loginname", "dflt"), QString("dflt"));
    }

    void missingFileGivesDefaults() {
        // With no file, every reader returns its default, and erase must not raise an error.
        IniFile ini(path_);
        QCOMPARE(ini.readBool("Skin", "Enabled", true), true);
        QCOMPARE(ini.readInteger("Skin", "HUE", 3), 3);
        QCOMPARE(ini.readString("Skin", "Name", "WMP 2008"), QString("WMP 2008"));
        ini.erase(); // a missing file is fine
        QVERIFY(!QFile::exists(path_));
    }

    void eraseDeletesFile() {
        IniFile ini(path_);
        // After erase, the read returns the default, so no earlier write is remembered once the
        // file is gone.
        ini.writeBool("Skin", "Enabled", false);
        ini.erase();
        QVERIFY(!QFile::exists(path_));
        QCOMPARE(ini.readBool("Skin", "Enabled", true), true);
    }

    void invalidUtf8DoesNotCrash() {
        // A byte-order mark, an undecodable value and a key line with undecodable bytes must not
        // break parsing. The new key is appended after that last key line, which itself stays byte
        // for byte.
        setContents("\xEF\xBB\xBF[Skin]\r\nName=\xC3\x28\xFF\r\n\xF0\x28\x8C=1\r\n");
        IniFile ini(path_);
        QCOMPARE(ini.readString("Skin", "Name", {}).size(), 3);
        ini.writeString("Skin", "Glowing", "1");
        QVERIFY(contents().endsWith("\xF0\x28\x8C=1\r\nGlowing=1\r\n"));
    }

    // --- a file past the read bound ---

    // Only whole lines within the bound are read: a key past it, or on a
    // line the bound cuts, counts as missing and says so in the log. The
    // first write keeps the file whole beside it and writes the settings
    // alone; with that name taken, the rest stays after the settings.
    void fileBeyondTheReadBound() {
        // Junk lines containing ';', '=' and '[' are added until they reach at least
        // kMaxReadBytes. This keeps Name within the read bound and pushes [General] with Far
        // beyond it.
        QByteArray garbage;
        while (garbage.size() < IniFile::kMaxReadBytes)
            garbage += "junk line ;=[\r\n";
        const QByteArray original = "[Skin]\r\nName=Near\r\n" + garbage + "[General]\r\nFar=1\r\n";
        setContents(original);
        IniFile ini(path_);
        QCOMPARE(ini.readString("Skin", "Name", {}), "Near");
        // Turning on debug output for qv.settings makes the "not within the first" message appear.
        // ignoreMessage then fails the test if that message is never logged, and the scope guard
        // clears the rules again on any exit.
        QLoggingCategory::setFilterRules(QStringLiteral("qv.settings.debug=true"));
        const auto quiet = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("General.*Far.*not within the first"));
        QCOMPARE(ini.readInteger("General", "Far", 7), 7);

        // The name is taken: nothing is lost, and what is written reads back.
        setContents("taken");
        // With a file already at the .bak path, the writer cannot keep the original aside. The
        // unread tail therefore stays after the settings, and the file grows by exactly 28 bytes:
        // "[General]\r\n" (11) + "Near=3\r\n" (8) + "Added=a\r\n" (9). [General] is written anew
        // because the existing one lies beyond the bound.
        QFile::rename(path_, path_ + ".bak");
        setContents(original);
        ini.writeInteger("General", "Near", 3);
        ini.writeString("Skin", "Added", "a");
        QCOMPARE(ini.readInteger("General", "Near", 7), 3);
        QCOMPARE(ini.readString("Skin", "Added", {}), "a");
        QCOMPARE(ini.readString("Skin", "Name", {}), "Near");
        QVERIFY(contents().endsWith(garbage.right(1000) + "[General]\r\nFar=1\r\n"));
        QCOMPARE(contents().size(), original.size() + 28);

        // Kept aside once; later writes copy only the settings.
        QFile::remove(path_ + ".bak");
        // With .bak free, the first write keeps the whole original there and rewrites settings.ini
        // with only the readable part plus the new key. Far=1 then survives only in the backup.
        setContents(original);
        ini.writeInteger("General", "Near", 4);
        QCOMPARE(contents(path_ + ".bak"), original);
        QVERIFY(contents().size() <= IniFile::kMaxReadBytes + 20);
        QVERIFY(!contents().contains("Far=1"));
        QCOMPARE(ini.readInteger("General", "Near", 7), 4);
        QCOMPARE(ini.readString("Skin", "Name", {}), "Near");

        // A value too long to be read is replaced where it stands, not
        // added anew by every write.
        const QString tooLong(IniFile::kMaxReadBytes, QLatin1Char('v'));
        // A value of kMaxReadBytes characters cannot be read back. Its size staying fixed on a
        // fourth write shows the writer finds and replaces that line rather than appending another
        // copy.
        for (int i = 0; i < 3; ++i)
            ini.writeString("General", "Long", tooLong);
        const qsizetype size = contents().size();
        ini.writeString("General", "Long", tooLong);
        QCOMPARE(contents().size(), size);
        QCOMPARE(ini.readString("General", "Long", "missing"), "missing");
    }

    // --- write failures ---

    void writeFailureReportsAbsolutePath_data() {
        // These are two ways for the write to fail: the parent directory does not exist, or the
        // path names a directory.
        QTest::addColumn<QString>("path");
        QTest::newRow("missing directory") << QStringLiteral("nodir/settings.ini");
        QTest::newRow("path is a directory") << QStringLiteral("adir");
    }
    void writeFailureReportsAbsolutePath() {
        QFETCH(QString, path);
        // adir is created for both rows, so the listing below is the same in each case.
        QVERIFY(QDir(dir_->path()).mkdir("adir"));
        // IniFile receives a relative path, but the error text must give the absolute one.
        const QString relative = QDir::current().relativeFilePath(dir_->filePath(path));
        IniFile ini(relative);
        try {
            ini.writeBool("Skin", "Enabled", true);
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.text(), "Unable to write to " + dir_->filePath(path));
        }
        // After the failure, no value is readable and no partial or temporary file is left beside
        // adir.
        QCOMPARE(ini.readBool("Skin", "Enabled", false), false);
        // Nothing left behind: the directory holds only what it held before.
        QCOMPARE(
            QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"adir"});
        QVERIFY(QFileInfo(dir_->filePath("adir")).isDir());
    }

    void readOnlyDirectoryKeepsOldFile() {
        const QByteArray old = "[Skin]\r\nName=Old\r\n";
        setContents(old);
        // The directory loses write permission while settings.ini itself stays writable. The write
        // still has to throw and leave the old bytes, which shows that it needs to create a new
        // entry in the directory rather than overwrite the file in place.
        QVERIFY(
            QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Write permission is restored on any exit, so that QTemporaryDir can delete the
        // directory.
        const auto restore = qScopeGuard([this] {
            QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
        });
        // The root user can write here despite the permission bits, so the test cannot show
        // anything and is skipped.
        if (QFile probe(dir_->filePath("probe")); probe.open(QIODevice::WriteOnly))
            QSKIP("running as root: directory permissions don't stop writing");
        IniFile ini(path_);
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Skin", "Name", "New"));
        QCOMPARE(contents(), old);
    }

    // --- shortcut text ---

    void shortcutTableRoundTrips() {
        sc::Value previous = 0;
        for (const sc::Key& key : sc::keys()) {
            // Table codes must strictly increase, and each one must have an X11 keysym.
            QVERIFY(key.code > previous);
            previous = key.code;
            QVERIFY(sc::keysym(key.code) != 0);
            // Keypad digits 0x60 to 0x69 are written as the plain digit, for example 0x4065 gives
            // "Ctrl+5". Reading that text back yields the plain digit code 0x30 lower, which here
            // is 0x4035.
            const bool keypadDigit = key.code >= 0x60 && key.code <= 0x69;
            for (int bits = 0; bits < 8; ++bits) { // every set of Shift, Ctrl, Alt
                // Shifting bits 0 to 7 left by 13 covers every combination of 0x2000, 0x4000 and
                // 0x8000, which toText writes as Shift, Ctrl and Alt.
                const auto m = static_cast<sc::Value>(bits << 13);
                const sc::Value value = key.code | m;
                const QString text = sc::toText(value);
                QVERIFY2(!text.isEmpty(), key.name);
                const sc::Value back = keypadDigit ? value - 0x30 : value;
                QCOMPARE(sc::fromText(text), back);
                QCOMPARE(sc::fromText(text.toLower()), back);
                // The QKeyCombination round trip must be exact, so keypad digits keep their keypad
                // code on this route.
                QCOMPARE(sc::fromKeyCombination(sc::toKeyCombination(value)), value);
            }
        }
    }

    void shortcutText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("play default") << "Ctrl+Alt+P" << 49232;
        // Modifiers can come in any order and any case, and "^" is read as Ctrl, so this gives the
        // same 0xC050 as "Ctrl+Alt+P".
        QTest::newRow("any order and case") << "alt+^p" << 0xC050;
        QTest::newRow("all three") << "Alt+Shift+ctrl+F12" << 0xE07B;
        QTest::newRow("keypad digit") << "Ctrl+5" << 0x4035;
        QTest::newRow("named key") << "Shift+PgDn" << 0x2022;
        QTest::newRow("punctuation") << "Ctrl+\\" << 0x40DC;
        // Every text that does not name a key, including text with a blank before the name, parses
        // to 0.
        QTest::newRow("caret alone") << "^" << 0;
        QTest::newRow("ctrl alone") << "Ctrl+" << 0;
        QTest::newRow("unknown name") << "Ctrl+Hyper" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blank before name") << "Ctrl+ P" << 0;
    }
    void shortcutText() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(sc::fromText(text)), value);
    }

    void shortcutWriter() {
        QCOMPARE(sc::toText(49232), QString("Ctrl+Alt+P"));
        QCOMPARE(sc::toText(0x2000 | 0x4000 | 0x8000 | 0x70), QString("Shift+Ctrl+Alt+F1"));
        QCOMPARE(sc::toText(0x4065), QString("Ctrl+5")); // keypad digit as the plain digit
        // toText returns an empty string for 0, for modifiers without a key, and for a key the
        // table has no name for.
        QCOMPARE(sc::toText(0), QString());
        QCOMPARE(sc::toText(0xC000), QString());        // modifiers without a key
        QCOMPARE(sc::toText(0x4000 | 0x07), QString()); // a key without a name
        QCOMPARE(sc::toText(0x6B), QString("Num +"));
    }

    void keyCombinations() {
        using QKC = QKeyCombination;
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P)),
                 sc::Value(49232));
        // With the keypad modifier, Key_7 maps to the keypad code 0x67 rather than the plain
        // digit.
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::KeypadModifier, Qt::Key_7)), sc::Value(0x67));
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::KeypadModifier, Qt::Key_Home)), sc::Value(0x24));
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::KeypadModifier, Qt::Key_Enter)), sc::Value(0x0D));
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::ShiftModifier, Qt::Key_Exclam)), sc::Value(0x2031));
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::ShiftModifier, Qt::Key_Backtab)),
                 sc::Value(0x2009));
        // "!" counts only when combined with Shift. Caps Lock has no code, so any combination with
        // it gives 0.
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::NoModifier, Qt::Key_Exclam)), sc::Value(0));
        QCOMPARE(sc::fromKeyCombination(QKC(Qt::ControlModifier, Qt::Key_CapsLock)), sc::Value(0));
        QCOMPARE(sc::toKeyCombination(0), QKC());
        QCOMPARE(sc::toKeyCombination(0x6A), QKC(Qt::KeypadModifier, Qt::Key_Asterisk));
    }

    void x11Values() {
        // keysym ignores the modifier bits, so 0xC065 still gives the keysym for keypad 5.
        QCOMPARE(sc::keysym(0x50), 0x70u);     // XK_p
        QCOMPARE(sc::keysym(0xC065), 0xffb5u); // XK_KP_5
        QCOMPARE(sc::keysym(0x70), 0xffbeu);   // XK_F1
        QCOMPARE(sc::keysym(0x07), 0u);
        // These are the standard X11 masks: Shift is 1, Control is 4 and Mod1 (Alt) is 8, so
        // Ctrl+Alt gives 12.
        QCOMPARE(sc::x11Modifiers(49232), std::uint16_t(4 | 8));
        QCOMPARE(sc::x11Modifiers(0x2050), std::uint16_t(1));
    }

    // The desktop portal's trigger text names keys as XKB does: every name
    // must read back as the key's own keysym.
    void desktopTriggers() {
        for (const sc::Key& key : sc::keys()) {
            // Every trigger must be a name that xkbcommon resolves to the same keysym that
            // keysym() returns.
            const QString trigger = sc::xdgTrigger(key.code);
            QVERIFY2(!trigger.isEmpty(), key.name);
            QCOMPARE(xkb_keysym_from_name(trigger.toLatin1().constData(), XKB_KEYSYM_NO_FLAGS),
                     xkb_keysym_t(sc::keysym(key.code)));
        }
        // Triggers list modifiers in upper case as CTRL+ALT+SHIFT, whatever order their bits come
        // in, followed by the XKB key name.
        QCOMPARE(sc::xdgTrigger(49230), QString("CTRL+ALT+n"));
        QCOMPARE(sc::xdgTrigger(0x2000 | 0x4000 | 0x8000 | 0x74), QString("CTRL+ALT+SHIFT+F5"));
        QCOMPARE(sc::xdgTrigger(0x6B), QString("KP_Add"));
        QCOMPARE(sc::xdgTrigger(0x4065), QString("CTRL+KP_5"));
        QCOMPARE(sc::xdgTrigger(0x4021), QString("CTRL+Page_Up"));
        QCOMPARE(sc::xdgTrigger(0x4031), QString("CTRL+1"));
        QCOMPARE(sc::xdgTrigger(0), QString());
        QCOMPARE(sc::xdgTrigger(0xC000), QString());
        QCOMPARE(sc::xdgTrigger(0x4000 | 0x07), QString());
    }

private:
    QByteArray contents(const QString& path = {}) const {
        QFile f(path.isEmpty() ? path_ : path);
        // "<missing>" makes a comparison against expected bytes fail visibly instead of matching
        // an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void setContents(const QByteArray& bytes, const QString& path = {}) {
        QFile f(path.isEmpty() ? path_ : path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // This is an optional so that init can replace it for each test, deleting the previous
    // directory.
    std::optional<QTemporaryDir> dir_;
    QString path_;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
