// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>

namespace qv {

// One notification bubble for the song playing, through the desktop's
// notification service (org.freedesktop.Notifications): each announcement
// replaces the last one's bubble. Calls never wait for the bus; without a
// service nothing is shown and "qv.desktop" says why.
class SongNotifier : public QObject {
    Q_OBJECT
public:
    explicit SongNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Announces the title, when enabled.
    void announce(const QString& title);

private:
    QDBusConnection bus_;
    bool enabled_ = false;
    uint shown_ = 0; // the bubble to replace; 0 for none yet
    bool asking_ = false;
    QString waiting_; // the title to tell once the desktop has answered
    bool missingTold_ = false;
};

// Holds the machine from suspending while music plays, through the desktop
// portal (org.freedesktop.portal.Inhibit, suspend only: the screen still
// locks and blanks). One hold at a time; let go through its request's Close.
// Without the portal nothing is held and "qv.desktop" says why.
class SuspendInhibitor : public QObject {
    Q_OBJECT
public:
    static constexpr uint kSuspend = 4; // the portal's flag; 8 would be "idle"

    explicit SuspendInhibitor(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    // Lets go of a hold, waiting briefly for the bus: the program is ending.
    ~SuspendInhibitor() override;

    void setPlaying(bool playing);
    bool holding() const { return wanted_; }

private:
    void inhibit();
    void release(const QString& handle, bool wait);

    QDBusConnection bus_;
    bool wanted_ = false; // a hold is asked for or held
    bool asking_ = false; // the Inhibit call is under way
    QDBusPendingReply<QDBusObjectPath> asked_;
    QString handle_; // the held request's object path
};

} // namespace qv
