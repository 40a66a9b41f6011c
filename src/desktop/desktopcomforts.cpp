// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopcomforts.h"

#include "logging.h"
#include "paths.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

namespace qv {

namespace {

// Calls on the bus give up rather than leave a hold or a bubble pending.
constexpr int kCallTimeoutMs = 5000;
// At the end the Close is waited for this long at most.
constexpr int kClosingWaitMs = 1000;
// Names each hold's request, unique on the program's bus connection.
quint64 lastRequest = 0;

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The icon the bubble shows: the theme's icon of the application id, or in a
// portable installation the picture beside the executable.
QString appIcon() {
    const QString picture = paths::exeFile(QStringLiteral("qvplayer.png"));
    if (!paths::systemInstallation() && QFileInfo::exists(picture))
        return QUrl::fromLocalFile(picture).toString();
    return QStringLiteral(QV_APP_ID);
}

} // namespace

SongNotifier::SongNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void SongNotifier::announce(const QString& title) {
    if (!enabled_ || title.isEmpty())
        return;
    // The bubble to replace is known once the last call is answered; until
    // then only the latest title waits.
    if (asking_) {
        waiting_ = title;
        return;
    }
    if (!bus_.isConnected()) {
        if (!std::exchange(missingTold_, true))
            qCDebug(lcDesktop) << "no song notifications: no session bus";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("transient"), true},
                            {QStringLiteral("desktop-entry"), QStringLiteral(QV_APP_ID)}};
    call << QCoreApplication::applicationName() << shown_ << appIcon() << title << QString()
         << QStringList() << hints << -1;
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            if (!std::exchange(missingTold_, true))
                qCDebug(lcDesktop).noquote() << "no song notifications:" << reply.error().message();
        } else {
            missingTold_ = false;
            shown_ = reply.value();
        }
        if (!waiting_.isEmpty())
            announce(std::exchange(waiting_, {}));
    });
}

SuspendInhibitor::SuspendInhibitor(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

SuspendInhibitor::~SuspendInhibitor() {
    // A hold still being granted is waited for (the call's own time-out
    // bounds it), so that it is not left behind.
    if (asking_) {
        asked_.waitForFinished();
        if (!asked_.isError())
            handle_ = asked_.value().path();
    }
    if (!handle_.isEmpty())
        release(handle_, true);
}

void SuspendInhibitor::setPlaying(bool playing) {
    if (playing == wanted_)
        return;
    wanted_ = playing;
    if (playing && !asking_ && handle_.isEmpty())
        inhibit();
    else if (!playing && !handle_.isEmpty())
        release(std::exchange(handle_, {}), false);
    // A hold still being asked for is let go once it is granted.
}

void SuspendInhibitor::inhibit() {
    if (!bus_.isConnected()) {
        qCDebug(lcDesktop) << "suspend is not held back: no session bus";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
        QStringLiteral("Inhibit"));
    const QVariantMap options{
        {QStringLiteral("reason"), QStringLiteral("Playing music")},
        {QStringLiteral("handle_token"), QStringLiteral("qvplayer%1_%2")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(++lastRequest)}};
    call << QString() << kSuspend << options;
    asking_ = true;
    asked_ = bus_.asyncCall(call, kCallTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(asked_, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            qCDebug(lcDesktop).noquote() << "suspend is not held back:" << reply.error().message();
            return;
        }
        const QString handle = reply.value().path();
        if (wanted_)
            handle_ = handle;
        else
            release(handle, false); // the music stopped meanwhile
    });
}

void SuspendInhibitor::release(const QString& handle, bool wait) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, handle, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Close"));
    if (wait) {
        bus_.call(call, QDBus::Block, kClosingWaitMs);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher] {
        watcher->deleteLater();
        if (watcher->isError())
            qCDebug(lcDesktop).noquote()
                << "the hold on suspend could not be let go:" << watcher->error().message();
    });
}

} // namespace qv
