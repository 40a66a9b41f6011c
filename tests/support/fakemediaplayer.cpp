// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakemediaplayer.h"

#include "error.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

// Throws at most once per failNextCall(): std::exchange empties failure_ first, so the call after
// the failing one goes through. Each operation calls it before recording anything, so a failed
// call leaves no trace in the request lists.
void FakeMediaPlayer::maybeFail() {
    if (!failure_.isEmpty())
        throw Error(std::exchange(failure_, QString()));
}

void FakeMediaPlayer::setUrl(const QString& url) {
    maybeFail();
    urls.append(url);
    // Counts only when stop() at an end or failure left the queued address reached and this call
    // asks for that same address. For example, queueNext("b"), stop(Ended), setUrl("b") adds one.
    takenUp += reachedQueued_ && url == queued_;
    reachedQueued_ = false;
    queued_.clear();
    url_ = url;
    playState_ = PlayState::Playing;
    stopReason_ = Stop::None;
    setStatus(QStringLiteral("Opening..."));
}

void FakeMediaPlayer::queueNext(const QString& url) {
    maybeFail();
    // A repeat of the queued address adds no entry to queueRequests.
    if (url == queued_)
        return;
    queueRequests.append(url);
    // One that was gone on to and not taken up is stopped, as libmpv's is.
    queued_ = reachedQueued_ ? QString() : url;
    reachedQueued_ = false;
}

void FakeMediaPlayer::play() {
    maybeFail();
    ++playCalls;
    playState_ = PlayState::Playing;
    setStatus(QStringLiteral("Playing"));
}

void FakeMediaPlayer::pause() {
    maybeFail();
    ++pauseCalls;
    playState_ = PlayState::Paused;
    setStatus(QStringLiteral("Paused"));
}

void FakeMediaPlayer::setCurrentPosition(double seconds) {
    maybeFail();
    positionRequests.append(seconds);
    // Like the real player: no seeking in a stream without a length.
    if (duration_ > 0 && std::isfinite(seconds))
        position_ = std::clamp(seconds, 0.0, duration_);
}

void FakeMediaPlayer::setVolume(int volume) {
    maybeFail();
    volumeRequests.append(volume);
    volume_ = std::clamp(volume, 0, 100);
}

void FakeMediaPlayer::setStatus(const QString& status) {
    // Unchanged text emits nothing, so setting the same status twice gives one StatusChange.
    if (status == status_)
        return;
    status_ = status;
    emit StatusChange();
}

void FakeMediaPlayer::stop(Stop reason, const QString& status) {
    playState_ = PlayState::Stopped;
    stopReason_ = reason;
    // Other stop reasons, or an empty queue, leave the queued address not reached.
    reachedQueued_ = !queued_.isEmpty() && (reason == Stop::Ended || reason == Stop::Failed);
    setStatus(status);
}

void FakeMediaPlayer::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    emit MediaChange();
}

void FakeMediaPlayer::setDuration(double seconds) {
    duration_ = seconds;
    durationString_ = formatDuration(seconds);
}

} // namespace qv
