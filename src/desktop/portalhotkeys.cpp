// SPDX-License-Identifier: GPL-3.0-or-later
#include "portalhotkeys.h"

#include "x11keys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace qv {

// Writes a shortcut as a struct of its id and its properties map, the portal's entry for a
// shortcut.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads the fields in the order operator<< writes them; the constructor registers both types so
// qdbus_cast can use them.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

// Ending something needs no portal started for it.
QDBusMessage closeCall(const QString& path, const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), path, interface, QStringLiteral("Close"));
    call.setAutoStartService(false);
    return call;
}

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// How long the desktop may take to answer. Binding may wait on the user,
// who may be asked to confirm or choose the triggers.
constexpr int kCallTimeoutMs = 25'000;
// The method call itself is bounded by kCallTimeoutMs; these bound the Response signal that
// follows: 30 s for CreateSession and ListShortcuts, five minutes for BindShortcuts.
constexpr int kAnswerTimeoutMs = 30'000;
constexpr int kBindTimeoutMs = 5 * 60'000;

// The Request object's path that a call with this handle token gets.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    // The unique name without its leading colon and with dots as underscores: ":1.42" with token
    // "qvplayer7" gives .../request/1_42/qvplayer7.
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

// Waits for one Request object's Response signal, or gives up after a time.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    // The time limit runs from construction, before the call is sent. On timeout the Request is
    // closed and the waiter ends with response 2 and no results, the same as a failed call.
    ResponseWaiter(QDBusConnection bus, int timeoutMs, QObject* parent)
        : QObject(parent), bus_(std::move(bus)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            qCDebug(lcHotkeys) << "the desktop portal gave no answer on" << path_;
            bus_.send(closeCall(path_, QStringLiteral("org.freedesktop.portal.Request")));
            finish(2, {});
        });
        timer_.start(timeoutMs);
    }

    // Moves the subscription to a new path; the path already watched is left as it is, so a portal
    // that returns the predicted path keeps the first match.
    void watch(const QString& path) {
        if (path == path_)
            return;
        unwatch();
        path_ = path;
        bus_.connect(kService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    // Only the first finish counts: a later Response, timeout or call error is dropped.
    // deleteLater keeps the waiter alive while the answered slots run.
    void finish(uint response, const QVariantMap& results) {
        if (done_)
            return;
        done_ = true;
        unwatch();
        deleteLater();
        emit answered(response, results);
    }

signals:
    void answered(uint response, const QVariantMap& results);

private slots:
    void onResponse(uint response, const QVariantMap& results) { finish(response, results); }

private:
    // The disconnect must name the same service, path, interface, signal and slot as watch's
    // connect, or the match stays.
    void unwatch() {
        if (!path_.isEmpty())
            bus_.disconnect(kService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                            QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    QDBusConnection bus_;
    QString path_;
    QTimer timer_;
    bool done_ = false;
};

// The metatypes are registered before anything marshals shortcuts. The zero-interval single-shot
// timer gathers every registration made in one turn of the event loop into a single bind. Without
// a bus the status is Unavailable and nothing is ever sent.
PortalHotkeys::PortalHotkeys(QDBusConnection bus, QObject* parent)
    : HotkeyRoute(parent), bus_(std::move(bus)) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    bindTimer_.setSingleShot(true);
    bindTimer_.setInterval(0);
    connect(&bindTimer_, &QTimer::timeout, this, &PortalHotkeys::bindIfChanged);
    if (!bus_.isConnected()) {
        qCDebug(lcHotkeys) << "no session bus: no desktop portal for the hotkeys";
        status_ = Status::Unavailable;
        return;
    }
    // Both portal signals are subscribed before any session exists; the handlers drop those for
    // other sessions.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusMessage)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(onShortcutsChanged(QDBusMessage)));
    start();
}

// Closing the session lets go of its shortcuts; the message is sent without waiting for a reply.
PortalHotkeys::~PortalHotkeys() {
    if (!session_.isEmpty())
        bus_.send(closeCall(session_, QStringLiteral("org.freedesktop.portal.Session")));
}

// The row is kept even when no portal is available. True means the combination has a portal
// trigger, not that the desktop has bound it: binding follows on the timer.
bool PortalHotkeys::registerHotkey(int id, shortcut::Value value) {
    Row& r = rowFor(id);
    r.value = value;
    r.claimed = true;
    if (status_ == Status::Unavailable)
        return false;
    bindTimer_.start();
    // A combination the desktop cannot be told of is no claim.
    return !shortcut::xdgTrigger(value).isEmpty();
}

void PortalHotkeys::unregisterHotkey(int id) {
    // The desktop binds whole sets: the next registration sends the set
    // without it. Shutdown needs nothing sent; the session ends with it.
    if (Row* r = row(id))
        r->claimed = false;
}

// describe may come before registerHotkey, so rowFor creates the row; a new description reaches
// the desktop only with the next bind, since describe schedules none.
void PortalHotkeys::describe(int id, const QString& name, const QString& description) {
    Row& r = rowFor(id);
    r.name = name;
    r.description = description;
}

PortalHotkeys::Row* PortalHotkeys::row(int id) {
    const auto it = std::ranges::find(rows_, id, &Row::id);
    return it == rows_.end() ? nullptr : &*it;
}

// A new row is unclaimed and named after its id, "hotkey-5" for id 5; the name is the shortcut id
// sent to the desktop and looked up in onActivated.
PortalHotkeys::Row& PortalHotkeys::rowFor(int id) {
    if (Row* r = row(id))
        return *r;
    Row r;
    r.id = id;
    r.name = QStringLiteral("hotkey-%1").arg(id);
    rows_.push_back(std::move(r));
    return rows_.back();
}

// Only claimed rows whose value has a portal trigger enter the set.
PortalShortcuts PortalHotkeys::wanted() const {
    PortalShortcuts set;
    for (const Row& r : rows_) {
        const QString trigger = shortcut::xdgTrigger(r.value);
        if (!r.claimed || trigger.isEmpty())
            continue;
        set.append(PortalShortcut{r.name,
                                  {{QStringLiteral("description"), r.description},
                                   {QStringLiteral("preferred_trigger"), trigger}}});
    }
    return set;
}

void PortalHotkeys::setStatus(Status status) {
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged();
}

// Adds a fresh handle_token to the options at optionsIndex (3 for BindShortcuts, 1 for
// ListShortcuts), then makes the call; done gets the Response, or response 2 on a failure or
// timeout.
template <typename Done>
void PortalHotkeys::request(const QString& method, const QVariantList& arguments, int optionsIndex,
                            int timeoutMs, Done done) {
    // The counter is shared with session tokens, so each token this object sends differs.
    const QString token = QStringLiteral("qvplayer%1").arg(++nextToken_);
    QVariantList args = arguments;
    QVariantMap options = args[optionsIndex].toMap();
    options.insert(QStringLiteral("handle_token"), token);
    args[optionsIndex] = options;

    // Listening starts before the call, or a quick answer would be missed.
    auto* waiter = new ResponseWaiter(bus_, timeoutMs, this);
    waiter->watch(requestPath(bus_, token));
    connect(waiter, &ResponseWaiter::answered, this, done);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    // The watcher is the waiter's child: once a timeout has finished the waiter, a late reply is
    // never handled.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), waiter);
    connect(watcher, &QDBusPendingCallWatcher::finished, waiter,
            [waiter, method](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    qCDebug(lcHotkeys)
                        << "desktop portal:" << method << "failed:" << reply.error().message();
                    waiter->finish(2, {});
                    return;
                }
                // Portals before 0.9 chose the path themselves.
                waiter->watch(reply.value().path());
            });
}

// Register, then a Get of the shortcuts interface's version, then the session. A failed
// registration is only logged; only a failed version read marks the portal Unavailable.
void PortalHotkeys::start() {
    // Newer portals know host programs only by the app id they register
    // first; older ones have no registry, which is fine.
    const QString appId = QGuiApplication::desktopFileName().isEmpty()
                              ? QStringLiteral(QV_APP_ID)
                              : QGuiApplication::desktopFileName();
    QDBusMessage registration = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registration.setArguments({appId, QVariantMap()});
    auto* registered =
        new QDBusPendingCallWatcher(bus_.asyncCall(registration, kCallTimeoutMs), this);
    connect(
        registered, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (w->isError())
                qCDebug(lcHotkeys)
                    << "desktop portal without an app registry:" << w->error().name();

            QDBusMessage version = QDBusMessage::createMethodCall(
                kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            version.setArguments({kInterface, QStringLiteral("version")});
            auto* checked =
                new QDBusPendingCallWatcher(bus_.asyncCall(version, kCallTimeoutMs), this);
            connect(checked, &QDBusPendingCallWatcher::finished, this,
                    [this](QDBusPendingCallWatcher* c) {
                        c->deleteLater();
                        if (c->isError()) {
                            qCDebug(lcHotkeys) << "the desktop offers no global shortcuts portal:"
                                               << c->error().message();
                            setStatus(Status::Unavailable);
                            return;
                        }
                        createSession();
                    });
        });
}

// The session's own token sits in the options beside the handle_token that request adds. Only
// response 0 with a session handle gives Working; anything else is Refused.
void PortalHotkeys::createSession() {
    const QVariantMap options{
        {QStringLiteral("session_handle_token"), QStringLiteral("qvplayer%1").arg(++nextToken_)}};
    request(QStringLiteral("CreateSession"), {options}, 0, kAnswerTimeoutMs,
            [this](uint response, const QVariantMap& results) {
                const QString session = results.value(QStringLiteral("session_handle")).toString();
                if (response != 0 || session.isEmpty()) {
                    qCDebug(lcHotkeys)
                        << "the desktop refused a shortcuts session, answer" << response;
                    setStatus(Status::Refused);
                    return;
                }
                session_ = session;
                setStatus(Status::Working);
                // The list picks up triggers the desktop already holds; the bind sends what
                // registrations gathered while the session was being made.
                listShortcuts();
                bindIfChanged();
            });
}

void PortalHotkeys::listShortcuts() {
    request(QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()}, 1, kAnswerTimeoutMs,
            [this](uint response, const QVariantMap& results) {
                // A failed list is ignored; the bind's answer brings the triggers as well.
                if (response == 0)
                    takeTriggers(
                        qdbus_cast<PortalShortcuts>(results.value(QStringLiteral("shortcuts"))));
            });
}

