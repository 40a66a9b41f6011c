// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The two base directories of the program, each resolved in one place.
// Tests point them at a temporary installation.
namespace qv::paths {

// The installation folder ("settings.ini", "skins", "servers.ini"): the
// executable's own in a portable installation, the user's own in a
// system-wide one (see settleInstallation).
QString exeDir();
// The working directory ("temp", "updater", most of "Playlists").
QString workDir();

// Overrides for tests; an empty path returns to the real directory.
void setExeDir(const QString& dir);
void setWorkDir(const QString& dir);

// A path below the base directory, joined with '/'.
QString exeFile(const QString& relative);
QString workFile(const QString& relative);

// Decides the installation folder once at start, before anything is read,
// and makes it the working directory as well, wherever the program was
// started from. It is the executable's own folder when that is writable and
// holds the portable layout (a "Playlists" folder). Otherwise the program
// was installed system-wide: each user gets a folder of their own,
// $XDG_DATA_HOME/APPID (~/.local/share/APPID), laid out on the first start,
// and nothing is ever written beside the executable. The reason when the
// folder cannot be made or entered.
std::optional<QString> settleInstallation();
// Whether settleInstallation chose a user's folder.
bool systemInstallation();
// The servers.ini the program reads: the installation folder's; in a
// system-wide installation without one, the administrator's in /etc/APPID/.
QString serversIni();
// The folders skins are listed and found in, in that order: the
// installation folder's, then, system-wide, the shipped ones beside the
// executable.
QStringList skinDirs();

} // namespace qv::paths
