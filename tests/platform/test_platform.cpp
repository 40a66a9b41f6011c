// SPDX-License-Identifier: GPL-3.0-or-later
#include "boundary.h"
#include "logging.h"
#include "messagerecorder.h"
#include "paths.h"
#include "servers.h"
#include "shell.h"
#include "testfiles.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

// Exercises the platform layer through QtTest private slots, which QTEST_MAIN runs one after
// another in the order they are declared. The slots cover text files that keep raw bytes in a
// QString holder, with atomic and link-aware writes, and CRLF line splitting. They also cover
// UTF-8 and character-reference decoding for display, injectable directories, address checks and
// the opener hook in shell, and logging categories. The rest test the servers.ini reader and
// writer and the message boundary, recorder and nest guard. Files go in a QTemporaryDir per test,
// removed at scope end. Tests that swap process-wide hooks or settings put the previous value back
// before returning.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void holderTextKeepsEveryByteUpToTheFirstZero() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.txt"));
        QByteArray all;
        for (int b = 1; b < 256; ++b)
            all.append(char(b));
        // The explicit length 5 is needed: built from a C string alone, the array would stop at
        // the leading zero and be empty, so nothing would follow byte 255.
        writeAll(path, all + QByteArray("\0tail", 5));

        const QString holder = text::loadFile(path);
        // One holder character per byte and nothing past the zero: bytes 1 to 255 give exactly 255
        // characters.
        QCOMPARE(holder.size(), 255);
        QCOMPARE(text::toBytes(holder), all);

        // Written back, the holder gives the same bytes (without what followed the zero).
        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        // The copy is written from the holder, so a byte-exact match shows saveFile maps each
        // character back to the single byte it came from.
        text::saveFile(copy, holder, text::Links::Follow);
        QCOMPARE(readAll(copy), all);
    }

    void fileErrorsNameTheAbsolutePath() {
        QTemporaryDir dir;
        // The directory "nope" is never created, so both opening for reading and creating for
        // writing fail on this path.
        const QString missing = dir.filePath(QStringLiteral("nope/x.txt"));
        try {
            text::loadFile(missing);
            // Reached only if loadFile returns instead of throwing, so a silent empty result fails
            // the test.
            QFAIL("no error");
        } catch (const Error& e) {
            // The message must begin with the path exactly as passed, quoted, then a full stop and
            // a space; whatever reason follows is not checked.
            QVERIFY2(e.text().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)),
                     qPrintable(e.text()));
        }
        try {
            text::saveFile(missing, QStringLiteral("x"), text::Links::Follow);
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY(
                e.text().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(missing)));
        }
    }

    void failedSaveLeavesTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.qvl"));
        writeAll(path, "old\r\n");
        // Writing over a directory fails at commit; the file beside it must survive untouched.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.qvl")));
        // The target is an existing directory, so saveFile must throw Error rather than return
        // quietly.
        QVERIFY_THROWS_EXCEPTION(Error, text::saveFile(dir.filePath(QStringLiteral("sub.qvl")), "x",
                                                       text::Links::Follow));
        // The earlier failure must not have touched a neighbouring file, byte for byte including
        // its CRLF.
        QCOMPARE(readAll(path), QByteArray("old\r\n"));
        text::saveFile(path, QStringLiteral("new"), text::Links::Follow);
        // The stored bytes are exactly "new": saveFile adds no line break of its own.
        QCOMPARE(readAll(path), QByteArray("new"));
    }

    // A link where a download goes is replaced by the new file and its target
    // never written; a link to the user's own file is followed.
    void linksReplacedOrFollowed() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("temp")));
        const QString outside = dir.filePath(QStringLiteral("mine.txt"));
        writeAll(outside, "mine");
        // Gives an empty string when the link cannot be made, so the following isSymLink check
        // fails instead of the test running on a plain path.
        const auto linkAt = [&](const QString& relative, const QString& target) {
            const QString path = dir.filePath(relative);
            return QFile::link(target, path) ? path : QString();
        };
        // QFileInfo::isFile follows links, so a link to a file would pass it; the isSymLink test
        // is what proves the path became a real file.
        const auto isRegular = [](const QString& path) {
            const QFileInfo info(path);
            return info.isFile() && !info.isSymLink();
        };

        const QString page = linkAt(QStringLiteral("temp/text.txt"), outside);
        QVERIFY(QFileInfo(page).isSymLink());
        // replaceFile reports failure through an optional error, so std::nullopt means success.
        QCOMPARE(text::replaceFile(page, "page", text::Links::Replace), std::nullopt);
        QCOMPARE(readAll(outside), QByteArray("mine"));
        QVERIFY(isRegular(page));
        QCOMPARE(readAll(page), QByteArray("page"));

        // A dangling link does not make its target either.
        const QString nowhere = dir.filePath(QStringLiteral("nowhere.txt"));
        const QString dangling = linkAt(QStringLiteral("temp/favorites.txt"), nowhere);
        QVERIFY(QFileInfo(dangling).isSymLink());
        // With Links::Replace the link itself becomes the file; writing through it would have
        // created nowhere.txt.
        text::writeBytes(dangling, "favourites", text::Links::Replace);
        QVERIFY(!QFileInfo::exists(nowhere));
        QVERIFY(isRegular(dangling));

        // Written piece by piece: nothing is in place before the commit, and
        // one not committed leaves the link and its target as they were.
        const QString installer = linkAt(QStringLiteral("update.exe"), outside);
        {
            // Destroyed at the closing brace without commit, so its four bytes must never show up
            // anywhere.
            text::NewFile dropped(installer);
            QCOMPARE(dropped.open(), std::nullopt);
            QCOMPARE(dropped.device().write("half"), 4);
        }
        // The abandoned write left the link in place and outside.txt still holds "mine".
        QVERIFY(QFileInfo(installer).isSymLink());
        {
            text::NewFile file(installer);
            QCOMPARE(file.open(), std::nullopt);
            QCOMPARE(file.device().write("inst"), 4);
            QCOMPARE(file.device().write("aller"), 5);
            // Even after both writes the path is still the old link; the new content appears only
            // at commit.
            QVERIFY(QFileInfo(installer).isSymLink());
            QCOMPARE(file.commit(), std::nullopt);
        }
        // The written text is the two pieces joined, and the link target was never opened for
        // writing.
        QCOMPARE(readAll(outside), QByteArray("mine"));
        QVERIFY(isRegular(installer));
        QCOMPARE(readAll(installer), QByteArray("installer"));
        // No new file is left beside any of them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 (QStringList{"mine.txt", "update.exe"}));
        // Both entries in temp are now regular files, so QDir::Files alone lists them.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("temp"))).entryList(QDir::Files),
                 (QStringList{"favorites.txt", "text.txt"}));

        // A playlist linked into a synced folder stays linked there.
        const QString playlist = linkAt(QStringLiteral("Mine.qvl"), outside);
        QVERIFY(QFileInfo(playlist).isSymLink());
        // Links::Follow writes through the link to its target, unlike Links::Replace above.
        text::saveFile(playlist, QStringLiteral("new"), text::Links::Follow);
        QVERIFY(QFileInfo(playlist).isSymLink());
        QCOMPARE(readAll(outside), QByteArray("new"));
    }

    // Only CRLF pairs split lines; a lone CR or LF stays inside the line as an ordinary character.
    void linesAreCrLfLines_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("final break adds no line") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("missing final break") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("bare LF and CR are no breaks") << "a\nb\rc" << QStringList{"a\nb\rc"};
        QTest::newRow("empty lines kept") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
        // A lone break yields one empty line, not zero lines and not two.
        QTest::newRow("only a break") << "\r\n" << QStringList{""};
    }
    void linesAreCrLfLines() {
        QFETCH(QString, holder);
        QFETCH(QStringList, expected);
        QCOMPARE(text::lines(holder), expected);
        // joinLines ends every line with CRLF, so {"a","b"} gives "a\r\nb\r\n". The "missing final
        // break" row would not round-trip and is skipped; "only a break" gives {""} and joins back
        // to "\r\n".
        if (!holder.isEmpty() && holder.endsWith(QStringLiteral("\r\n")))
            QCOMPARE(text::joinLines(expected), holder);
    }

    void displayDecodesUtf8OnlyWhenValid() {
        // fromBytes turns each byte into one holder character; the bytes C3 A9 form valid UTF-8
        // and display shows them as é.
        const QString utf8Holder = text::fromBytes("Caf\xc3\xa9 Nocturne");
        QCOMPARE(text::display(utf8Holder), QStringLiteral("Café Nocturne"));
        // E9 alone is an incomplete UTF-8 sequence, so display keeps each byte as its Latin-1
        // character, which is é as well.
        const QString latin1Holder = text::fromBytes("Caf\xe9");
        QCOMPARE(text::display(latin1Holder), QStringLiteral("Café"));
        // display decodes no character references; that is left to displayTitle.
        QCOMPARE(text::display(QStringLiteral("Rock &amp; Roll")),
                 QStringLiteral("Rock &amp; Roll"));
        // Text typed by the user, once turned into holder form, comes back through display
        // unchanged, including non-Latin-1 letters.
        QCOMPARE(text::display(text::fromUser(QStringLiteral("Żółw"))), QStringLiteral("Żółw"));
    }

    // Named references must end in a semicolon and match case exactly. Numeric ones take decimal
    // or x/X hex with any number of leading zeros. Anything that does not fully match stays as
    // written.
    void titlesDecodeCharacterReferences_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "Caf&eacute; Nocturne"
                               << "Café Nocturne";
        QTest::newRow("markup five") << "&lt;b&gt; &quot;Hi&quot; &amp; &apos;yo&apos;"
                                     << "<b> \"Hi\" & 'yo'";
        QTest::newRow("case matters") << "&Eacute;&eacute;&EACUTE;"
                                      << "Éé&EACUTE;";
        QTest::newRow("latin-1 set") << "&nbsp;&copy;&yuml;"
                                     << "\u00a0©ÿ";
        QTest::newRow("symbol set") << "&alpha;&hearts;&thetasym;"
                                    << "α♥ϑ";
        QTest::newRow("special set") << "&ndash;&mdash;&euro;&OElig;"
                                     << "–—€Œ";
        QTest::newRow("decimal") << "Rock &amp; Roll &#8211; caf&#233;"
                                 << "Rock & Roll – café";
        QTest::newRow("hex") << "&#x2013;&#X2013;&#xe9;&#XE9;"
                             << "––éé";
        QTest::newRow("leading zeros") << "&#0000233;&#x00000e9;"
                                       << "éé";
        QTest::newRow("beyond the basic plane") << "&#x1F3B5;&#127925;"
                                                << "🎵🎵";
        QTest::newRow("last code point")
            << "&#x10FFFF;" << QStringView(QChar::fromUcs4(0x10FFFF)).toString();
        // Numbers 128 to 159 are read as windows-1252: 150 is an en dash, 147 and 148 curly
        // quotes, 128 the euro sign.
        QTest::newRow("windows-1252 numbers") << "&#150;&#147;&#148;&#128;"
                                              << "–“”€";
        // 129 has no windows-1252 character, so it becomes the C1 control U+0081 instead.
        QTest::newRow("code page gaps stay controls") << "&#129;"
                                                      << "\u0081";
        QTest::newRow("side by side") << "&lt;&gt;&lt;"
                                      << "<><";
        // Decoding runs once over the input: "&amp;amp;" yields "&amp;", which is not decoded
        // again into "&".
        QTest::newRow("decoded once") << "&amp;amp; &amp;#8211; &amp;lt;"
                                      << "&amp; &#8211; &lt;";
        QTest::newRow("unterminated") << "&amp &#8211 &#x2013 fish&chips"
                                      << "&amp &#8211 &#x2013 fish&chips";
        QTest::newRow("unknown names") << "&bogus; &ampx; &AMP; &thetasymx;"
                                       << "&bogus; &ampx; &AMP; &thetasymx;";
        QTest::newRow("empty") << "&; &#; &#x; & ;"
                               << "&; &#; &#x; & ;";
        QTest::newRow("malformed digits") << "&#12a; &#xZZ; &#-1; &#+5; &# 5;"
                                          << "&#12a; &#xZZ; &#-1; &#+5; &# 5;";
        // Zero, surrogate halves and numbers above U+10FFFF, including ones too large for any
        // integer, are left as written.
        QTest::newRow("zero") << "&#0; &#x0;"
                              << "&#0; &#x0;";
        QTest::newRow("surrogates") << "&#xD800; &#55296; &#xDFFF;"
                                    << "&#xD800; &#55296; &#xDFFF;";
        QTest::newRow("out of range") << "&#x110000; &#1114112; &#99999999999999999999999;"
                                      << "&#x110000; &#1114112; &#99999999999999999999999;";
        QTest::newRow("at the end") << "a& b&# c&#x d&amp"
                                    << "a& b&# c&#x d&amp";
        // The first & is followed by another &, so it stays; "&amp;" gives &; "&#" followed by &
        // has no digits and stays; "&#38;" gives &. The result is "&&&#&".
        QTest::newRow("ampersand before a reference") << "&&amp;&#&#38;"
                                                      << "&&&#&";
    }
    void titlesDecodeCharacterReferences() {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        // Each row compares the decoded text with the expected display string.
        QCOMPARE(text::decodeReferences(written), shown);
    }

    void titlesDecodeUtf8BeforeTheReferences() {
        // The stored bytes stay as they were; only what is shown changes.
        const QByteArray bytes("Caf\xc3\xa9 &amp; Cr&egrave;me &#8211; &#x263A;");
        // UTF-8 is decoded from the bytes first and references second, so "Caf\xc3\xa9" shows as
        // Café and &#8211; as an en dash.
        const QString holder = text::fromBytes(bytes);
        QCOMPARE(text::displayTitle(holder), QStringLiteral("Café & Crème – ☺"));
        // displayTitle changes only what is shown; the holder still maps back to the same bytes.
        QCOMPARE(text::toBytes(holder), bytes);
        // A Latin-1 page and a reference to the same letter look alike.
        QCOMPARE(text::displayTitle(text::fromBytes("Caf\xe9 / Caf&#233;")),
                 QStringLiteral("Café / Café"));
        // A reference to a UTF-8 lead byte's number is a character, not a byte.
        QCOMPARE(text::displayTitle(text::fromBytes("&#195;&#169;")), QStringLiteral("Ã©"));
        // Names are not titles.
        QCOMPARE(text::display(holder), QStringLiteral("Café &amp; Cr&egrave;me &#8211; &#x263A;"));
    }

    void pathsAreInjectable() {
        // Both directories are overridable for tests; the file helpers join names onto whatever is
        // set.
        paths::setExeDir(QStringLiteral("/tmp/inst"));
        paths::setWorkDir(QStringLiteral("/tmp/work"));
        QCOMPARE(paths::exeFile(QStringLiteral("settings.ini")),
                 QStringLiteral("/tmp/inst/settings.ini"));
        // A leading "./" is dropped when the name is joined onto the work directory.
        QCOMPARE(paths::workFile(QStringLiteral("./temp/text.txt")),
                 QStringLiteral("/tmp/work/temp/text.txt"));
        // Empty values restore the defaults, so later tests see the real directories; the exe
        // directory then reports Qt's application directory.
        paths::setExeDir({});
        paths::setWorkDir({});
        QCOMPARE(paths::exeDir(), QCoreApplication::applicationDirPath());
    }

    // Relative addresses, with or without a leading slash, are joined onto the base. Only http,
    // https and mailto with something after the colon come back valid. Other schemes and empty
    // input give an invalid URL, shown as an empty string.
    void shellHandsOnlyWebAndMailAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("http") << "http://127.0.0.1:8080/listen/0180001/"
                              << "http://127.0.0.1:8080/listen/0180001/";
        QTest::newRow("https") << "https://example.org/a"
                               << "https://example.org/a";
        QTest::newRow("relative") << "/listen/0180027/" << base + "/listen/0180027/";
        QTest::newRow("relative no slash") << "listen/0180027/" << base + "/listen/0180027/";
        QTest::newRow("mailto") << "mailto:contact@halvane.example"
                                << "mailto:contact@halvane.example";
        QTest::newRow("javascript") << "javascript:alert(1)" << QString();
        QTest::newRow("file") << "file:///etc/passwd" << QString();
        // A local-looking path is still taken as relative and becomes a web address under the
        // base.
        QTest::newRow("exec-like") << "/usr/bin/xterm" << base + "/usr/bin/xterm";
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("empty mailto") << "mailto:" << QString();
    }
    void shellHandsOnlyWebAndMailAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const QUrl url = shell::resolve(address, QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(url.isValid() ? url.toString() : QString(), expected);
        // A link cut from a page: in ASCII its holder text is the same.
        const QUrl link = shell::resolveLink(address, QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(link.isValid() ? link.toString() : QString(), expected);
    }

    // A link's bytes are the address's: valid UTF-8 is percent-encoded once,
    // any other byte above 127 as it is.
    void linkBytesAreTheAddress_data() {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray base = "http://127.0.0.1:8080";
        QTest::newRow("UTF-8") << base + "/listen/caf\xC3\xA9" << base + "/listen/caf%C3%A9";
        QTest::newRow("relative UTF-8")
            << QByteArray("/listen/caf\xC3\xA9") << base + "/listen/caf%C3%A9";
        // E9 starts a three-byte UTF-8 sequence but C3 cannot continue it, so each byte is
        // percent-encoded by itself.
        QTest::newRow("not UTF-8") << base + "/listen/caf\xE9\xC3" << base + "/listen/caf%E9%C3";
        // An existing %C3%A9 is kept, not encoded a second time as %25C3%25A9.
        QTest::newRow("encoded already")
            << base + "/listen/caf%C3%A9" << base + "/listen/caf%C3%A9";
        QTest::newRow("javascript")
            << QByteArray("javascript:alert('caf\xC3\xA9')") << QByteArray();
        QTest::newRow("file") << QByteArray("file:///caf\xE9") << QByteArray();
        // A leading dash is taken as a relative path and resolved under the base like any other.
        QTest::newRow("option-like") << QByteArray("-caf\xC3\xA9") << base + "/-caf%C3%A9";
    }
    void linkBytesAreTheAddress() {
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, expected);
        const QUrl url =
            shell::resolveLink(text::fromBytes(link), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(url.isValid() ? url.toEncoded() : QByteArray(), expected);
    }

    void shellOpensThroughTheOpener() {
        QList<QUrl> opened;
        // setOpener returns the hook it replaces, which is put back at the end. Meanwhile every
        // accepted address is recorded instead of opened.
        const auto previous = shell::setOpener([&](const QUrl& u) {
            opened.append(u);
            return true;
        });
        Servers s = Servers::defaults();
        s.portal = QStringLiteral("http://127.0.0.1:9");
        // Relative addresses resolve against the portal of the current servers, here port 9.
        Servers::setCurrent(s);
        QVERIFY(shell::openAddress(QStringLiteral("/listen/0010001/")));
        // A refused address returns false and never reaches the opener.
        QVERIFY(!shell::openAddress(QStringLiteral("javascript:void(0)")));
        QTemporaryDir dir;
        writeAll(dir.filePath(QStringLiteral("update.exe")), "MZ");
        QVERIFY(shell::openFile(dir.filePath(QStringLiteral("update.exe"))));
        // A missing file is refused before the opener is called. With one accepted address and one
        // existing file, opened ends up with exactly two entries.
        QVERIFY(!shell::openFile(dir.filePath(QStringLiteral("missing.exe"))));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].toString(), QStringLiteral("http://127.0.0.1:9/listen/0010001/"));
        QVERIFY(opened[1].isLocalFile());
        shell::setOpener(previous);
    }

    // The categories say nothing unless switched on; switched on, a refused
    // address, a port that is no number and an address that is no URL each
    // leave a line in theirs.
    void silentFailuresLogOnlyWhenSwitchedOn() {
        // All five categories are named under "qv." and have debug output off by default.
        for (const QLoggingCategory& category :
             {std::cref(lcNet()), std::cref(lcPlayer()), std::cref(lcMpris()),
              std::cref(lcUpdate()), std::cref(lcSettings())}) {
            QVERIFY2(QByteArray(category.categoryName()).startsWith("qv."),
                     category.categoryName());
            QVERIFY2(!category.isDebugEnabled(), category.categoryName());
        }
        // Static because the handler must be a captureless lambda to convert to a QtMessageHandler
        // function pointer, so it cannot capture a local list.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& text) {
                lines << QLatin1String(context.category) + QLatin1String(": ") + text;
            });
        // Turns on every "qv." category at every level, so debug messages reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("qv.*=true"));
        // QVERIFY returns from the slot on failure, so the guard resets the filter rules and the
        // previous handler on every exit path.
        const auto restore = qScopeGuard([previous] {
            QLoggingCategory::setFilterRules({});
            qInstallMessageHandler(previous);
        });
        QVERIFY(!shell::openAddress(QStringLiteral("javascript:void(0)")));
        QTemporaryDir dir;
        // "loud" is no port, and a bare IPv6 host without brackets is no valid URL. The
        // FavoritesPage and ContactMail values are valid and log nothing, which makes three lines
        // in all.
        writeAll(dir.filePath(QStringLiteral("servers.ini")),
                 "[Servers]\r\nRadioPort=loud\r\nPortal=http://::1:8080\r\n"
                 "FavoritesPage=http://%1.example/f/\r\nContactMail=a@b\r\n");
        const Servers odd = Servers::load(dir.filePath(QStringLiteral("servers.ini")));
        // The refused port falls back to the default 6870.
        QCOMPARE(odd.radioPort, 6870);
        QCOMPARE(odd.portal, QStringLiteral("http://::1:8080")); // kept as written
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QLatin1String("qv.net: ")) &&
                     lines[0].contains(QLatin1String("javascript:void(0)")),
                 qPrintable(lines[0]));
        // The keys in their file order: the portal before the port.
        QVERIFY2(lines[1].startsWith(QLatin1String("qv.settings: ")) &&
                     lines[1].contains(QLatin1String("Portal=http://::1:8080 is not a valid URL")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QLatin1String("qv.settings: ")) &&
                     lines[2].contains(QLatin1String("loud")),
                 qPrintable(lines[2]));
    }

    void serversFallBackKeyByKey() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("servers.ini"));
        // With no file at all, every key takes its default.
        QCOMPARE(Servers::load(ini).portal, Servers::defaults().portal);
        writeAll(ini, "[Servers]\r\nPortal=http://127.0.0.1:5000/\r\n"
                      "FavoritesPage=http://127.0.0.1:5000/users/%1/favorites/\r\nRadio=http://"
                      "127.0.0.2\r\n");
        const Servers s = Servers::load(ini);
        // The trailing slash of the portal is dropped when it is read.
        QCOMPARE(s.portal, QStringLiteral("http://127.0.0.1:5000"));
        QCOMPARE(s.favoritesAddress(QStringLiteral("alice")),
                 QStringLiteral("http://127.0.0.1:5000/users/alice/favorites/"));
        // radioAddress puts the given port and a final slash after the radio host.
        QCOMPARE(s.radioAddress(6872), QStringLiteral("http://127.0.0.2:6872/"));
        // Keys absent from the file fall back one by one, while the keys present are used.
        QCOMPARE(s.update, Servers::defaults().update);
        QCOMPARE(s.radioPort, 6870);
        QCOMPARE(s.radioDialUpPort, 6872);
        // The radio's ports: whole numbers of a port's range, each on its own.
        for (const auto& [text, port] : {std::pair{"6000", 6000},
                                         {" 65535 ", 65535},
                                         {"1", 1},
                                         {"0", 6870},
                                         {"65536", 6870},
                                         {"-6870", 6870},
                                         {"68x0", 6870},
                                         {"6870.5", 6870},
                                         {"", 6870}}) {
            // A file of its own each time: QSettings would take a file of
            // the same size and time for the one it read before.
            const QString own = dir.filePath(QStringLiteral("port-%1.ini").arg(port) + text);
            // The file name joins the expected port and the text, so each row gets a different
            // file.
            writeAll(own,
                     QByteArray("[Servers]\r\nRadioPort=") + text + "\r\nRadioDialUpPort=7001\r\n");
            const Servers ports = Servers::load(own);
            // text is a C string, usable directly as the failure message.
            QVERIFY2(ports.radioPort == port, text);
            QCOMPARE(ports.radioDialUpPort, 7001);
        }
        // A comma typed into an address by hand is part of it.
        writeAll(ini, "[Servers]\r\nPortal=http://127.0.0.1:5000/a,b\r\n");
        // QSettings reads an unquoted comma as a list separator; the loader must keep the whole
        // address as one string.
        QCOMPARE(Servers::load(ini).portal, QStringLiteral("http://127.0.0.1:5000/a,b"));
        // The default favorites page has a placeholder for the user name, followed by the
        // favorites path.
        QVERIFY(
            Servers::defaults().favoritesAddress("bob").endsWith(".quorvell.example/favorites/"));
    }

    void serversIniTextReadsBackAsWritten() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("servers.ini"));

        // The shipped file: plain lines a user can edit, every key present.
        const QByteArray shipped = Servers::defaults().toIni();
        // The shipped text starts with the section header and the portal on the next line.
        QVERIFY(shipped.startsWith("[Servers]\r\nPortal=" + Servers::defaults().portal.toUtf8() +
                                   "\r\n"));
        // 13 line breaks: the [Servers] header plus one CRLF-terminated line for each of the
        // twelve keys.
        QCOMPARE(shipped.count("\r\n"), 13);
        QVERIFY(shipped.contains("\r\nRadio=http://radio.quorvell.example\r\nRadioPort=6870\r\n"
                                 "RadioDialUpPort=6872\r\n"));
        QVERIFY(shipped.endsWith("\r\nUpdateKey=\r\n")); // no key is built in
        // Values are written without quoting, so a user can edit them by hand.
        QVERIFY(!shipped.contains('"'));
        writeAll(ini, shipped);
        // Loading the shipped text gives back the defaults field for field.
        QVERIFY(Servers::load(ini) == Servers::defaults());

        // Characters QSettings treats as syntax survive the trip.
        Servers odd;
        odd.portal = QStringLiteral("http://h.example/a,b;c=d#e");
        odd.favoritesPage = QStringLiteral("http://%1.h.example/\"quoted\"/back\\slash/");
        odd.radio = QStringLiteral("@http://radio.example");
        odd.update = QStringLiteral(" http://padded.example ");
        odd.counter = QStringLiteral("http://h\u00e9.example/\u00fc");
        odd.homepage = QStringLiteral("line\r\nbreak\ttab");
        odd.makerPage = QStringLiteral("@@two");
        odd.contactMail = QStringLiteral("a@b.example");
        odd.secondMail = QStringLiteral("\\");
        odd.updateKey = QStringLiteral("RWSagcTk+/= RWQf6LRC"); // two keys, blank-separated
        // The two port limits, 1 and 65535, must also survive.
        odd.radioPort = 1;
        odd.radioDialUpPort = 65535;
        writeAll(ini, odd.toIni());
        const Servers back = Servers::load(ini);
        QCOMPARE(back.portal, odd.portal);
        QCOMPARE(back.favoritesPage, odd.favoritesPage);
        QCOMPARE(back.radio, odd.radio);
        QCOMPARE(back.update, odd.update);
        QCOMPARE(back.counter, odd.counter);
        QCOMPARE(back.homepage, odd.homepage);
        QCOMPARE(back.makerPage, odd.makerPage);
        QCOMPARE(back.contactMail, odd.contactMail);
        QCOMPARE(back.secondMail, odd.secondMail);
        QCOMPARE(back.updateKey, odd.updateKey);
        QCOMPARE(back.radioPort, 1);
        QCOMPARE(back.radioDialUpPort, 65535);
    }

    void boundaryShowsErrorsAndSwallowsCancellation() {
        MessageRecorder recorder;
        // guarded runs the lambda and shows any Error text as an error message.
        guarded([] { throw Error(QStringLiteral("Error downloading URL: http://x/")); });
        // Cancelled is swallowed with no message at all.
        guarded([] { throw Cancelled(QStringLiteral("quitting")); });
        // Standard exceptions are shown by their what() text, so "boom" is the second message
        // recorded.
        guarded([] { throw std::runtime_error("boom"); });
        bool ran = false;
        // A lambda that throws nothing simply runs.
        guarded([&] { ran = true; });
        QVERIFY(ran);
        QCOMPARE(recorder.texts(), (QStringList{"Error downloading URL: http://x/", "boom"}));
        QCOMPARE(recorder.records[0].kind, MessageKind::Error);
        // The error box carries the application name as its title.
        QCOMPARE(recorder.records[0].title, QStringLiteral("Quorvell Radio Player"));
    }

    void recorderAnswersFromItsScriptAndNests() {
        MessageRecorder outer;
        {
            MessageRecorder inner;
            // Scripted answers are used in order: the first question gets true, and the second,
            // with no answer left, gets false.
            inner.answers = {true};
            QVERIFY(messages::question(QStringLiteral("Delete?")));
            QVERIFY(!messages::question(QStringLiteral("Again?")));
            messages::information(QStringLiteral("Info"));
            QCOMPARE(inner.records.size(), 3);
            // Questions are recorded with the title "Warning", information messages with
            // "Information".
            QCOMPARE(inner.records[0].title, QStringLiteral("Warning"));
            QCOMPARE(inner.records[2].title, QStringLiteral("Information"));
        }
        // The inner recorder is gone, so messages now reach the outer one again.
        messages::plain(QStringLiteral("after"));
        QCOMPARE(outer.texts(), QStringList{"after"});
        QCOMPARE(outer.records[0].title, QStringLiteral("Quorvell Radio Player"));
    }

    void nestGuardRefusesTheInnerRun() {
        bool busy = false;
        int runs = 0;
        std::function<void()> handler = [&] {
            // The guard sets busy while it lives and converts to false if busy was already set, so
            // the inner call returns at once.
            NestGuard guard(busy);
            if (!guard)
                return;
            ++runs;
            handler(); // as if events were processed inside
        };
        handler();
        // Only the outer call ran. Its guard cleared busy on destruction, so a later call would be
        // accepted.
        QCOMPARE(runs, 1);
        QVERIFY(!busy);
    }
};

// QTEST_MAIN builds main to run the slots. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
