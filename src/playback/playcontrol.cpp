// SPDX-License-Identifier: GPL-3.0-or-later
#include "playcontrol.h"

#include "textfile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace qv::playback {

QString songNumber(const QString& link) {
    static const QString mark = QStringLiteral("/listen/");
    const qsizetype at = link.indexOf(mark);
    // Without the mark the cut starts where it would after a mark at the
    // link's start: its 8th character.
    const qsizetype start = at < 0 ? mark.size() - 1 : at + mark.size();
    // Example: for "ab/listen/1234567x" the mark is at 2, so the cut starts at 10 and gives
    // "1234567".
    return link.mid(start, 7);
}

QString downloadAddress(const QString& portalBase, const QString& number) {
    return text::linkUrl(text::fromUser(portalBase) + QStringLiteral("/audio/download/") + number)
        .toString(QUrl::FullyEncoded);
}

QString songOfDownloadAddress(const QString& portalBase, const QString& url) {
    // The address of an empty number is the prefix every song address of this portal starts with;
    // whatever follows it is returned as it stands in the url.
    const QString prefix = downloadAddress(portalBase, QString());
    return url.startsWith(prefix) ? url.mid(prefix.size()) : QString();
}

int randomIndex(int count) {
    static QRandomGenerator generator;
    generator.seed(quint32(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    // bounded() yields 0 to count - 1; the count is checked first, so a bound of 0 is never
    // passed.
    return count > 0 ? int(generator.bounded(quint32(count))) : 0;
}

int rowAfterStep(int count, int selected, int direction, std::optional<int> drawn) {
    if (count <= 0)
        return -1;
    // Widened to qint64 so selected + direction cannot overflow. Example: count 5, selected 4,
    // Next gives 5, outside, so 0; selected -1 with Previous gives -2, also 0.
    const qint64 row = drawn ? *drawn : qint64(selected) + direction;
    return row >= 0 && row < count ? int(row) : 0;
}

namespace {
bool readsAsNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

bool lengthReadable(const QString& lengthText) {
    // "03:45" reads here; "100:00" does not, since its characters 4-5 are ":0", and goes on to the
    // colon test; "5:07" fails both, its colon standing at index 1.
    if (readsAsNumber(lengthText.mid(0, 2)) && readsAsNumber(lengthText.mid(3, 2)))
        return true;
    // From 100 minutes on the minutes take three characters or more.
    const qsizetype colon = lengthText.indexOf(QLatin1Char(':'));
    return colon > 2 &&
           std::all_of(lengthText.cbegin(), lengthText.cbegin() + colon,
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }) &&
           readsAsNumber(lengthText.mid(colon + 1, 2));
}

std::optional<qint64> positionPercent(double position, double duration) {
    if (duration == 0)
        return std::nullopt;
    // Example: position 25 of a duration of 200 gives 12.5, which rounds to 12.
    const double percent = std::nearbyint(100 * position / duration); // halves to even
    // Far outside the bar is as good as its end, and a cast must not overflow.
    if (!std::isfinite(percent))
        return std::nullopt;
    return qint64(std::clamp(percent, -1e6, 1e6));
}

QString elapsedText(qint64 minutes, qint64 seconds) {
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

int barValue(qint64 value) {
    return int(std::clamp<qint64>(value, 0, 100));
}

int seekPercent(int offset, int width) {
    // The product is taken in qint64 so a large offset cannot overflow int; offset 50 on width 200
    // gives 25.
    return width > 0 ? int(qint64(offset) * 100 / width) : 0;
}

int volumePercent(int offsetFromTop, int height) {
    // Example: height 200 and an offset of 50 from the top give (200 - 50) × 100 / 200 = 75.
    return height > 0 ? int((qint64(height) - offsetFromTop) * 100 / height) : 0;
}

} // namespace qv::playback
