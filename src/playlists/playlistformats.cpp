// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlistformats.h"

#include "error.h"
#include "playcontrol.h"
#include "playliststore.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcPlaylist, "qv.playlist", QtWarningMsg)

namespace qv::playlist {

namespace {

const QString kXspfNamespace = QStringLiteral("http://xspf.org/ns/0/");
const QString kNoteMark = QStringLiteral("#EXTQVL:");
// The printable ASCII a note leaves as it is, beside letters, digits and
// "-._~": the blank separates its two fields, so it is encoded.
const QByteArray kNotePlain = QByteArrayLiteral("!#$&'()*+,/:;=?@[]");

// Text on one line, fit for XML 1.0 and M3U: line breaks and the other
// control characters become blanks.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffe ||
            c.unicode() == 0xffff)
            c = u' ';
    }
    return text;
}

bool isSongNumber(QStringView number) {
    return number.size() == 7 && std::all_of(number.begin(), number.end(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// ---- Export ----

// The song's page as an absolute web address: a link written relative on the
// portal's page belongs to the portal. Anything that is no web page (a link
// a hostile page cut in) gives the page the portal has for the song.
QString absolutePage(const QString& link, const QString& portalBase, const QString& number) {
    QUrl url = text::linkUrl(link.trimmed());
    if (url.isValid() && url.isRelative())
        url = QUrl(portalBase + QLatin1Char('/')).resolved(url);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return url.toString(QUrl::FullyEncoded);
    return songPage(portalBase, number);
}

// One shown entry that names a song, as both writers need it.
struct Song {
    QString titleHolder;
    QString link;
    QString number;
    QString title; // as the list shows it
};

QList<Song> songsOf(const QString& playlistText, int& leftOut) {
    const Entries entries = shownEntries(playlistText);
    QList<Song> songs;
    songs.reserve(entries.titles.size());
    leftOut = 0;
    for (qsizetype i = 0; i < entries.titles.size(); ++i) {
        const QString& link = entries.links[i];
        const QString number = playback::songNumber(link);
        if (!isSongNumber(number)) {
            ++leftOut;
            qCDebug(lcPlaylist) << "not exported, the link names no song:" << link;
            continue;
        }
        songs.append({entries.titles[i], link, number, shownTitle(entries.titles[i])});
    }
    return songs;
}

QByteArray noteField(const QString& holder) {
    return text::toBytes(holder).toPercentEncoding(kNotePlain);
}

// ---- Import ----

// Windows-1252 for the bytes 0x80 to 0x9F, which Latin-1 leaves to control
// characters no text holds: files made on Windows call themselves Latin-1
// and use them for quotes and dashes. The five it leaves free stay Latin-1.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A text file's characters: the encoding its byte order mark names, else
// UTF-8 when the bytes are valid UTF-8, else Latin-1 (as Windows writes it).
QString decodeText(const QByteArray& bytes) {
    if (const std::optional<QStringConverter::Encoding> marked =
            QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked); // drops the mark
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    if (!utf8.hasError())
        return decoded;
    decoded = QString::fromLatin1(bytes);
    for (QChar& c : decoded) {
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            c = QChar(kWindows1252[c.unicode() - 0x80]);
    }
    return decoded;
}

// Text files hold no control characters but tab and line ends; a zero byte
// or an escape is a picture, a song or an archive picked by mistake.
bool isBinary(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    });
}

QString fileText(const QString& fileName) {
    return QStringLiteral("The file \"%1\"").arg(QFileInfo(fileName).absoluteFilePath());
}

// The lines of the new playlist, one portal song at a time.
class Collector {
public:
    explicit Collector(const QString& portalBase) : portal_(portalBase) {}

    // An entry with the address it plays, its title as read (empty when
    // there is none), and the lines an own export noted for it.
    void add(const QString& address, const QString& title, const QString& note = {});

    const QString& portal() const { return portal_; }

    Imported result(const QString& fileName) const {
        if (songs_ == 0)
            throw Error(QStringLiteral("%1 holds no song of %2.").arg(fileText(fileName), portal_));
        return {text::toBytes(text::joinLines(lines_)), leftOut_};
    }

private:
    QString portal_;
    QStringList lines_;
    int songs_ = 0;
    int leftOut_ = 0;
};

// A note's two fields, each percent-encoded: the title and link lines as
// the own playlist held them. Nothing when it is malformed.
std::optional<std::pair<QString, QString>> parseNote(const QString& note) {
    const QStringList fields = note.split(QLatin1Char(' '));
    if (fields.size() != 2)
        return std::nullopt;
    const QString title =
        QString::fromLatin1(QByteArray::fromPercentEncoding(fields[0].toLatin1()));
    const QString link = QString::fromLatin1(QByteArray::fromPercentEncoding(fields[1].toLatin1()));
    // A zero byte would end the file for every reader; a CR LF would split
    // the entry.
    for (const QString& field : {title, link}) {
        if (field.contains(QChar(0)) || field.contains(QLatin1String("\r\n")))
            return std::nullopt;
    }
    if (title.isEmpty())
        return std::nullopt;
    return std::pair{title, link};
}

void Collector::add(const QString& address, const QString& title, const QString& note) {
    const QString number = portalSong(address, portal_);
    if (number.isEmpty()) {
        ++leftOut_;
        qCDebug(lcPlaylist) << "not imported, no song of the portal:" << address;
        return;
    }
    const QString shown = oneLine(title);
    QString holder = titleHolder(shown.isEmpty() ? QStringLiteral("Song ") + number : shown);
    QString link = songPage(portal_, number);
    // The note is taken only as far as it agrees with what other players
    // see, so a file edited elsewhere (a title renamed, entries moved) keeps
    // those edits.
    if (!note.isEmpty()) {
        if (const auto noted = parseNote(note)) {
            if (shownTitle(noted->first) == shown)
                holder = noted->first;
            else
                qCDebug(lcPlaylist) << "noted title not taken, the file shows another:" << shown;
            if (playback::songNumber(noted->second) == number)
                link = noted->second;
            else
                qCDebug(lcPlaylist) << "noted link not taken, it names another song:" << address;
        } else {
            qCDebug(lcPlaylist) << "malformed note skipped:" << note;
        }
    }
    lines_ << entryLines(holder, link);
    ++songs_;
}

// The lines of a text file, without their line ends.
QStringList textLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// The title of an "#EXTINF:" line: what follows the first comma outside
// quotes (attributes such as tvg-name="a,b" may come before it).
QString extinfTitle(QStringView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u',' && !quoted)
            return line.mid(i + 1).toString();
    }
    return {};
}

