// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Silences in a recording of what a listener heard: signed 16-bit
// little-endian mono samples, as parec records them.
namespace sound {

struct Silence {
    qint64 start = 0;  // first silent sample
    qint64 length = 0; // silent samples
};

inline qint16 sampleAt(const QByteArray& s16, qint64 i) {
    return qFromLittleEndian<qint16>(s16.constData() + 2 * i);
}

inline bool loudAt(const QByteArray& s16, qint64 i, int threshold) {
    return std::abs(int(sampleAt(s16, i))) > threshold;
}

// The first sample above threshold; the number of samples when none is.
inline qint64 firstSound(const QByteArray& s16, int threshold) {
    qint64 first = 0;
    while (first < s16.size() / 2 && !loudAt(s16, first, threshold))
        ++first;
    return first;
}

// The first sample above threshold from which the sound goes on for
// `lasting` samples without a silence of minSamples: where a song starts,
// past a blip of what the audio output still held of an earlier one.
inline qint64 firstLastingSound(const QByteArray& s16, int threshold, qint64 minSamples,
                                qint64 lasting) {
    const qint64 count = s16.size() / 2;
    qint64 start = firstSound(s16, threshold);
    qint64 quiet = 0;
    for (qint64 i = start; i < count && i - start < lasting; ++i) {
        quiet = loudAt(s16, i, threshold) ? 0 : quiet + 1;
        if (quiet >= minSamples) {
            while (i < count && !loudAt(s16, i, threshold))
                ++i;
            start = i;
            quiet = 0;
        }
    }
    return start;
}

// The runs of at least minSamples samples whose magnitude stays at or below
// threshold, between the first sample above it (or from) and the last: the
// silence before the first sound and after the last is no join.
inline std::vector<Silence> silencesBetweenSounds(const QByteArray& s16, int threshold,
                                                  qint64 minSamples, qint64 from = -1) {
    const qint64 count = s16.size() / 2;
    const auto loud = [&](qint64 i) { return loudAt(s16, i, threshold); };
    const qint64 first = from >= 0 ? from : firstSound(s16, threshold);
    qint64 last = count - 1;
    while (last > first && !loud(last))
        --last;
    std::vector<Silence> silences;
    qint64 runStart = -1;
    for (qint64 i = first; i <= last; ++i) {
        if (!loud(i)) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0 && i - runStart >= minSamples)
            silences.push_back({runStart, i - runStart});
        runStart = -1;
    }
    return silences;
}

// Whether any sample is above threshold.
inline bool anySound(const QByteArray& s16, int threshold) {
    return firstSound(s16, threshold) < s16.size() / 2;
}

// The level of samples [from, to) in dB of full scale: their RMS, or their
// largest magnitude. Very low for none.
inline double rmsDbfs(const QByteArray& s16, qint64 from, qint64 to) {
    from = std::max<qint64>(from, 0);
    to = std::min<qint64>(to, s16.size() / 2);
    double sum = 0;
    for (qint64 i = from; i < to; ++i)
        sum += double(sampleAt(s16, i)) * sampleAt(s16, i);
    return to > from ? 10 * std::log10(sum / double(to - from) / (32768.0 * 32768.0) + 1e-12)
                     : -120;
}
inline double peakDbfs(const QByteArray& s16, qint64 from, qint64 to) {
    from = std::max<qint64>(from, 0);
    to = std::min<qint64>(to, s16.size() / 2);
    int peak = 0;
    for (qint64 i = from; i < to; ++i)
        peak = std::max(peak, std::abs(int(sampleAt(s16, i))));
    return 20 * std::log10(peak / 32768.0 + 1e-12);
}

} // namespace sound
