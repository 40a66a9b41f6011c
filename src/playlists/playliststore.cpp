// SPDX-License-Identifier: GPL-3.0-or-later
#include "playliststore.h"

#include "error.h"
#include "paths.h"
#include "textfile.h"

#include <QFile>
#include <algorithm>
#include <utility>

namespace qv::playlist {

// Pairs the lines into entries: a title line, then its link line. The walk stops at the first
// empty title line, so entries after a blank line are not shown. A title on the last line gets an
// empty link. For example, the lines "A", "a", "", "B" give one entry.
Entries shownEntries(const QString& text) {
    const QStringList lines = text::lines(text);
    Entries entries;
    entries.titles.reserve(lines.size() / 2 + 1);
    entries.links.reserve(lines.size() / 2 + 1);
    for (qsizetype i = 0; i < lines.size() && !lines[i].isEmpty(); i += 2) {
        entries.titles << lines[i];
        entries.links << (i + 1 < lines.size() ? lines[i + 1] : QString());
    }
    return entries;
}

// Refuses an empty name, "." and "..", and any name holding a slash, a backslash, a control
// character below 0x20 or DEL, so that path() builds one file directly under Playlists.
bool validName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
               c.unicode() == 0x7f;
    });
}

// The checks run in this order: an empty name gets the fill-in message first, then an exact line
// match in the names text reports a duplicate, and only then is validity checked.
std::optional<QString> refusal(const QString& name, const QString& namesText) {
    if (name.isEmpty())
        return QStringLiteral("Please fill in a playlist name");
    if (text::lines(namesText).contains(name))
        return QStringLiteral("Playlist already exists");
    if (!validName(name))
        return QStringLiteral("Please enter a valid playlist name");
    return std::nullopt;
}

namespace {

// Base::Exe goes through paths::exeFile, and every other base goes through paths::workFile.
QString below(Base base, const QString& relative) {
    return base == Base::Exe ? paths::exeFile(relative) : paths::workFile(relative);
}

// Gives the message for a name that validName refused; an empty name means none is chosen.
QString whyNot(const QString& name) {
    return name.isEmpty() ? QStringLiteral("No playlist is chosen")
                          : QStringLiteral("Not a valid playlist name");
}

} // namespace

QString namesPath(Base base) {
    return below(base, QStringLiteral("Playlists/playlists.ini"));
}

// The name goes through text::toBytes and QFile::decodeName before it becomes the file name, with
// the .qvl suffix.
QString path(Base base, const QString& name) {
    return below(base, QStringLiteral("Playlists/") + QFile::decodeName(text::toBytes(name)) +
                           QStringLiteral(".qvl"));
}

// Picks the largest unit that divides the bound evenly: 4194304 gives "4 MB", 2048 gives "2 KB",
// and 1536 gives "1536 bytes".
QString tooLargeText(qint64 maxBytes) {
    constexpr qint64 kKB = 1024, kMB = 1024 * kKB;
    const QString size = maxBytes % kMB == 0   ? QStringLiteral("%1 MB").arg(maxBytes / kMB)
                         : maxBytes % kKB == 0 ? QStringLiteral("%1 KB").arg(maxBytes / kKB)
                                               : QStringLiteral("%1 bytes").arg(maxBytes);
    return QStringLiteral("The playlist is larger than %1.").arg(size);
}

QByteArray readOwn(const QString& file, qint64 maxBytes) {
    // Ties the number written in the message below to kMaxSongs, so changing one without the other
    // fails to compile.
    static_assert(kMaxSongs == 1'000'000, "the message below names the bound");
    QByteArray bytes = text::readBytes(file, maxBytes, tooLargeText(maxBytes));
    // Two lines a song: a title and a link.
    if (bytes.count("\r\n") > 2 * kMaxSongs)
        throw Error(text::openErrorText(
            file, QStringLiteral("The playlist holds more than 1,000,000 songs.")));
    return bytes;
}

QByteArray loadBytes(Base base, const QString& name, qint64 maxBytes) {
    const QString file = path(base, name);
    // The path is built first so that the error can name it; an invalid name throws before
    // anything is read.
    if (!validName(name))
        throw Error(text::openErrorText(file, whyNot(name)));
    return readOwn(file, maxBytes);
}

std::unique_ptr<text::StagedFile> stageBytes(Base base, const QString& name,
                                             const QByteArray& bytes) {
    const QString file = path(base, name);
    if (!validName(name))
        throw Error(text::createErrorText(file, whyNot(name)));
    // The file is only staged here: saveBytes commits it at once, and other callers must call
    // commit themselves.
    return std::make_unique<text::StagedFile>(file, bytes);
}

void saveBytes(Base base, const QString& name, const QByteArray& bytes) {
    stageBytes(base, name, bytes)->commit();
}

QString load(Base base, const QString& name, qint64 maxBytes) {
    return text::fromBytes(loadBytes(base, name, maxBytes));
}

void save(Base base, const QString& name, const QString& text) {
    saveBytes(base, name, text::toBytes(text));
}

// An empty title becomes a blank so that it does not end the list in shownEntries. A CR LF inside
// the title or the link also becomes a blank, so it cannot split the entry.
QStringList entryLines(const QString& title, const QString& link) {
    const QString lineBreak = QStringLiteral("\r\n");
    const QString blank = QStringLiteral(" ");
    return {title.isEmpty() ? blank : QString(title).replace(lineBreak, blank),
            QString(link).replace(lineBreak, blank)};
}

QString withLines(const QString& text, const QStringList& added) {
    return text::joinLines(text::lines(text) + added);
}

QString withoutLine(const QString& text, qsizetype index) {
    QStringList lines = text::lines(text);
    // An index outside the lines leaves the text unchanged.
    if (index < 0 || index >= lines.size())
        return text;
    lines.removeAt(index);
    return text::joinLines(lines);
}

QString withoutEntry(const QString& text, qsizetype k) {
    QStringList lines = text::lines(text);
    // k is checked against the entry count before it is doubled: any k,
    // however far out, leaves the text unchanged.
    if (k < 0 || k >= (lines.size() + 1) / 2)
        return text;
    const qsizetype first = 2 * k;
    // The last entry may lack its link line, so only the lines that exist are removed. For
    // example, with 5 lines and k = 2, first is 4 and one line goes.
    lines.remove(first, std::min<qsizetype>(2, lines.size() - first));
    return text::joinLines(lines);
}

std::optional<QString> withEntriesSwapped(const QString& text, qsizetype a, qsizetype b) {
    QStringList lines = text::lines(text);
    // The indices count entries, and a trailing lone title counts as one; an index out of range
    // gives nothing.
    if (a < 0 || b < 0 || std::max(a, b) >= (lines.size() + 1) / 2)
        return std::nullopt;
    // Pads a missing final link line so both swaps stay in range. For example, with 3 lines, a = 0
    // and b = 1, the lines grow to 4.
    while (lines.size() < 2 * std::max(a, b) + 2)
        lines << QString();
    lines.swapItemsAt(2 * a, 2 * b);
    lines.swapItemsAt(2 * a + 1, 2 * b + 1);
    return text::joinLines(lines);
}

} // namespace qv::playlist
