// SPDX-License-Identifier: GPL-3.0-or-later
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "textfile.h"

namespace qv::paths {
namespace {
// Test overrides for the two base directories; an empty string means the real directory is used.
QString exeOverride;
QString workOverride;
// Set only by settleInstallation; until it runs, serversIni and skinDirs behave as in a portable
// installation.
bool userFolder = false;

// cleanPath removes doubled separators and "." or ".." parts, so join("/opt/qv/", "skins") gives
// "/opt/qv/skins".
QString join(const QString& base, const QString& relative) {
    return QDir::cleanPath(base + QLatin1Char('/') + relative);
}
} // namespace

QString exeDir() {
    return exeOverride.isEmpty() ? QCoreApplication::applicationDirPath() : exeOverride;
}

QString workDir() {
    return workOverride.isEmpty() ? QDir::currentPath() : workOverride;
}

void setExeDir(const QString& dir) {
    exeOverride = dir;
}
void setWorkDir(const QString& dir) {
    workOverride = dir;
}

QString exeFile(const QString& relative) {
    return join(exeDir(), relative);
}
QString workFile(const QString& relative) {
    return join(workDir(), relative);
}

namespace {

// Always the real executable folder, never exeOverride, so shipped files are still found there
// after settleInstallation moves exeDir to a user's folder.
QString programDir() {
    return QCoreApplication::applicationDirPath();
}

bool portable(const QString& dir) {
    const QFileInfo folder(dir);
    // Both must hold: a read-only folder with the layout, or a writable one without it, counts as
    // system-wide.
    return folder.isWritable() && QFileInfo(dir + QStringLiteral("/Playlists")).isDir();
}

// The layout a portable installation is shipped with; what is there stays.
std::optional<QString> layOut(const QString& dir) {
    const QDir root(dir);
    // mkpath also succeeds on a folder that already exists, so laying out again on each start only
    // fills in what is missing.
    for (const char* sub : {"Playlists", "temp", "updater", "skins"}) {
        if (!root.mkpath(QLatin1String(sub)))
            return QStringLiteral("Cannot create folder \"%1\"")
                .arg(root.filePath(QLatin1String(sub)));
    }
    const auto seed = [&](const QString& relative, const QByteArray& bytes,
                          text::Links links) -> std::optional<QString> {
        const QString path = root.filePath(relative);
        // An existing file is kept as it is, not reset.
        if (QFileInfo::exists(path))
            return std::nullopt;
        return text::replaceFile(path, bytes, links);
    };
    if (auto failure = seed(QStringLiteral("Playlists/playlists.ini"), {}, text::Links::Follow))
        return failure;
    // The version shipped beside the executable, as a portable installation has it.
    QByteArray version = "1\r\n";
    if (QFile shipped(programDir() + QStringLiteral("/updater/version.ini"));
        shipped.open(QIODevice::ReadOnly))
        version = shipped.read(64);
    return seed(QStringLiteral("updater/version.ini"), version, text::Links::Replace);
}

} // namespace

std::optional<QString> settleInstallation() {
    QString dir = programDir();
    // Decided on each call from the executable's folder; the result is kept for
    // systemInstallation, serversIni and skinDirs.
    userFolder = !portable(dir);
    if (userFolder) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/" QV_APP_ID);
        if (auto failure = layOut(dir))
            return failure;
    }
    // Replaces any earlier test override of exeDir.
    setExeDir(dir);
    if (!QDir::setCurrent(dir))
        return QStringLiteral("Cannot enter folder \"%1\"").arg(dir);
    return std::nullopt;
}

bool systemInstallation() {
    return userFolder;
}

QString serversIni() {
    const QString own = exeFile(QStringLiteral("servers.ini"));
    // The installation folder's own file wins whenever it exists; portable installations never
    // fall back to /etc.
    if (!userFolder || QFileInfo::exists(own))
        return own;
    return QStringLiteral("/etc/" QV_APP_ID "/servers.ini");
}

QStringList skinDirs() {
    QStringList dirs{exeFile(QStringLiteral("skins"))};
    // The user's skins come first, so a user's skin with the same name is found before the shipped
    // one.
    if (userFolder)
        dirs << programDir() + QStringLiteral("/skins");
    return dirs;
}

} // namespace qv::paths