void readM3u(const QString& text, Collector& songs) {
    static const QString extinf = QStringLiteral("#EXTINF:");
    QString title;
    QString note;
    for (const QString& line : textLines(text)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(u'#')) {
            const QStringView directive = QStringView(line).mid(line.indexOf(u'#'));
            if (directive.startsWith(extinf, Qt::CaseInsensitive))
                title = extinfTitle(directive.mid(extinf.size()));
            else if (directive.startsWith(kNoteMark))
                note = trimmed.mid(kNoteMark.size());
            continue;
        }
        songs.add(trimmed, title, note);
        title.clear();
        note.clear();
    }
}

void readPls(const QString& text, Collector& songs) {
    struct Entry {
        QString file;
        QString title;
        bool hasFile = false;
    };
    QMap<int, Entry> entries; // by their number, which gives the order
    static const QRegularExpression key(QStringLiteral("^(file|title)(\\d{1,9})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : textLines(text)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QRegularExpressionMatch match = key.match(line.left(equals).trimmed());
        if (!match.hasMatch())
            continue;
        Entry& entry = entries[match.captured(2).toInt()];
        const QString value = line.mid(equals + 1).trimmed();
        if (match.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
            entry.file = value;
            entry.hasFile = true;
        } else {
            entry.title = value;
        }
    }
    for (const Entry& entry : std::as_const(entries)) {
        if (entry.hasFile)
            songs.add(entry.file, entry.title);
    }
}

void readXspfTrack(QXmlStreamReader& xml, Collector& songs) {
    QStringList addresses;
    QString info;
    QString title;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("location"))
            addresses << xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else if (name == QLatin1String("title"))
            title = xml.readElementText(QXmlStreamReader::SkipChildElements);
        else if (name == QLatin1String("info"))
            info = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        return;
    // A track whose files were moved elsewhere still names its song by its page.
    addresses << info;
    const auto song = std::find_if(addresses.cbegin(), addresses.cend(), [&](const QString& a) {
        return !a.isEmpty() && !portalSong(a, songs.portal()).isEmpty();
    });
    songs.add(song == addresses.cend() ? addresses.value(0) : *song, title);
}

void readXspf(const QByteArray& bytes, const QString& fileName, Collector& songs) {
    QXmlStreamReader xml(bytes);
    if (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("playlist"))
            throw Error(QStringLiteral("%1 is not an XSPF playlist.").arg(fileText(fileName)));
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("trackList")) {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("track"))
                    readXspfTrack(xml, songs);
                else
                    xml.skipCurrentElement();
            }
        }
    }
    // The document must end well too: a file cut short is no playlist to trust.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        throw Error(
            QStringLiteral("%1 is not a well-formed XSPF playlist (line %2): %3")
                .arg(fileText(fileName), QString::number(xml.lineNumber()), xml.errorString()));
}

} // namespace

// ---- Formats ----

std::optional<Format> formatOfName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("qvl"))
        return Format::Qvl;
    if (suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8"))
        return Format::M3u;
    if (suffix == QLatin1String("pls"))
        return Format::Pls;
    if (suffix == QLatin1String("xspf"))
        return Format::Xspf;
    return std::nullopt;
}

std::optional<Format> formatOfFilter(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\s*\\*\\.([^\\s)]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    if (!match.hasMatch())
        return std::nullopt;
    return formatOfName(QStringLiteral("x.") + match.captured(1));
}

