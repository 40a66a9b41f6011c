// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace qv::text {

QString fromBytes(const QByteArray& bytes) {
    // Everything from the first zero byte on is dropped: "ab\0cd" gives "ab"; without a zero byte
    // every byte is kept.
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QByteArray toBytes(const QString& holder) {
    // toLatin1 turns any character above U+00FF into '?', so only texts made by fromBytes or
    // fromUser round-trip exactly.
    return holder.toLatin1();
}

QString openErrorText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(QFileInfo(path).absoluteFilePath(), reason);
}

QString createErrorText(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QFileInfo(path).absoluteFilePath(), reason);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(openErrorText(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll gives no sign of failure by itself; the device's error is what tells a failed read
    // from an empty file.
    if (file.error() != QFileDevice::NoError)
        throw Error(openErrorText(path, file.errorString()));
    return bytes;
}

QByteArray readBytes(const QString& path, qint64 maxBytes, const QString& tooLarge) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(openErrorText(path, file.errorString()));
    const qint64 size = file.size();
    // Trace with maxBytes 100: size 40 reads up to 41 bytes; if only 40 come back, nothing more is
    // read. If the file grew, 41 come back and up to 60 more are read, so a 101st byte is seen and
    // refused.
    if (size > maxBytes)
        throw Error(openErrorText(path, tooLarge));
    // One byte more than the size tells a file that grew since; it is read on
    // up to one byte past the bound.
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size && bytes.size() <= maxBytes)
        bytes += file.read(maxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        throw Error(openErrorText(path, file.errorString()));
    if (bytes.size() > maxBytes)
        throw Error(openErrorText(path, tooLarge));
    return bytes;
}

QString writeFailure(const QIODevice& file) {
    // errno is zeroed by the caller just before the write, so a nonzero value belongs to that
    // write; otherwise Qt's own text is used.
    return errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

namespace {
// Writes the bytes into the save file, not yet in place. Unbuffered: a
// buffered save file that cannot flush (a full disk) still commits, and
// leaves an empty file in place of the old one.
std::optional<QString> stage(QSaveFile& file, const QByteArray& bytes) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return writeFailure(file);
    return std::nullopt;
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

NewFile::NewFile(const QString& path) : path_(path) {}

NewFile::~NewFile() {
    discard();
}

std::optional<QString> NewFile::open() {
    discard();
    // Beside the path, so that the rename stays on one file system. O_EXCL
    // makes a file of our own: it fails on anything already there, a link
    // left under that name included.
    const QByteArray base = QFile::encodeName(path_);
    // At most 17 names are tried: only an existing file (EEXIST) retries, and only while attempt
    // is below 16; any other error ends at once.
    for (int attempt = 0;; ++attempt) {
        const QByteArray name =
            base + ".new-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // The 0666 mode is narrowed by the process umask.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 16)
                continue;
            return systemError(errno);
        }
        fd_ = fd;
        staged_ = name;
        break;
    }
    // DontCloseHandle leaves fd_ open and owned here, so commit can fsync it and discard can close
    // it.
    if (!device_.open(fd_, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::DontCloseHandle)) {
        const QString reason = device_.errorString();
        discard();
        return reason;
    }
    return std::nullopt;
}

std::optional<QString> NewFile::commit() {
    // Without a successful open there is nothing staged, so commit reports a bad descriptor.
    if (fd_ < 0)
        return systemError(EBADF);
    device_.close();
    // On the disk before it takes the old file's place: a crash leaves the
    // old file or the whole new one.
    std::optional<QString> reason;
    if (::fsync(fd_) != 0)
        reason = systemError(errno);
    // exchange sets fd_ to -1 first, so a later discard never closes the same descriptor again.
    if (::close(std::exchange(fd_, -1)) != 0 && !reason)
        reason = systemError(errno);
    // rename(2) replaces a link itself, never the file it names.
    if (!reason && std::rename(staged_.constData(), QFile::encodeName(path_).constData()) != 0)
        reason = systemError(errno);
    if (reason) {
        // On any failure the staged file is unlinked, leaving the old file at the path untouched.
        discard();
        return reason;
    }
    // Cleared so that the destructor's discard does not unlink the file that now sits at the path.
    staged_.clear();
    return std::nullopt;
}

void NewFile::discard() {
    device_.close();
    // Each step checks its own state, so calling discard again, or after commit, does nothing
    // more.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!staged_.isEmpty())
        ::unlink(std::exchange(staged_, {}).constData());
}

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, Links links) {
    if (links == Links::Replace) {
        NewFile file(path);
        if (std::optional<QString> reason = file.open())
            return reason;
        // Zeroed so that writeFailure can tell this write's errno from a stale one.
        errno = 0;
        if (file.device().write(bytes) != bytes.size())
            return writeFailure(file.device());
        return file.commit();
    }
    // Links::Follow: QSaveFile writes through a symbolic link to the file it names.
    QSaveFile file(path);
    if (const std::optional<QString> reason = stage(file, bytes))
        return reason;
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

StagedFile::StagedFile(const QString& path, const QByteArray& bytes)
    : path_(path), file_(std::make_unique<QSaveFile>(path)) {
    // All bytes are written in the constructor, so a full disk fails here, before commit and
    // before anything else is stored.
    if (const std::optional<QString> reason = stage(*file_, bytes))
        throw Error(createErrorText(path_, *reason));
}

StagedFile::~StagedFile() = default; // an uncommitted save file removes what it wrote

void StagedFile::commit() {
    if (!file_->commit())
        throw Error(createErrorText(path_, file_->errorString()));
}

void writeBytes(const QString& path, const QByteArray& bytes, Links links) {
    if (const std::optional<QString> reason = replaceFile(path, bytes, links))
        throw Error(createErrorText(path, *reason));
}

QString loadFile(const QString& path) {
    return fromBytes(readBytes(path));
}

void saveFile(const QString& path, const QString& holder, Links links) {
    writeBytes(path, toBytes(holder), links);
}

QStringList lines(const QString& holder) {
    if (holder.isEmpty())
        return {};
    // "a\r\nb\r\n" splits into "a", "b" and an empty last part, which the check below drops;
    // "a\nb" stays one line.
    QStringList result = holder.split(QStringLiteral("\r\n"));
    if (holder.endsWith(QStringLiteral("\r\n")))
        result.removeLast();
    return result;
}

QString joinLines(const QStringList& lines) {
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

QString display(const QString& holder) {
    const QByteArray bytes = toBytes(holder);
    // Stateless: the decoder keeps no half sequence from one call to the next, so hasError covers
    // the whole text. Bytes C3 A9 show as "é"; a lone E9 byte fails and the holder is shown as
    // Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    return utf8.hasError() ? holder : decoded;
}

QString fromUser(const QString& typed) {
    // Typed "é" becomes the holder "Ã©", its two UTF-8 bytes, one character per byte.
    return QString::fromLatin1(typed.toUtf8());
}

QUrl linkUrl(const QString& holder) {
    const QByteArray bytes = toBytes(holder);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString address = utf8.decode(bytes);
    if (utf8.hasError()) {
        address.clear();
        for (const char c : bytes) {
            const auto byte = uchar(c);
            // A byte such as 0xE9 becomes "%e9" through arg and then "%E9" through toUpper; bytes
            // below 0x80 stay as they are.
            address += byte < 0x80 ? QString(QLatin1Char(c))
                                   : QStringLiteral("%%1").arg(uint(byte), 2, 16).toUpper();
        }
    }
    // TolerantMode also accepts stray characters such as blanks in the address.
    return QUrl(address, QUrl::TolerantMode);
}

} // namespace qv::text
