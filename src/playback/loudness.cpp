// SPDX-License-Identifier: GPL-3.0-or-later
#include "loudness.h"

#include <algorithm>
#include <cmath>

namespace qv::loudness {

namespace {

// A song number is what a link's seven characters hold; anything longer is
// no song of ours.
constexpr qsizetype kMaxSongLength = 64;

// A song number is the cache's key and the first field of each saved line, so it must be
// non-empty, at most kMaxSongLength characters long, and free of the tab and line breaks that
// separate fields and lines.
bool usableSong(const QString& song) {
    return !song.isEmpty() && song.size() <= kMaxSongLength && !song.contains(u'\t') &&
           !song.contains(u'\n') && !song.contains(u'\r');
}

// Rejects NaN or infinite figures and negative peaks; gainDb, fromMeterText and store all pass
// through this check.
bool usable(const Measure& m) {
    return std::isfinite(m.integratedLufs) && std::isfinite(m.samplePeak) && m.samplePeak >= 0;
}

} // namespace

double gainDb(const Measure& measure) {
    // A zero peak is excluded here because the log10 below would give minus infinity for it.
    if (!usable(measure) || measure.integratedLufs <= kSilenceLufs || measure.samplePeak <= 0)
        return 0;
    double gain = kTargetLufs - measure.integratedLufs;
    // Worked case: integrated -24 and peak 0.5 ask for 6 dB, but the ceiling allows -1 -
    // 20·log10(0.5) ≈ 5.02 dB, so 5.02 is kept.
    gain = std::min(gain, kCeilingDbfs - 20 * std::log10(measure.samplePeak));
    if (!measure.whole)
        gain = std::min(gain, 0.0);
    return std::round(gain * 100) / 100;
}

std::optional<Measure> fromMeterText(const QString& integrated, const QString& peak, bool whole) {
    bool lufsOk = false;
    bool peakOk = false;
    const Measure m{integrated.toDouble(&lufsOk), peak.toDouble(&peakOk), whole};
    if (!lufsOk || !peakOk || !usable(m))
        return std::nullopt;
    return m;
}

std::optional<Measure> Cache::find(const QString& song) const {
    const auto it = measures_.constFind(song);
    if (it == measures_.constEnd())
        return std::nullopt;
    return *it;
}

// A song already held is taken out of order_ before it is appended, so each song appears there
// once; the loop evicts from the front, keeping measures_ and order_ the same size.
void Cache::store(const QString& song, const Measure& measure) {
    if (!measure.whole || !usable(measure) || !usableSong(song))
        return;
    if (measures_.contains(song))
        order_.removeOne(song);
    measures_.insert(song, measure);
    order_.append(song);
    while (order_.size() > kMaxSongs)
        measures_.remove(order_.takeFirst());
}

QByteArray Cache::toBytes() const {
    QByteArray bytes;
    // Lines go out oldest first, so fromBytes, storing them in file order, rebuilds the same
    // order.
    for (const QString& song : order_) {
        const Measure& m = measures_[song];
        bytes += song.toUtf8() + '\t' + QByteArray::number(m.integratedLufs, 'f', 3) + '\t' +
                 QByteArray::number(m.samplePeak, 'f', 6) + '\n';
    }
    return bytes;
}

Cache Cache::fromBytes(const QByteArray& bytes) {
    Cache cache;
    const QByteArray head = bytes.left(kMaxFileBytes);
    // trimmed() drops a trailing '\r'; a line cut at the kMaxFileBytes boundary is kept only if it
    // still has three fields whose figures parse, and store then applies its own checks and
    // eviction.
    for (const QByteArray& line : head.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() != 3)
            continue;
        if (const std::optional<Measure> m =
                fromMeterText(QString::fromLatin1(fields[1]), QString::fromLatin1(fields[2]), true))
            cache.store(QString::fromUtf8(fields[0]), *m);
    }
    return cache;
}

} // namespace qv::loudness
