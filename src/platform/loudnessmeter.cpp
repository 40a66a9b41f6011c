// SPDX-License-Identifier: GPL-3.0-or-later
#include "loudnessmeter.h"

#include "error.h"
#include "logging.h"
#include "mpvapi.h"
#include "textfile.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>

namespace qv {

namespace {

using mpv::api;

// Besides the headless options: decoded untimed into nothing, through the
// loudness filter; the file stays open at its end so the filter's figures
// can be read there.
constexpr const char* kOptions[][2] = {
    {"ao", "null"},
    {"ao-null-untimed", "yes"},
    {"keep-open", "yes"},
    {"af", "@meter:lavfi=[ebur128=metadata=1:peak=sample]"},
};

// A song that takes longer than this to arrive and decode is given up.
constexpr int kLongestMeasureMs = 120000;

// The reply id given to the eof-reached observation; drain compares reply_userdata with it, so
// property events for anything else are ignored.
constexpr uint64_t kEofReached = 1;

// The filter reports its figures as strings; a value in any other format counts as absent.
QString nodeText(const mpv_node& node) {
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

} // namespace

// One measurement: a libmpv of its own, destroyed with it, so no figure of
// one song reaches the next.
struct LoudnessMeter::Run {
    Run(LoudnessMeter& meter, QString address, QString songName)
        : owner(meter), url(std::move(address)), song(std::move(songName)) {}

    ~Run() {
        if (handle)
            mpv::destroy(handle);
    }

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Any failed step throws Error, and the scope guard then destroys the half-built handle; the
    // run owns the handle only once loadfile has been queued.
    void start(const QStringList& extraOptions) {
        mpv_handle* const h = mpv::create();
        auto destroy = qScopeGuard([&] { api().mpv_terminate_destroy(h); });
        const auto check = [](int code, const QString& what) {
            if (code < 0)
                throw Error(QStringLiteral("%1: %2").arg(what, mpv::errorText(code)));
        };
        const auto setOption = [h](const QByteArray& name, const QByteArray& value) {
            mpv::setOption(h, name, value);
        };
        for (const auto& [name, value] : mpv::kHeadlessOptions)
            setOption(name, value);
        for (const auto& [name, value] : kOptions)
            setOption(name, value);
        // Only "name=value" entries for the network or TLS are copied. For example,
        // "tls-ca-file=/x.pem" sets tls-ca-file to "/x.pem", while "=x" (empty name) and
        // "volume=50" are skipped.
        for (const QString& option : extraOptions) {
            const qsizetype eq = option.indexOf(u'=');
            if (eq > 0 && (option.startsWith(QLatin1String("tls-")) ||
                           option.startsWith(QLatin1String("network-"))))
                setOption(option.left(eq).toUtf8(), option.mid(eq + 1).toUtf8());
        }
        check(api().mpv_initialize(h), QStringLiteral("The loudness meter could not start"));
        // With keep-open the file stays open at its end instead of closing, so this flag, not
        // END_FILE, marks a complete measurement.
        check(api().mpv_observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG),
              QStringLiteral("The loudness meter could not watch the end"));
        api().mpv_set_wakeup_callback(h, &Run::wakeUp, this);
        const QByteArray utf8 = url.toUtf8();
        const char* command[] = {"loadfile", utf8.constData(), nullptr};
        check(api().mpv_command_async(h, 0, command),
              QStringLiteral("The loudness meter could not open the song"));
        // From here the destructor destroys the handle.
        destroy.dismiss();
        handle = h;
    }

    // Runs on a libmpv thread, so it only queues drain onto the meter's thread. The exchange lets
    // one queued call stand for any number of wake-ups until drain clears the flag.
    static void wakeUp(void* context) {
        auto* const run = static_cast<Run*>(context);
        if (!run->wakeUpPending.exchange(true))
            QMetaObject::invokeMethod(
                &run->owner,
                [meter = QPointer<LoudnessMeter>(&run->owner), id = run->id] {
                    // By the time the queued call runs, the meter may be gone or its run replaced
                    // or finished; the QPointer and id checks then make it do nothing.
                    if (meter && meter->run_ && meter->run_->id == id)
                        meter->run_->drain();
                },
                Qt::QueuedConnection);
    }

    // Handles the events; may finish (destroy) this run, so it returns at once then.
    void drain() {
        // Cleared before reading, so a wake-up that arrives during the loop queues another drain
        // instead of being lost.
        wakeUpPending = false;
        while (handle) {
            // A timeout of 0 returns at once, and MPV_EVENT_NONE ends the loop when the queue is
            // empty.
            const mpv_event* const event = api().mpv_wait_event(handle, 0);
            switch (event->event_id) {
            case MPV_EVENT_NONE:
                return;
            case MPV_EVENT_START_FILE:
                started = true;
                break;
            // END_FILE is treated as a failed measurement: the error or "no sound" is logged and
            // the run finishes with nothing.
            case MPV_EVENT_END_FILE: {
                const auto& end = *static_cast<const mpv_event_end_file*>(event->data);
                qCDebug(lcPlayer).noquote()
                    << "the loudness of" << url << "could not be measured:"
                    << (end.error < 0 ? mpv::errorText(end.error) : QStringLiteral("no sound"));
                // finish destroys this run, so the return keeps the loop from touching freed
                // members.
                owner.finish(std::nullopt);
                return;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto& property = *static_cast<const mpv_event_property*>(event->data);
                // The eof flag counts only after START_FILE has been seen; a true flag means
                // decoding reached the song's end.
                if (started && event->reply_userdata == kEofReached &&
                    property.format == MPV_FORMAT_FLAG && *static_cast<const int*>(property.data)) {
                    std::optional<loudness::Measure> whole = figures(true);
                    if (!whole)
                        qCDebug(lcPlayer).noquote()
                            << "the loudness meter gave no figures for" << url;
                    owner.finish(whole);
                    return;
                }
                break;
            }
            default:
                break;
            }
        }
    }

