// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfile.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

namespace qv::text {

QString fromBytes(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QByteArray toBytes(const QString& holder) {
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
    if (file.error() != QFileDevice::NoError)
        throw Error(openErrorText(path, file.errorString()));
    return bytes;
}

QByteArray readBytes(const QString& path, qint64 maxBytes, const QString& tooLarge) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(openErrorText(path, file.errorString()));
    const qint64 size = file.size();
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
} // namespace

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (const std::optional<QString> reason = stage(file, bytes))
        return reason;
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

StagedFile::StagedFile(const QString& path, const QByteArray& bytes)
    : path_(path), file_(std::make_unique<QSaveFile>(path)) {
    if (const std::optional<QString> reason = stage(*file_, bytes))
        throw Error(createErrorText(path_, *reason));
}

StagedFile::~StagedFile() = default; // an uncommitted save file removes what it wrote

void StagedFile::commit() {
    if (!file_->commit())
        throw Error(createErrorText(path_, file_->errorString()));
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    if (const std::optional<QString> reason = replaceFile(path, bytes))
        throw Error(createErrorText(path, *reason));
}

QString loadFile(const QString& path) {
    return fromBytes(readBytes(path));
}

void saveFile(const QString& path, const QString& holder) {
    writeBytes(path, toBytes(holder));
}

QStringList lines(const QString& holder) {
    if (holder.isEmpty())
        return {};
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    return utf8.hasError() ? holder : decoded;
}

QString fromUser(const QString& typed) {
    return QString::fromLatin1(typed.toUtf8());
}

} // namespace qv::text
