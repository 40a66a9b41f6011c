// SPDX-License-Identifier: GPL-3.0-or-later
#include "error.h"
#include "playlistformats.h"
#include "playliststore.h"
#include "textfile.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace pl = qv::playlist;

namespace {

// The base address handed to every conversion. Links under it count as the portal's songs, and
// relative links are joined to it.
const QString kPortal = QStringLiteral("http://www.quorvell.example");

// Titles as the portal's pages write them: character references, UTF-8, a
// Latin-1 page's byte; a relative link, a link with a query; an entry whose
// link names no song; an entry hidden behind an empty title.
const QByteArray kMixed =
    "Caf&eacute; &#8211; Mix\r\nhttp://www.quorvell.example/listen/0180004/\r\n"
    "Caf\xC3\xA9 Nocturne\r\nhttp://www.quorvell.example/listen/0180008/\r\n"
    "Rock &amp; Roll\r\nhttp://www.quorvell.example/listen/0180014/\r\n"
    "\xE6\x9D\xB1\xE4\xBA\xAC Nights\r\n/listen/0180010/\r\n"
    "Say &quot;Hi&quot; &lt;3 &\r\nhttp://www.quorvell.example/listen/0180020/?a=1&amp;b=2\r\n"
    "M\xFCller Mix\r\nhttp://www.quorvell.example/listen/0180024/\r\n"
    "Old\r\nold\r\n"
    "\r\nHidden\r\nhttp://www.quorvell.example/listen/0180030/\r\n";

// The start of every refusal: the file's absolute path in quotes. It is built here the same way so
// that relative names compare equal.
QString fileText(const QString& name) {
    return "The file \"" + QFileInfo(name).absoluteFilePath() + "\"";
}

// What an import of the bytes gives: the new file's bytes and the count left
// out, or the refusal's text.
struct Outcome {
    // The new playlist file's bytes; empty when the import is refused.
    QByteArray bytes;
    // The entries skipped because they name no portal song.
    int leftOut = 0;
    // The text of the thrown qv::Error; empty on success.
    QString refusal;
};

// A thrown qv::Error becomes the refusal text, so success and failure rows compare through one
// value.
Outcome import(const QByteArray& bytes, const QString& name) {
    try {
        const pl::Imported imported = pl::fromForeign(bytes, name, kPortal);
        return {imported.bytes, imported.leftOut, {}};
    } catch (const qv::Error& e) {
        return {{}, 0, e.text()};
    }
}

} // namespace