    // Reads the latest figures of the filter labelled "meter"; whole tells fromMeterText whether
    // they cover the full song (true at the end, false for partialGain).
    std::optional<loudness::Measure> figures(bool whole) const {
        if (!handle)
            return std::nullopt;
        mpv_node node{};
        if (api().mpv_get_property(handle, "af-metadata/meter", MPV_FORMAT_NODE, &node) < 0)
            return std::nullopt;
        // Frees the node's contents on every return after a successful get.
        const auto freeNode = qScopeGuard([&] { api().mpv_free_node_contents(&node); });
        if (node.format != MPV_FORMAT_NODE_MAP)
            return std::nullopt;
        QString integrated;
        QString peak;
        for (int i = 0; i < node.u.list->num; ++i) {
            const QLatin1String key(node.u.list->keys[i]);
            if (key == QLatin1String("lavfi.r128.I"))
                integrated = nodeText(node.u.list->values[i]);
            else if (key == QLatin1String("lavfi.r128.sample_peak"))
                peak = nodeText(node.u.list->values[i]);
        }
        return loudness::fromMeterText(integrated, peak, whole);
    }

    LoudnessMeter& owner;
    const QString url;
    const QString song;
    // Each run takes a new id starting at 1, so a queued drain meant for a finished run never
    // matches its successor.
    const quint64 id = ++lastId;
    mpv_handle* handle = nullptr;
    // Atomic because wakeUp sets it on libmpv's thread while drain clears it on the meter's.
    std::atomic<bool> wakeUpPending{false};
    bool started = false;
    // A member of the run, so it dies with the run and an old timeout cannot finish a newer
    // measurement.
    QTimer limit;

    static inline quint64 lastId = 0;
};

LoudnessMeter::LoudnessMeter(QStringList extraOptions, QString cacheFile, QObject* parent)
    : QObject(parent), extraOptions_(std::move(extraOptions)), cacheFile_(std::move(cacheFile)) {}

LoudnessMeter::~LoudnessMeter() = default;

// The file is read at first use. An unreadable file (an Error) gives an empty cache, and the read
// is not retried.
loudness::Cache& LoudnessMeter::cache() {
    if (!cache_) {
        try {
            cache_ = loudness::Cache::fromBytes(text::readBytes(cacheFile_));
        } catch (const Error& e) {
            qCDebug(lcPlayer).noquote() << "no loudness remembered:" << e.text();
            cache_.emplace();
        }
    }
    return *cache_;
}

// A stored measure comes first. A song that failed plays at 0 dB, and an unknown song gives
// nothing until it is measured.
std::optional<double> LoudnessMeter::gainOf(const QString& song) {
    if (const std::optional<loudness::Measure> m = cache().find(song))
        return loudness::gainDb(*m);
    // unmeasurable_ is kept only in memory; only measures are written to the file.
    if (unmeasurable_.contains(song))
        return 0.0;
    return std::nullopt;
}

void LoudnessMeter::measure(const QString& url, const QString& song) {
    // Destroying the old Run first tears down its handle and timer, so it never emits measured.
    run_.reset();
    auto run = std::make_unique<Run>(*this, url, song);
    try {
        run->start(extraOptions_);
    } catch (const Error& e) {
        qCDebug(lcPlayer).noquote() << "no loudness meter:" << e.text();
        unmeasurable_.insert(song);
        // Queued so the signal reaches the caller after measure returns, as a real measurement's
        // would.
        QMetaObject::invokeMethod(
            this, [this, url] { emit measured(url); }, Qt::QueuedConnection);
        return;
    }
    run->limit.setSingleShot(true);
    connect(&run->limit, &QTimer::timeout, this, [this] {
        qCDebug(lcPlayer).noquote() << "the loudness of" << run_->url << "took too long to measure";
        finish(std::nullopt);
    });
    run->limit.start(kLongestMeasureMs);
    // Queued drains run only after measure returns, so by then run_ is this run and its id
    // matches.
    run_ = std::move(run);
}

QString LoudnessMeter::measuring() const {
    return run_ ? run_->url : QString();
}

// Taken mid-decode, these figures cover only the part decoded so far.
std::optional<double> LoudnessMeter::partialGain() const {
    const std::optional<loudness::Measure> m = run_ ? run_->figures(false) : std::nullopt;
    if (!m)
        return std::nullopt;
    return loudness::gainDb(*m);
}

void LoudnessMeter::finish(std::optional<loudness::Measure> measure) {
    // Copied before the reset, because the Run holding them is destroyed there.
    const QString url = run_->url;
    const QString song = run_->song;
    // The handle is gone before the signal, so a slot that calls measure again starts cleanly.
    run_.reset();
    if (measure) {
        cache().store(song, *measure);
        // The whole cache is rewritten after each measurement; a failed write is only logged, and
        // the value stays in memory.
        if (const std::optional<QString> failure =
                text::replaceFile(cacheFile_, cache().toBytes(), text::Links::Replace))
            qCDebug(lcPlayer).noquote() << "the loudness could not be remembered:" << *failure;
    } else {
        unmeasurable_.insert(song);
    }
    emit measured(url);
}

} // namespace qv