// One bind at a time: changes made meanwhile wait for onBound's call. asked_ holds the set last
// sent, so an unchanged set, an empty one at the start among them, sends nothing.
void PortalHotkeys::bindIfChanged() {
    if (session_.isEmpty() || binding_)
        return;
    const PortalShortcuts set = wanted();
    if (set == asked_)
        return;
    asked_ = set;
    binding_ = true;
    // Records whether this session had no successful bind yet, so that a refused first bind is not
    // retried with a new session.
    const bool fresh = !sessionBound_;
    qCDebug(lcHotkeys) << "binding" << set.size() << "shortcuts through the desktop portal";
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(set), QString(),
             QVariantMap()},
            3, kBindTimeoutMs, [this, fresh](uint response, const QVariantMap& results) {
                onBound(response, results, fresh);
            });
}

// Response 0 is success and 1 the user's cancel; 2 also stands for this code's own timeouts and
// call errors. A new session is tried once, until the next success resets retried_.
void PortalHotkeys::onBound(uint response, const QVariantMap& results, bool freshSession) {
    binding_ = false;
    if (response == 0) {
        sessionBound_ = true;
        retried_ = false;
        takeTriggers(qdbus_cast<PortalShortcuts>(results.value(QStringLiteral("shortcuts"))));
        setStatus(Status::Working);
    } else if (response == 2 && !freshSession && !retried_) {
        // Some desktops bind a session once: a changed set goes to a new one.
        qCDebug(lcHotkeys) << "the desktop refused to bind again; trying a new session";
        retried_ = true;
        bus_.send(closeCall(session_, QStringLiteral("org.freedesktop.portal.Session")));
        session_.clear();
        sessionBound_ = false;
        // Clearing asked_ lets the new session's bind send the whole set again; createSession
        // binds on its own, hence the return.
        asked_.clear();
        createSession();
        return;
    } else {
        qCDebug(lcHotkeys) << (response == 1 ? "the user cancelled the hotkeys"
                                             : "the desktop refused the hotkeys")
                           << "(answer" << response << ")";
        setStatus(Status::Refused);
    }
    // After a refusal this sends again only if the set now differs from the refused one.
    bindIfChanged(); // the set may have changed meanwhile
}