class TestPlaylistFormats : public QObject {
    Q_OBJECT

private slots:
    // Six entries are written and one is left out. An #EXTQVL note, whose two fields are
    // percent-encoded and separated by a space, is added only where the original title or link
    // would not be rebuilt from the EXTINF title and the download address. So "Rock & Roll" and
    // the plain UTF-8 title get no note.
    void exportedBytes() {
        const pl::Exported m3u = pl::toM3u(qv::text::fromBytes(kMixed), kPortal);
        QCOMPARE(m3u.leftOut, 1);
        QCOMPARE(m3u.bytes,
                 "#EXTM3U\n"
                 "#EXTINF:-1,Caf\xC3\xA9 \xE2\x80\x93 Mix\n"
                 "#EXTQVL:Caf&eacute;%20&#8211;%20Mix http://www.quorvell.example/listen/0180004/\n"
                 "http://www.quorvell.example/audio/download/0180004\n"
                 "#EXTINF:-1,Caf\xC3\xA9 Nocturne\n"
                 "http://www.quorvell.example/audio/download/0180008\n"
                 "#EXTINF:-1,Rock & Roll\n"
                 "http://www.quorvell.example/audio/download/0180014\n"
                 "#EXTINF:-1,\xE6\x9D\xB1\xE4\xBA\xAC Nights\n"
                 "#EXTQVL:%E6%9D%B1%E4%BA%AC%20Nights /listen/0180010/\n"
                 "http://www.quorvell.example/audio/download/0180010\n"
                 "#EXTINF:-1,Say \"Hi\" <3 &\n"
                 "#EXTQVL:Say%20&quot;Hi&quot;%20&lt;3%20& "
                 "http://www.quorvell.example/listen/0180020/?a=1&amp;b=2\n"
                 "http://www.quorvell.example/audio/download/0180020\n"
                 "#EXTINF:-1,M\xC3\xBCller Mix\n"
                 "#EXTQVL:M%FCller%20Mix http://www.quorvell.example/listen/0180024/\n"
                 "http://www.quorvell.example/audio/download/0180024\n");

        // The playlist's name and every title are XML-escaped. The leftOut count matches the M3U
        // export.
        const pl::Exported xspf =
            pl::toXspf(qv::text::fromBytes(kMixed), QStringLiteral("Caf\u00e9 & <Co>"), kPortal);
        QCOMPARE(xspf.leftOut, 1);
        // Builds one expected track block from a song number, a title and an optional query. The
        // page link goes in <info>, and the download address in <location>.
        const auto track = [](const char* number, const char* title, const char* query = "") {
            return QStringLiteral("    <track>\n      <location>%1/audio/download/%2</location>\n"
                                  "      <title>%3</title>\n      <info>%1/listen/%2/%4</info>\n"
                                  "    </track>\n")
                .arg(kPortal, number, QString::fromUtf8(title), query)
                .toUtf8();
        };
        // The query's "&amp;" is escaped again as "&amp;amp;", because the link text is
        // XML-escaped as a whole.
        QCOMPARE(xspf.bytes,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<playlist xmlns=\"http://xspf.org/ns/0/\" version=\"1\">\n"
                 "  <title>Caf\xC3\xA9 &amp; &lt;Co&gt;</title>\n"
                 "  <trackList>\n" +
                     track("0180004", "Caf\xC3\xA9 \xE2\x80\x93 Mix") +
                     track("0180008", "Caf\xC3\xA9 Nocturne") +
                     track("0180014", "Rock &amp; Roll") +
                     track("0180010", "\xE6\x9D\xB1\xE4\xBA\xAC Nights") +
                     track("0180020", "Say &quot;Hi&quot; &lt;3 &amp;", "?a=1&amp;amp;b=2") +
                     track("0180024", "M\xC3\xBCller Mix") +
                     "  </trackList>\n"
                     "</playlist>\n");
    }

    // A song's page with the bytes of "café" in its link is exported as the
    // address of those bytes, percent-encoded once.
    void accentedPageEncodedOnce() {
        // The link's non-ASCII bytes must be percent-encoded exactly once on the way out.
        const QString playlist =
            qv::text::fromBytes("Caf\xC3\xA9\r\n/listen/0180017/caf\xC3\xA9\r\n");
        QVERIFY(
            pl::toXspf(playlist, QStringLiteral("x"), kPortal)
                .bytes.contains("<info>" + kPortal.toUtf8() + "/listen/0180017/caf%C3%A9</info>"));
    }

    // Every song's two lines come back byte for byte.
    void roundTrip() {
        // Exports to M3U, then imports the result under an .m3u8 name.
        const Outcome back =
            import(pl::toM3u(qv::text::fromBytes(kMixed), kPortal).bytes, "b.m3u8");
        QCOMPARE(back.refusal, QString());
        // Everything before the "Old" entry comes back exactly. The import counts nothing left
        // out, since the export wrote only entries that have a song.
        QCOMPARE(back.bytes, kMixed.left(kMixed.indexOf("Old\r\n")));
        QCOMPARE(back.leftOut, 0);
    }

