// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playliststore.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <optional>

// "qv.playlist": entries left out of an export or import, and the lines an
// import found but did not trust (off by default, like those of logging.h).
Q_DECLARE_LOGGING_CATEGORY(lcPlaylist)

// The playlist files other players open and write: M3U/M3U8, PLS and XSPF.
// An own playlist goes out as songs any player can play (the portal's
// download addresses); a file comes in as the lines "Add to Playlist" would
// have stored for the portal's songs in it, and nothing else.
namespace qv::playlist {

enum class Format { Qvl, M3u, Pls, Xspf };

// The format a file name's extension stands for (".qvl", ".m3u" or ".m3u8",
// ".pls", ".xspf", in any letter case); nothing for any other.
std::optional<Format> formatOfName(const QString& fileName);
// The format of a dialog filter's first pattern ("XSPF playlist (*.xspf)").
std::optional<Format> formatOfFilter(const QString& filter);
// What an export writes: the typed extension decides, else the chosen
// filter, else the own format. PLS is read, never written.
Format exportFormat(const QString& fileName, const QString& chosenFilter);

// ---- Export ----

struct Exported {
    QByteArray bytes;
    int leftOut = 0; // shown entries whose link names no song
};

// A playlist's shown entries as UTF-8 M3U: "#EXTM3U", then per song
// "#EXTINF:-1,TITLE" with the title as the list shows it, and the song's
// download address. An entry whose lines import would not rebuild from those
// two (a title written with character references, a relative link) gets an
// "#EXTQVL:" comment in between that carries its lines, so a round trip gives
// them back byte for byte; players skip it like any other comment.
Exported toM3u(const QString& playlistText, const QString& portalBase);
// The same songs as XSPF: per track the download address as location, the
// title as the list shows it, and the song's page made absolute as info.
// The playlist's name is the title of the whole list.
Exported toXspf(const QString& playlistText, const QString& listTitle, const QString& portalBase);

// The information after an export that left entries out.
QString exportLeftOutText(int leftOut);

// ---- Import ----

// More than this is no playlist; nothing beyond it is read.
constexpr qsizetype kMaxImportBytes = 4 * 1024 * 1024;

struct Imported {
    QByteArray bytes; // the new ".qvl" file
    int leftOut = 0;  // entries that are no song of the portal
};

// A foreign playlist's songs of the portal as the lines of a ".qvl" file:
// per song the title (HTML-escaped UTF-8, as the portal's pages write it, or
// "Song NNNNNNN" when the file has none) and the song page's address.
// `fileName` decides the format and names the file in messages. Throws
// Error when the bytes are empty, binary, too many, not well-formed XSPF, or
// hold no song of the portal.
Imported fromForeign(const QByteArray& bytes, const QString& fileName, const QString& portalBase);

// The bytes a playlist file imports as: a ".m3u", ".m3u8", ".pls" or ".xspf"
// file through fromForeign (reading at most kMaxImportBytes), any other
// file byte for byte as an own playlist, refused unread when it holds more
// than maxOwnBytes. Throws Error.
Imported importFile(const QString& path, const QString& portalBase, qint64 maxOwnBytes = kMaxBytes);

// The information after an import that left entries out.
QString importLeftOutText(int leftOut, const QString& portalBase);

// ---- The rules both ways share ----

// The title as the list shows it, on one line: references decoded, line
// breaks and other control characters as blanks.
QString shownTitle(const QString& holder);
// The holder text the portal's page would have written for a shown title.
QString titleHolder(const QString& shown);
// The song number (7 digits) an address names on the portal: its download
// address or its song page, absolute; empty for any other address.
QString portalSong(const QString& address, const QString& portalBase);
// The song page's address as the portal's pages write it.
QString songPage(const QString& portalBase, const QString& number);

} // namespace qv::playlist
