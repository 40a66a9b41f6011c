// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QSaveFile;

// Holder texts: a file's bytes up to its first zero byte, one character per
// byte (Latin-1), so every byte round-trips exactly. What the user sees is
// decoded separately (display()); the stored bytes never change for display.
namespace qv::text {

// Bytes up to the first zero byte, one character per byte.
QString fromBytes(const QByteArray& bytes);
// The bytes a holder text stands for (inverse of fromBytes).
QByteArray toBytes(const QString& holder);

// A whole file's bytes, zero bytes included.
// Throws Error("Cannot open file \"PATH\". REASON") when it cannot be read.
QByteArray readBytes(const QString& path);
// The same for a file of at most maxBytes. A larger one throws
// Error("Cannot open file \"PATH\". TOOLARGE") without being read: its size is
// checked first, and no more than one byte past the bound is read, so a file
// growing meanwhile cannot slip past.
QByteArray readBytes(const QString& path, qint64 maxBytes, const QString& tooLarge);

// What a write does when its path is a symbolic link.
enum class Links {
    // The user's own files (settings.ini, playlists.ini, Playlists/*.qvl, an
    // exported playlist): users link them into a synced folder on purpose,
    // so the file the link names gets the new bytes and the link stays.
    Follow,
    // What the program downloads or keeps for itself (everything under temp/
    // and updater/, the installer): the link itself is replaced by a regular
    // file and its target is never opened. Otherwise whoever can leave a link
    // in a shared or portable folder would have a page the portal chose
    // written over any file the user may write.
    Replace,
};

// Replaces a file atomically with the bytes: the old file stays whole
// unless the new one was written completely. The reason when it cannot.
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, Links links);
// Why a write to a file just failed: the system's text for errno, as Qt's
// save file says only "Unknown error". Set errno to 0 before the write.
QString writeFailure(const QIODevice& file);
// The same as replaceFile, throwing Error("Cannot create file \"PATH\". REASON") when it cannot be
// written.
void writeBytes(const QString& path, const QByteArray& bytes, Links links);

// A file written piece by piece beside its place, a new one each time, and
// renamed over the path by commit() (Links::Replace): whatever is at the
// path, a symbolic link too, is replaced, and a link's target is never
// opened. QSaveFile would write through the link. The device writes
// unbuffered, so a full disk fails the write rather than the commit. One
// never committed leaves nothing behind.
class NewFile {
public:
    explicit NewFile(const QString& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file beside the path; the reason when it cannot.
    std::optional<QString> open();
    // Where the bytes go once open() has succeeded.
    QFile& device() { return device_; }
    // Puts the whole file in place of the path; the reason when it cannot.
    std::optional<QString> commit();

private:
    void discard();

    QString path_;
    QByteArray staged_; // the new file's name, empty when there is none
    int fd_ = -1;
    QFile device_;
};

// A file written whole beside its place, put there only by commit(): its
// room on the disk is taken before anything that must come first is stored,
// and one never committed leaves nothing behind. It follows a symbolic link
// (Links::Follow): it holds the user's playlists. Both throw
// Error("Cannot create file \"PATH\". REASON").
class StagedFile {
public:
    StagedFile(const QString& path, const QByteArray& bytes);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    void commit();

private:
    QString path_;
    std::unique_ptr<QSaveFile> file_;
};

// Reads a whole file into a holder text.
// Throws Error("Cannot open file \"PATH\". REASON") when it cannot be read.
QString loadFile(const QString& path);

// Replaces a file atomically with the bytes of a holder text.
// Throws Error("Cannot create file \"PATH\". REASON") when it cannot be written.
void saveFile(const QString& path, const QString& holder, Links links);

// The CR LF lines of a holder text. A final CR LF adds no line; a bare CR or
// LF is no line break. An empty text has no lines.
QStringList lines(const QString& holder);
// Lines joined with CR LF, with a CR LF after the last one (none for no lines).
QString joinLines(const QStringList& lines);

// Text for the user: UTF-8 when the bytes are valid UTF-8, otherwise Latin-1.
QString display(const QString& holder);
// A title cut from a page as the user reads it: display() and then its HTML
// character references decoded. Only for showing; the holder stays as cut.
QString displayTitle(const QString& holder);
// HTML character references decoded in one pass: the named ones of HTML 4
// and "&apos;", decimal "&#8211;" and hexadecimal "&#x2013;", each ended by
// ';'. A reference that is malformed, unterminated, unknown, zero, a
// surrogate or beyond U+10FFFF stays as written; decoded text is never
// decoded again ("&amp;amp;" gives "&amp;").
QString decodeReferences(const QString& text);
// What the user typed, as a holder text (UTF-8 bytes).
QString fromUser(const QString& typed);
// The address a link's bytes spell (a holder text, as cut from a page): read
// as UTF-8 when they are valid UTF-8, otherwise each byte above 127
// percent-encoded as it is. The holder's characters taken as Unicode would
// encode each such byte twice ("caf%C3%83%C2%A9" for "café").
QUrl linkUrl(const QString& holder);

// "Cannot open file "PATH". REASON" with the absolute path.
QString openErrorText(const QString& path, const QString& reason);
// "Cannot create file "PATH". REASON" with the absolute path.
QString createErrorText(const QString& path, const QString& reason);

} // namespace qv::text