    // A file edited in another player keeps its edits: a noted line is taken
    // only where the file still shows it.
    void notesYieldToEdits() {
        QByteArray m3u = pl::toM3u(qv::text::fromBytes(kMixed), kPortal).bytes;
        // The EXTINF title no longer matches the note's title, so the edited title wins. The
        // note's page link is still used.
        m3u.replace("#EXTINF:-1,Caf\xC3\xA9 \xE2\x80\x93 Mix", "#EXTINF:-1,Renamed");
        // With the download number changed, the link follows the new number. The title line still
        // comes back unchanged.
        m3u.replace("download/0180010", "download/0180011");
        const Outcome edited = import(m3u, "edited.m3u");
        const QStringList lines = qv::text::lines(qv::text::fromBytes(edited.bytes));
        QCOMPARE(lines.mid(0, 2),
                 QStringList({"Renamed", "http://www.quorvell.example/listen/0180004/"}));
        QCOMPARE(lines.mid(6, 2),
                 QStringList({QString::fromLatin1("\xE6\x9D\xB1\xE4\xBA\xAC Nights"),
                              "http://www.quorvell.example/listen/0180011/"}));
        // A note that is not two encoded fields, or would put a zero byte
        // into the file, is passed over.
        for (const char* note : {"#EXTQVL:one", "#EXTQVL:a%00 /listen/0180001/", "#EXTQVL:"}) {
            // Each odd note is ignored, and the entry is rebuilt from the EXTINF title and the
            // download number.
            const Outcome odd = import(QByteArray("#EXTINF:-1,T\n") + note + "\n" +
                                           kPortal.toLatin1() + "/audio/download/0180001\n",
                                       "odd.m3u");
            QCOMPARE(odd.bytes, "T\r\nhttp://www.quorvell.example/listen/0180001/\r\n");
        }
    }

    void imports_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("leftOut");
        // d is the download address prefix and p the song page prefix. The importer turns both
        // into a page link with a trailing slash.
        const QByteArray d = "http://www.quorvell.example/audio/download/";
        const QByteArray p = "http://www.quorvell.example/listen/";

