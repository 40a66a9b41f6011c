// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell.h"

#include "logging.h"
#include "servers.h"
#include "textfile.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace qv::shell {
namespace {
// The test hook installed by setOpener; while it is empty, hand falls through to QDesktopServices.
Opener opener;

// Every address and file leaves through here, so a recorder set with setOpener sees exactly what
// the desktop would get; its bool is what open and openFile report.
bool hand(const QUrl& url) {
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}
} // namespace

namespace {
QUrl checked(QUrl url, const QString& portalBase) {
    if (url.isEmpty() || !url.isValid())
        return {};
    if (url.isRelative()) {
        // A song link written relative on the portal's page belongs to the portal.
        url = QUrl(portalBase + QLatin1Char('/')).resolved(url);
    }
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host, so it needs a non-empty path (the recipient) instead.
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QUrl() : url;
    // http and https also need a host, so "http:foo" is refused, as is every other scheme, such as
    // file.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return url;
    return {};
}

// An invalid QUrl is how checked signals a refusal; the raw address is logged because the refused
// QUrl carries nothing useful.
bool open(const QUrl& url, const QString& address) {
    if (!url.isValid()) {
        qCDebug(lcNet) << "not opened, no web or mail address:" << address;
        return false;
    }
    if (!hand(url)) {
        qCDebug(lcNet).noquote() << "the desktop did not open" << url.toDisplayString();
        return false;
    }
    return true;
}
} // namespace

QUrl resolve(const QString& address, const QString& portalBase) {
    return checked(QUrl(address.trimmed(), QUrl::TolerantMode), portalBase);
}

QUrl resolveLink(const QString& holder, const QString& portalBase) {
    return checked(text::linkUrl(holder.trimmed()), portalBase);
}

bool openAddress(const QString& address) {
    return open(resolve(address, Servers::current().portal), address);
}

bool openLink(const QString& holder) {
    return open(resolveLink(holder, Servers::current().portal), text::display(holder));
}

bool openFile(const QString& path) {
    const QFileInfo info(path);
    // isFile refuses directories and missing paths before the desktop sees them; the absolute path
    // keeps fromLocalFile from building a relative file URL.
    if (!info.isFile() || !hand(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        qCDebug(lcNet) << "the desktop did not open the file" << path;
        return false;
    }
    return true;
}

// Returns the previous opener so a test can put it back; an empty Opener restores the desktop.
Opener setOpener(Opener next) {
    Opener previous = std::move(opener);
    opener = std::move(next);
    return previous;
}

} // namespace qv::shell