// Triggers are keyed by shortcut id and added or replaced, never removed.
void PortalHotkeys::takeTriggers(const PortalShortcuts& shortcuts) {
    for (const PortalShortcut& s : shortcuts) {
        const QVariant trigger = s.properties.value(QStringLiteral("trigger_description"));
        desktopTriggers_.insert(s.id, trigger);
        qCDebug(lcHotkeys) << "desktop shortcut" << s.id << "is" << trigger.toString();
    }
}

// Presses for another session, or for a row that is unclaimed or has no value, are dropped.
void PortalHotkeys::onActivated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || session_.isEmpty() ||
        qdbus_cast<QDBusObjectPath>(args[0]).path() != session_)
        return;
    const QString name = args[1].toString();
    const auto it = std::ranges::find(rows_, name, &Row::name);
    if (it == rows_.end() || !it->claimed || it->value == 0) {
        qCDebug(lcHotkeys) << "the desktop pressed an unknown shortcut" << name;
        return;
    }
    const QVariantMap options = args.size() > 3 ? qdbus_cast<QVariantMap>(args[3]) : QVariantMap();
    const shortcut::Value value = it->value;
    // The activation token can be read while the hotkeyPressed slots run; the QPointer skips the
    // clearing if a slot deleted this object.
    const QPointer<PortalHotkeys> alive(this);
    activationToken_ = options.value(QStringLiteral("activation_token")).toString();
    emit hotkeyPressed(value);
    if (alive)
        activationToken_.clear();
}

// Only changes to this object's own session are taken.
void PortalHotkeys::onShortcutsChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || qdbus_cast<QDBusObjectPath>(args[0]).path() != session_)
        return;
    takeTriggers(qdbus_cast<PortalShortcuts>(args[1]));
}

} // namespace qv

#include "portalhotkeys.moc"