        // The duration in EXTINF is ignored, and the Latin-1 title is stored as UTF-8 bytes.
        QTest::newRow("M3U in Latin-1 as Windows writes it")
            << "latin.m3u"
            << "#EXTM3U\r\n#EXTINF:182,Caf\xE9 \x96 Nuit\r\n" + d + "0180001\r\n"
            << "Caf\xC3\xA9 \xE2\x80\x93 Nuit\r\n" + p + "0180001/\r\n"
            << 0;
        // Five entries are left out: the local path, the radio stream, the too-short number 123,
        // the look-alike host and the 8-digit number. The byte-order mark and the blank line are
        // skipped. The title is taken after the comma that lies outside the quoted attribute, and
        // its "&" and "<" are stored as references. An uppercase scheme and host are accepted. A
        // bare page link with no title gets "Song" plus its number.
        QTest::newRow("M3U8 with a mark, pages, foreign entries")
            << "mixed.M3U8"
            << "\xEF\xBB\xBF#EXTM3U\n#EXTINF:-1 tvg-name=\"a,b\",Tom & Jerry <3\n"
               "HTTP://WWW.Quorvell.example/listen/0180002/\n\n" +
                   p + "0180003\n/home/me/song.mp3\nhttp://radio.example/stream\n" + d +
                   "123\nhttp://www.quorvell.example.evil/audio/download/0180004\n" + d +
                   "01800056\n"
            << "Tom &amp; Jerry &lt;3\r\n" + p + "0180002/\r\nSong 0180003\r\n" + p + "0180003/\r\n"
            << 5;
        // The encoder writes a little-endian UTF-16 byte-order mark ahead of the text.
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("M3U in UTF-16 with a mark")
            << "wide.m3u"
            << QByteArray(utf16.encode(QStringLiteral("#EXTINF:-1,\u017b\u00f3\u0142w\r\n") +
                                       QString(d) + "0180005\r\n"))
            << "\xC5\xBB\xC3\xB3\xC5\x82w\r\n" + p + "0180005/\r\n"
            << 0;
        // Keys are matched without regard to case and with blanks around "=" allowed, and entries
        // follow their numbers, not file order. File3 is the one entry left out. Title4 has no
        // file, so it is neither kept nor counted.
        QTest::newRow("PLS in its numbers' order")
            << "list.pls"
            << "[playlist]\r\nFile2=" + d + "0180007\r\nTitle2=Second\r\nfile1 = " + p +
                   "0180006/\r\nTITLE1=Fran\xE7ois\r\nFile3=http://radio.example/\r\n"
                   "Title4=No file\r\nNumberOfEntries=3\r\nVersion=2\r\n"
            << "Fran\xC3\xA7ois\r\n" + p + "0180006/\r\nSecond\r\n" + p + "0180007/\r\n"
            << 1;
        // Two tracks are left out: the radio location and the track with only an annotation. A
        // file location paired with a portal <info> link is kept through that link and named "Song
        // 0180011".
        QTest::newRow("XSPF")
            << "list.xspf"
            << QByteArray("<?xml version=\"1.0\"?><playlist xmlns=\"http://xspf.org/ns/0/\">"
                          "<title>Mine</title><trackList>"
                          "<track><location>http://radio.example/a.mp3</location></track>"
                          "<track><title>Fish &amp; Chips</title><location>"
                          "http://www.quorvell.example/audio/download/0180009</location></track>"
                          "<track><location>file:///a.ogg</location><info>"
                          "http://www.quorvell.example/listen/0180011/</info></track>"
                          "<track><annotation>none</annotation></track></trackList></playlist>")
            << "Fish &amp; Chips\r\n" + p + "0180009/\r\nSong 0180011\r\n" + p + "0180011/\r\n"
            << 2;
    }

    void imports() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QFETCH(int, leftOut);
        const Outcome outcome = import(bytes, name);
        QCOMPARE(outcome.refusal, QString());
        QCOMPARE(outcome.bytes, expected);
        QCOMPARE(outcome.leftOut, leftOut);
    }

    // Each message follows fileText(name) in the full refusal.
    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // after the file's name
        QTest::newRow("empty") << "e.m3u" << QByteArray() << " is empty.";
        const QString binary = " is not a playlist: it holds binary data.";
        // The length is given so that the embedded zero bytes stay in the array.
        QTest::newRow("picture") << "p.m3u" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                 << binary;
        // Binary content is refused before any XML parsing, even under an .xspf name.
        QTest::newRow("binary XSPF") << "b.xspf" << QByteArray("<?xml\0\1\2", 8) << binary;
        const QString none = " holds no song of http://www.quorvell.example.";
        // A file with no portal song is refused, rather than imported as an empty playlist.
        QTest::newRow("foreign songs only")
            << "f.m3u8" << QByteArray("#EXTM3U\nhttp://radio.example/stream\n") << none;
        // The XML reader's error is passed on with its line number.
        QTest::newRow("XSPF cut short")
            << "cut.xspf"
            << QByteArray("<playlist><trackList><track><location>"
                          "http://www.quorvell.example/audio/download/0180001</location>")
            << " is not a well-formed XSPF playlist (line 1): Premature end of document.";
        QTest::newRow("other XML")
            << "o.xspf" << QByteArray("<html><body/></html>") << " is not an XSPF playlist.";
        // Each entity repeats the one before it ten times, so &d; would grow to 10 × 10 × 10 × 40
        // = 40,000 characters. The XML reader's expansion limit stops it before that happens.
        QTest::newRow("entity expansion")
            << "bomb.xspf"
            << QByteArray("<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                          "<playlist><title>&d;</title></playlist>")
            << " is not a well-formed XSPF playlist (line 1): Entity expands to more characters "
               "than the entity expansion limit.";
        // One byte over kMaxImportBytes is enough to be refused for size.
        QTest::newRow("too large") << "big.m3u" << QByteArray(pl::kMaxImportBytes + 1, '#')
                                   << " is larger than 4 MB, too large for a playlist.";
    }

    void refusals() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(import(bytes, name).refusal, fileText(name) + message);
    }

    // A file beyond the bound is refused from the part read of it.
    void importFileBound() {
        // A 64 × 1024 × 1024 = 67,108,864-byte file of zero bytes. It is refused for its size, not
        // for holding binary data.
        QTemporaryDir dir;
        const QString big = dir.filePath("big.m3u");
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(64 * 1024 * 1024));
        file.close();
        try {
            // importFile must throw; returning normally fails the test.
            pl::importFile(big, kPortal);
            QFAIL("a file beyond the bound was imported");
        } catch (const qv::Error& e) {
            QCOMPARE(e.text(), fileText(big) + " is larger than 4 MB, too large for a playlist.");
        }
    }
};

// QTEST_GUILESS_MAIN is enough, since no widget is made here.
QTEST_GUILESS_MAIN(TestPlaylistFormats)
#include "test_playlistformats.moc"