Format exportFormat(const QString& fileName, const QString& chosenFilter) {
    for (const std::optional<Format> format :
         {formatOfName(fileName), formatOfFilter(chosenFilter)}) {
        if (format && format != Format::Pls)
            return *format;
    }
    return Format::Qvl;
}

// ---- Shared rules ----

QString shownTitle(const QString& holder) {
    return oneLine(text::displayTitle(holder));
}

QString titleHolder(const QString& shown) {
    QString escaped = shown;
    escaped.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
    return text::fromUser(escaped);
}

QString portalSong(const QString& address, const QString& portalBase) {
    if (portalBase.isEmpty())
        return {};
    const QString trimmed = address.trimmed();
    for (const QString& prefix : {playback::downloadAddress(portalBase, QString()),
                                  portalBase + QStringLiteral("/listen/")}) {
        if (!trimmed.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView rest = QStringView(trimmed).mid(prefix.size());
        if (isSongNumber(rest.left(7)) &&
            (rest.size() == 7 || QStringView(u"/?#").contains(rest[7])))
            return rest.left(7).toString();
    }
    return {};
}

QString songPage(const QString& portalBase, const QString& number) {
    return portalBase + QStringLiteral("/listen/") + number + QLatin1Char('/');
}

// ---- Export ----

Exported toM3u(const QString& playlistText, const QString& portalBase) {
    Exported out;
    QString m3u = QStringLiteral("#EXTM3U\n");
    for (const Song& song : songsOf(playlistText, out.leftOut)) {
        m3u += QStringLiteral("#EXTINF:-1,") + song.title + QLatin1Char('\n');
        if (song.titleHolder != titleHolder(song.title) ||
            song.link != songPage(portalBase, song.number))
            m3u += kNoteMark +
                   QString::fromLatin1(noteField(song.titleHolder) + ' ' + noteField(song.link)) +
                   QLatin1Char('\n');
        m3u += playback::downloadAddress(portalBase, song.number) + QLatin1Char('\n');
    }
    out.bytes = m3u.toUtf8();
    return out;
}

Exported toXspf(const QString& playlistText, const QString& listTitle, const QString& portalBase) {
    Exported out;
    const QList<Song> songs = songsOf(playlistText, out.leftOut);
    QXmlStreamWriter xml(&out.bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("playlist"));
    xml.writeDefaultNamespace(kXspfNamespace);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("title"), oneLine(listTitle));
    xml.writeStartElement(QStringLiteral("trackList"));
    for (const Song& song : songs) {
        xml.writeStartElement(QStringLiteral("track"));
        xml.writeTextElement(QStringLiteral("location"),
                             playback::downloadAddress(portalBase, song.number));
        xml.writeTextElement(QStringLiteral("title"), song.title);
        xml.writeTextElement(QStringLiteral("info"),
                             absolutePage(song.link, portalBase, song.number));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}

QString exportLeftOutText(int leftOut) {
    return leftOut == 1
               ? QStringLiteral("1 entry of the playlist was left out: its link names no song.")
               : QStringLiteral("%1 entries of the playlist were left out: their links name no "
                                "song.")
                     .arg(leftOut);
}

// ---- Import ----

Imported fromForeign(const QByteArray& bytes, const QString& fileName, const QString& portalBase) {
    if (bytes.size() > kMaxImportBytes)
        throw Error(QStringLiteral("%1 is larger than %2 MB, too large for a playlist.")
                        .arg(fileText(fileName), QString::number(kMaxImportBytes / (1024 * 1024))));
    const QString text = decodeText(bytes);
    if (text.trimmed().isEmpty())
        throw Error(QStringLiteral("%1 is empty.").arg(fileText(fileName)));
    if (isBinary(text))
        throw Error(
            QStringLiteral("%1 is not a playlist: it holds binary data.").arg(fileText(fileName)));
    Collector songs(portalBase);
    switch (formatOfName(fileName).value_or(Format::M3u)) {
    case Format::Pls:
        readPls(text, songs);
        break;
    case Format::Xspf:
        readXspf(bytes, fileName, songs);
        break;
    case Format::Qvl:
    case Format::M3u:
        readM3u(text, songs);
        break;
    }
    return songs.result(fileName);
}

Imported importFile(const QString& path, const QString& portalBase, qint64 maxOwnBytes) {
    const std::optional<Format> format = formatOfName(path);
    if (!format || format == Format::Qvl)
        return {readOwn(path, maxOwnBytes), 0};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(text::openErrorText(path, file.errorString()));
    // One byte more than a playlist may hold tells a file too large.
    const QByteArray bytes = file.read(kMaxImportBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(text::openErrorText(path, file.errorString()));
    return fromForeign(bytes, path, portalBase);
}

QString importLeftOutText(int leftOut, const QString& portalBase) {
    return leftOut == 1
               ? QStringLiteral("1 entry of the file was left out: it is no song of %1.")
                     .arg(portalBase)
               : QStringLiteral("%1 entries of the file were left out: they are no songs of %2.")
                     .arg(QString::number(leftOut), portalBase);
}

} // namespace qv::playlist
