// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpvplayer.h"

#include "error.h"
#include "logging.h"
#include "loudnessmeter.h"
#include "mpvapi.h"
#include "paths.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

namespace qv {

namespace {

using mpv::api;

// The player's options besides the headless ones. The tiny probe size keeps
// libavformat from reading seconds of an endless stream before playing it;
// songs open as fast as before.
constexpr const char* kOptions[][2] = {
    {"demuxer-lavf-probesize", "32"},
    // The queued song is opened while the current one is ending, so libmpv
    // goes on to it without closing its audio output.
    {"prefetch-playlist", "yes"},
};

// The userdata of a queued address's loadfile, told apart from the openings'.
constexpr uint64_t kQueueTag = uint64_t(1) << 62;
// How long a song's end waits for the queued song to be heard at most; the
// audio output holds well under a second.
constexpr int kHeardWaitMs = 2000;

// How long a song with no measured loudness yet waits for its measurement
// before it starts with what is known of it by then: well below what a
// listener notices.
constexpr int kMeasureWaitMs = 60;

// libmpv's per-file option that plays the song at the gain, in its own
// filter, so the gain starts and ends with the song's samples; nothing for
// no gain, which leaves the output as without levelling.
QByteArray gainOption(std::optional<double> gainDb) {
    if (!gainDb || *gainDb == 0)
        return {};
    return "af=[@qvlevel:lavfi=[volume=volume=" + QByteArray::number(*gainDb, 'f', 2) + "dB]]";
}

enum Property : uint64_t { Duration = 1, TimePos, MediaTitle, Seekable, FileSize, PausedForCache };

} // namespace

struct MpvPlayer::Engine {
    // Where the current address is in its life.
    enum class Phase {
        Idle,    // nothing opened yet
        Opening, // handed over; events of an earlier address may still arrive
        Started, // libmpv started on our playlist entry
        Loaded,  // the media is open
        Ended,   // played to its end, failed or stopped
    };

    Engine(MpvPlayer& player, QStringList options)
        : owner(player), extraOptions(std::move(options)) {}

    ~Engine() {
        // No wake-up can reach a destroyed player.
        if (handle)
            mpv::destroy(handle);
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static QString errorText(int code) { return mpv::errorText(code); }

    void check(int code, const QString& what) const {
        if (code < 0)
            throw Error(QStringLiteral("%1: %2").arg(what, errorText(code)));
    }

    void start() {
        if (handle)
            return;
        const mpv::Api& a = api();
        mpv_handle* const h = mpv::create();
        auto destroy = qScopeGuard([&] { a.mpv_terminate_destroy(h); });

        const auto setOption = [h](const QByteArray& name, const QByteArray& value) {
            mpv::setOption(h, name, value);
        };
        for (const auto& [name, value] : mpv::kHeadlessOptions)
            setOption(name, value);
        for (const auto& [name, value] : kOptions)
            setOption(name, value);
        setOption("volume", QByteArray::number(volume));
        for (const QString& option : std::as_const(extraOptions)) {
            const qsizetype eq = option.indexOf(QLatin1Char('='));
            if (eq < 0)
                setOption(option.toUtf8(), "yes");
            else
                setOption(option.left(eq).toUtf8(), option.mid(eq + 1).toUtf8());
        }
        check(a.mpv_initialize(h), QStringLiteral("The media engine libmpv could not be started"));

        const auto observe = [&](Property id, const char* name, mpv_format format) {
            check(a.mpv_observe_property(h, id, name, format),
                  QStringLiteral("The media engine could not watch %1").arg(QLatin1String(name)));
        };
        observe(Duration, "duration", MPV_FORMAT_DOUBLE);
        observe(TimePos, "time-pos", MPV_FORMAT_DOUBLE);
        observe(MediaTitle, "media-title", MPV_FORMAT_STRING);
        observe(Seekable, "seekable", MPV_FORMAT_FLAG);
        observe(FileSize, "file-size", MPV_FORMAT_INT64);
        observe(PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);

        a.mpv_set_wakeup_callback(h, &Engine::wakeUp, this);
        destroy.dismiss();
        handle = h;
    }

    // Called on one of libmpv's threads: hand the work to the owner's thread,
    // once per batch of events.
    static void wakeUp(void* context) {
        auto* const engine = static_cast<Engine*>(context);
        if (!engine->wakeUpPending.exchange(true))
            QMetaObject::invokeMethod(
                &engine->owner, [engine] { engine->drain(); }, Qt::QueuedConnection);
    }

    void drain() {
        wakeUpPending = false;
        // A slot connected to our signals may destroy the player.
        const QPointer<MpvPlayer> alive(&owner);
        while (alive && handle) {
            const mpv_event* const event = api().mpv_wait_event(handle, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            handleEvent(*event);
        }
    }

    bool active() const {
        return phase == Phase::Opening || phase == Phase::Started || phase == Phase::Loaded;
    }
    // Whether property values describe our address rather than an earlier one.
    bool current() const { return phase == Phase::Started || phase == Phase::Loaded; }

    QString activeStatus() const {
        if (paused)
            return QStringLiteral("Paused");
        if (!playbackStarted)
            return QStringLiteral("Opening...");
        if (buffering)
            return QStringLiteral("Buffering...");
        return QStringLiteral("Playing");
    }

    // Emits, so it must be the last thing an event's handling does.
    void setStatus(const QString& text) {
        if (text == status)
            return;
        status = text;
        emit owner.StatusChange();
    }

    // Each handler below reads the event first and emits last: a slot may
    // drain nested events (invalidating the event) or destroy the player.
    void handleEvent(const mpv_event& event) {
        switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY:
            if (event.reply_userdata & kQueueTag)
                queuedReply(event);
            else
                opened(event);
            break;
        case MPV_EVENT_START_FILE: {
            // Until libmpv has said which entry our address is, a file that
            // starts is one handed over before it.
            const auto id = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            startedEntry = id;
            if (queuedRunning(id)) {
                queued.started = true;
                break;
            }
            if (phase == Phase::Opening && !awaitingEntry && entry < 0)
                entry = lastEntry = id;
            if (phase == Phase::Opening && !awaitingEntry && entry == id)
                phase = Phase::Started;
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            if (queuedRunning(startedEntry))
                queued.loaded = true;
            else if (phase == Phase::Started) {
                phase = Phase::Loaded;
                refreshMediaFacts();
                keepNothingPlayedOfStream();
                emit owner.CurrentItemChange();
            }
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (queuedRunning(startedEntry))
                queued.restarted = true;
            else if (phase == Phase::Loaded) {
                playbackStarted = true;
                setStatus(activeStatus());
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
            if (queuedRunning(end.playlist_entry_id)) {
                queued.end = end; // taken up later, as it ended
                if (awaitingHeard)
                    endHeard();
            } else
                endFile(end);
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            propertyChange(event.reply_userdata,
                           *static_cast<const mpv_event_property*>(event.data));
            break;
        default:
            break;
        }
    }

    void endFile(const mpv_event_end_file& end) {
        if (!active() || end.playlist_entry_id != entry)
            return; // an earlier address, replaced by ours
        if (end.reason == MPV_END_FILE_REASON_REDIRECT && end.playlist_insert_num_entries > 0) {
            // A playlist address (a radio's list of servers): its entries
            // replace it, and libmpv goes on to the next one when one fails.
            entry = end.playlist_insert_id;
            lastEntry = entry + end.playlist_insert_num_entries - 1;
            beginEntry();
            return;
        }
        if ((end.reason == MPV_END_FILE_REASON_EOF || end.reason == MPV_END_FILE_REASON_ERROR) &&
            entry < lastEntry) {
            ++entry;
            beginEntry();
            setStatus(activeStatus());
            return;
        }
        if ((end.reason == MPV_END_FILE_REASON_EOF || end.reason == MPV_END_FILE_REASON_ERROR) &&
            queued.entry >= 0) {
            // libmpv goes on to the queued address by itself, its audio
            // output still open. After a failure it waits, held, until it is
            // taken up: the error is shown first.
            queued.reached = true;
            if (end.reason == MPV_END_FILE_REASON_EOF) {
                // The song's last sound is still in the audio output, ahead
                // of the queued song's first: its end is told once the queued
                // song is heard, so that nothing shows the next song early.
                awaitingHeard = true;
                QTimer::singleShot(kHeardWaitMs, &owner, [this, id = queued.entry] {
                    if (awaitingHeard && queued.entry == id)
                        endHeard();
                });
                return;
            }
            if (end.reason == MPV_END_FILE_REASON_ERROR) {
                int yes = 1;
                if (const int code =
                        api().mpv_set_property_async(handle, 0, "pause", MPV_FORMAT_FLAG, &yes);
                    code < 0)
                    qCDebug(lcPlayer).noquote()
                        << "the queued song could not be held:" << errorText(code);
                else
                    queued.held = true;
            }
        }
        switch (end.reason) {
        case MPV_END_FILE_REASON_QUIT:
            return;
        case MPV_END_FILE_REASON_EOF:
            finish(Stop::Ended, QStringLiteral("Media ended"));
            return;
        case MPV_END_FILE_REASON_ERROR:
            finish(Stop::Failed, QStringLiteral("Error: %1")
                                     .arg(end.error < 0 ? errorText(end.error)
                                                        : QStringLiteral("playback failed")));
            return;
        default:
            finish(Stop::Other, QStringLiteral("Stopped"));
            return;
        }
    }

    // Our song's last sound has been heard: it has ended.
    void endHeard() {
        awaitingHeard = false;
        finish(Stop::Ended, QStringLiteral("Media ended"));
    }

    void finish(Stop reason, const QString& text) {
        phase = Phase::Ended;
        playState = PlayState::Stopped;
        stopReason = reason;
        setStatus(text);
    }

    void propertyChange(uint64_t id, const mpv_event_property& property) {
        if (awaitingHeard && startedEntry == queued.entry) {
            // The queued song's position counts what the output has played of it.
            if (id == TimePos && property.format == MPV_FORMAT_DOUBLE && property.data &&
                *static_cast<const double*>(property.data) > 0)
                endHeard();
            return;
        }
        if (!current())
            return; // values of an earlier address, or of the one that just ended
        const bool known = property.format != MPV_FORMAT_NONE && property.data;
        switch (id) {
        case Duration:
            length = known ? *static_cast<const double*>(property.data) : 0;
            break;
        case TimePos:
            position = known ? *static_cast<const double*>(property.data) : 0;
            break;
        case MediaTitle: {
            const QString now =
                known ? QString::fromUtf8(*static_cast<const char* const*>(property.data))
                      : QString();
            if (now == title)
                break;
            title = now;
            // Before the media is open its name is only being found out.
            if (phase == Phase::Loaded)
                emit owner.MediaChange();
            break;
        }
        case Seekable:
            seekable = known && *static_cast<const int*>(property.data);
            break;
        case FileSize:
            sized = known;
            break;
        case PausedForCache:
            buffering = known && *static_cast<const int*>(property.data);
            setStatus(activeStatus());
            break;
        default:
            break;
        }
    }

    // Observed values arrive only when they change, and those that arrived
    // before our entry started were dropped: read them once the media is open.
    void refreshMediaFacts() {
        const mpv::Api& a = api();
        double number = 0;
        if (a.mpv_get_property(handle, "duration", MPV_FORMAT_DOUBLE, &number) >= 0)
            length = number;
        int flag = 0;
        if (a.mpv_get_property(handle, "seekable", MPV_FORMAT_FLAG, &flag) >= 0)
            seekable = flag;
        int64_t size = 0;
        sized = a.mpv_get_property(handle, "file-size", MPV_FORMAT_INT64, &size) >= 0;
        char* text = nullptr;
        if (a.mpv_get_property(handle, "media-title", MPV_FORMAT_STRING, &text) >= 0 && text) {
            title = QString::fromUtf8(text);
            a.mpv_free(text);
        }
    }

    // libmpv's cache keeps what it has played of a network stream for
    // seeking back, up to demuxer-max-back-bytes (50 MiB): an endless stream
    // would fill it at the stream's rate, hour after hour. An endless stream
    // (neither a size nor seeking, see liveLength) is never sought in, so it
    // plays without the cache, reading a second ahead (the server's burst
    // waits in the socket). Not demuxer-max-back-bytes=0: with that libmpv's
    // stream title (ICY) stays on the first one it had. A file-local option,
    // so libmpv restores its value for the next address. A failure only
    // costs memory.
    void keepNothingPlayedOfStream() {
        if (seekable || sized)
            return;
        char no[] = "no";
        char* text = no;
        if (const int code = api().mpv_set_property(handle, "file-local-options/cache",
                                                    MPV_FORMAT_STRING, &text);
            code < 0)
            qCDebug(lcPlayer).noquote() << "stream keeps libmpv's cache:" << errorText(code);
    }

    // libmpv's answer to the last address handed over: the entry it
    // appended, or the reason it could not. Answers to earlier addresses
    // count for nothing.
    void opened(const mpv_event& event) {
        if (!awaitingEntry || event.reply_userdata != openings)
            return;
        awaitingEntry = false;
        if (event.error < 0) {
            finish(Stop::Failed, QStringLiteral("Error: %1").arg(errorText(event.error)));
            return;
        }
        entry = lastEntry = entryId(static_cast<const mpv_event_command*>(event.data)->result);
    }

    // libmpv's own id of the entry that loadfile appended, or -1 when it did
    // not say (then the next file that starts is taken as ours).
    static int64_t entryId(const mpv_node& result) {
        if (result.format != MPV_FORMAT_NODE_MAP)
            return -1;
        const mpv_node_list* const map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
                map->values[i].format == MPV_FORMAT_INT64)
                return map->values[i].u.int64;
        }
        return -1;
    }

    // Whether libmpv has gone on to the queued address, which has not been
    // taken up yet: the events of that entry wait for it.
    bool queuedRunning(int64_t id) const {
        return queued.reached && queued.entry >= 0 && id == queued.entry;
    }

    // libmpv's answer to the last address queued.
    void queuedReply(const mpv_event& event) {
        if (event.reply_userdata != queued.request)
            return; // replaced since
        const int64_t id = event.error < 0
                               ? -1
                               : entryId(static_cast<const mpv_event_command*>(event.data)->result);
        if (id >= 0) {
            queued.entry = id;
            return;
        }
        // Without its entry its start could not be told from a stale one:
        // the song ends as without a queue, and the next one is opened then.
        qCDebug(lcPlayer).noquote()
            << "the next song could not be queued:"
            << (event.error < 0 ? errorText(event.error) : QStringLiteral("no playlist entry"));
        queued = {};
        clearQueue();
    }

    // Removes every entry of libmpv's playlist but the one playing.
    void clearQueue() {
        const char* command[] = {"playlist-clear", nullptr};
        check(api().mpv_command_async(handle, 0, command),
              QStringLiteral("The media player could not change its queue"));
    }

    void queue(const QString& address) {
        if (address == queued.url)
            return;
        if (queued.reached) {
            // libmpv has gone on to an address nobody took up, and another
            // song is wanted now: it must not play on. The next setUrl opens
            // what is wanted then.
            const char* command[] = {"stop", nullptr};
            queued = {};
            check(api().mpv_command_async(handle, 0, command),
                  QStringLiteral("The media player could not stop"));
            if (awaitingHeard)
                endHeard(); // the stop cut off its last sound
            return;
        }
        // Only a song being played has an end to follow.
        if (!handle || !active()) {
            queued = {};
            return;
        }
        const bool hadOne = !queued.url.isEmpty();
        queued = {};
        if (hadOne)
            clearQueue();
        if (address.isEmpty())
            return;
        queued.url = address;
        queued.song = songFor(address);
        try {
            sendQueued();
        } catch (const Error&) {
            queued = {};
            throw;
        }
    }

    // Hands the queued address to libmpv once its gain is known, and not
    // while an opening waits: that opening's replace would drop it.
    void sendQueued() {
        if (queued.url.isEmpty() || queued.request != 0 || deferred)
            return;
        std::optional<double> gain;
        if (!queued.song.isEmpty()) {
            gain = meter->gainOf(queued.song);
            if (!gain) {
                measureNext();
                return;
            }
        }
        const QByteArray utf8 = queued.url.toUtf8();
        const QByteArray options = gainOption(gain);
        const char* command[] = {"loadfile", utf8.constData(), "append",
                                 options.isEmpty() ? nullptr : options.constData(), nullptr};
        const uint64_t request = kQueueTag | ++queueRequests;
        check(api().mpv_command_async(handle, request, command),
              QStringLiteral("The media player could not queue %1").arg(queued.url));
        queued.request = request;
    }

    // The song an address plays at one loudness; empty when it plays as it is.
    QString songFor(const QString& address) const { return songOf ? songOf(address) : QString(); }

    // The meter takes the opening's song first, then the queued one.
    void measureNext() {
        if (!meter || !meter->measuring().isEmpty())
            return;
        if (deferred && !meter->gainOf(deferred->song))
            meter->measure(deferred->url, deferred->song);
        else if (!queued.song.isEmpty() && queued.request == 0 && !meter->gainOf(queued.song))
            meter->measure(queued.url, queued.song);
    }

    void measured(const QString& address) {
        if (deferred && deferred->url == address)
            sendDeferred(meter->gainOf(deferred->song));
        else
            sendQueuedLogged();
        measureNext();
    }

    // The opening waited long enough: it starts with what is known of its
    // song now, and the measurement goes on for the next time.
    void measureWaitOver() {
        if (deferred)
            sendDeferred(meter->partialGain());
    }

    void sendDeferred(std::optional<double> gain) {
        const Deferred opening = *std::exchange(deferred, std::nullopt);
        measureWait.stop();
        try {
            sendOpen(opening.url, gain, openings, true);
        } catch (const Error& e) {
            finish(Stop::Failed, e.text());
            return;
        }
        sendQueuedLogged();
    }

    // From an event rather than a call: a failure only costs the join.
    void sendQueuedLogged() {
        try {
            sendQueued();
        } catch (const Error& e) {
            qCDebug(lcPlayer).noquote() << "the next song could not be queued:" << e.text();
            queued = {};
        }
    }

    void setLevelling(MediaPlayer::SongOf songOfAddress) {
        songOf = std::move(songOfAddress);
        if (songOf && !meter) {
            meter = std::make_unique<LoudnessMeter>(
                extraOptions, paths::exeFile(QStringLiteral("temp/loudness.txt")));
            QObject::connect(meter.get(), &LoudnessMeter::measured, &owner,
                             [this](const QString& address) { measured(address); });
        }
        if (deferred && !songOf)
            sendDeferred(std::nullopt);
        // The next song plays as the setting now says.
        if (!queued.url.isEmpty() && !queued.reached && handle && active()) {
            const QString next = std::exchange(queued, {}).url;
            try {
                clearQueue();
                queue(next);
            } catch (const Error& e) {
                qCDebug(lcPlayer).noquote() << "the next song could not be queued:" << e.text();
            }
        }
    }

    // The queued address that libmpv has gone on to becomes ours, with what
    // happened to it meanwhile; nothing is opened again.
    void takeUpQueued() {
        const Queued next = std::exchange(queued, {});
        awaitingHeard = false;
        url = next.url;
        paused = false;
        playState = PlayState::Playing;
        stopReason = Stop::None;
        beginEntry();
        awaitingEntry = false;
        entry = lastEntry = next.entry;
        if (next.held) {
            int no = 0;
            check(api().mpv_set_property_async(handle, 0, "pause", MPV_FORMAT_FLAG, &no),
                  QStringLiteral("The media player could not start playing"));
        }
        if (next.started)
            phase = Phase::Started;
        if (next.loaded) {
            phase = Phase::Loaded;
            refreshMediaFacts();
            // After setUrl has returned, as when an address is opened.
            QMetaObject::invokeMethod(
                &owner,
                [this, id = entry] {
                    if (entry == id && phase == Phase::Loaded)
                        emit owner.CurrentItemChange();
                },
                Qt::QueuedConnection);
        }
        playbackStarted = next.restarted;
        if (next.end) {
            endFile(*next.end);
            return;
        }
        setStatus(activeStatus());
    }

    // Both requests are queued rather than waited for: at the end of a song
    // libmpv first plays out what its audio output still holds (0.6 s with
    // the null output) and takes no request meanwhile, so waiting would
    // freeze the window just when the next song is handed over.
    void open(const QString& address) {
        start();
        // A song not measured yet waits briefly for its measurement, so that
        // it starts at its gain; the song before plays on meanwhile, or
        // stays paused.
        const QString song = songFor(address);
        std::optional<double> gain;
        if (!song.isEmpty())
            gain = meter->gainOf(song);
        deferred.reset();
        measureWait.stop();
        if (song.isEmpty() || gain) {
            const bool wasPaused = std::exchange(paused, false);
            try {
                sendOpen(address, gain, openings + 1);
            } catch (const Error&) {
                paused = wasPaused;
                throw;
            }
        }
        ++openings;
        awaitingEntry = true;
        entry = lastEntry = -1;
        queued = {}; // replace empties libmpv's playlist
        awaitingHeard = false;

        url = address;
        paused = false;
        playState = PlayState::Playing;
        stopReason = Stop::None;
        beginEntry();
        if (!song.isEmpty() && !gain) {
            deferred = Deferred{address, song};
            if (meter->measuring() != address)
                meter->measure(address, song);
            measureWait.start(kMeasureWaitMs);
        }
        setStatus(QStringLiteral("Opening..."));
    }

    // loadfile replace; its answer is told by the request's number. It
    // plays at once unless paused while it waited. A song that waited is
    // handed over before the pause ends, so that what a paused song left in
    // the audio output is dropped rather than heard.
    void sendOpen(const QString& address, std::optional<double> gain, uint64_t request,
                  bool waited = false) {
        int no = 0;
        const auto play = [&] {
            if (!paused)
                check(api().mpv_set_property_async(handle, 0, "pause", MPV_FORMAT_FLAG, &no),
                      QStringLiteral("The media player could not start playing"));
        };
        if (!waited)
            play();
        const QByteArray utf8 = address.toUtf8();
        const QByteArray options = gainOption(gain);
        const char* command[] = {"loadfile", utf8.constData(), "replace",
                                 options.isEmpty() ? nullptr : options.constData(), nullptr};
        check(api().mpv_command_async(handle, request, command),
              QStringLiteral("The media player could not open %1").arg(address));
        if (waited)
            play();
    }

    // Forgets what was known of the media before: the next entry starts.
    void beginEntry() {
        phase = Phase::Opening;
        buffering = false;
        playbackStarted = false;
        position = 0;
        length = 0;
        seekable = false;
        sized = false;
        title.clear();
    }

    void setPaused(bool pause) {
        if (!handle || !active())
            return; // nothing is playing that could be held or continued
        int flag = pause;
        check(api().mpv_set_property(handle, "pause", MPV_FORMAT_FLAG, &flag),
              pause ? QStringLiteral("The media player could not pause")
                    : QStringLiteral("The media player could not play"));
        paused = pause;
        playState = pause ? PlayState::Paused : PlayState::Playing;
        setStatus(activeStatus());
    }

    // An endless stream has neither a size nor seeking; its duration only
    // grows with the buffer, so it counts as having no length. A file from a
    // server without range requests still has a size and is played from the
    // cache, where seeking works.
    double liveLength() const { return seekable || sized ? length : 0; }

    MpvPlayer& owner;
    const QStringList extraOptions;
    mpv_handle* handle = nullptr;
    std::atomic<bool> wakeUpPending{false};

    QString url;
    QString status;
    PlayState playState = PlayState::Undefined;
    Stop stopReason = Stop::None;
    Phase phase = Phase::Idle;
    int64_t entry = -1;         // libmpv's playlist entry of our address
    int64_t lastEntry = -1;     // the last entry a playlist address was replaced with
    uint64_t openings = 0;      // addresses handed over; the last one's answer is awaited
    bool awaitingEntry = false; // libmpv has not yet said which entry that is
    bool paused = false;
    bool buffering = false;
    bool playbackStarted = false;
    double position = 0;
    double length = 0;
    bool seekable = false;
    bool sized = false; // the server told the media's size
    QString title;
    int volume = 50;

    // The address queued to follow ours in libmpv's playlist.
    struct Queued {
        QString url;          // empty when none is
        QString song;         // played at one loudness when not empty
        uint64_t request = 0; // the userdata of its loadfile; 0 until handed to libmpv
        int64_t entry = -1;   // libmpv's entry, once it said which
        bool reached = false; // ours ended and libmpv went on to it
        bool held = false;    // paused by us until it is taken up
        bool started = false; // what happened to it before it was taken up
        bool loaded = false;
        bool restarted = false;
        std::optional<mpv_event_end_file> end;
    };
    Queued queued;
    // Our song ended in libmpv, which went on to the queued one, and its
    // last sound is still being played.
    bool awaitingHeard = false;
    uint64_t queueRequests = 0;
    int64_t startedEntry = -1; // the entry libmpv started last

    // Songs at one loudness.
    MediaPlayer::SongOf songOf;
    std::unique_ptr<LoudnessMeter> meter;
    // The opening that waits for its song's measurement.
    struct Deferred {
        QString url;
        QString song;
    };
    std::optional<Deferred> deferred;
    QTimer measureWait;
};

MpvPlayer::MpvPlayer(QObject* parent, QStringList extraOptions)
    : MediaPlayer(parent), engine_(std::make_unique<Engine>(*this, std::move(extraOptions))) {
    Engine& e = *engine_;
    e.measureWait.setSingleShot(true);
    connect(&e.measureWait, &QTimer::timeout, this, [&e] { e.measureWaitOver(); });
}

MpvPlayer::~MpvPlayer() = default;

bool MpvPlayer::available() {
    return api().error.isEmpty();
}

void MpvPlayer::setUrl(const QString& url) {
    Engine& e = *engine_;
    if (e.queued.reached && url == e.queued.url)
        e.takeUpQueued();
    else
        e.open(url);
}

void MpvPlayer::queueNext(const QString& url) {
    engine_->queue(url);
}

void MpvPlayer::setLevelling(SongOf songOf) {
    engine_->setLevelling(std::move(songOf));
}

QString MpvPlayer::queuedUrl() const {
    return engine_->queued.url;
}

QString MpvPlayer::url() const {
    return engine_->url;
}

MediaPlayer::PlayState MpvPlayer::playState() const {
    return engine_->playState;
}

MediaPlayer::Stop MpvPlayer::stopReason() const {
    return engine_->stopReason;
}

QString MpvPlayer::status() const {
    return engine_->status;
}

void MpvPlayer::play() {
    engine_->setPaused(false);
}

void MpvPlayer::pause() {
    engine_->setPaused(true);
}

double MpvPlayer::currentPosition() const {
    return engine_->position;
}

void MpvPlayer::setCurrentPosition(double seconds) {
    Engine& e = *engine_;
    // A live stream has no length to seek in; before the media is open there
    // is nothing to seek yet.
    // While its last sound plays, libmpv is already on the queued song.
    if (e.phase != Engine::Phase::Loaded || e.liveLength() <= 0 || !std::isfinite(seconds) ||
        e.awaitingHeard)
        return;
    double target = std::clamp(seconds, 0.0, e.length);
    e.check(api().mpv_set_property(e.handle, "time-pos", MPV_FORMAT_DOUBLE, &target),
            QStringLiteral("The media player could not seek"));
    e.position = target;
}

int MpvPlayer::volume() const {
    return engine_->volume;
}

void MpvPlayer::setVolume(int volume) {
    Engine& e = *engine_;
    const int clamped = std::clamp(volume, 0, 100);
    // Before the engine runs the volume is only remembered: start() applies it.
    if (e.handle) {
        double value = clamped;
        e.check(api().mpv_set_property(e.handle, "volume", MPV_FORMAT_DOUBLE, &value),
                QStringLiteral("The media player could not set the volume"));
    }
    e.volume = clamped;
}

double MpvPlayer::duration() const {
    return engine_->liveLength();
}

QString MpvPlayer::durationString() const {
    return formatDuration(duration());
}

QString MpvPlayer::name() const {
    return engine_->title;
}

QString MpvPlayer::engineProperty(const QString& name) const {
    const Engine& e = *engine_;
    if (!e.handle)
        return {};
    char* text = nullptr;
    if (api().mpv_get_property(e.handle, name.toUtf8().constData(), MPV_FORMAT_STRING, &text) < 0 ||
        !text)
        return {};
    const QString value = QString::fromUtf8(text);
    api().mpv_free(text);
    return value;
}

} // namespace qv
