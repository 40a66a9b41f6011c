// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Songs at one loudness: the gain a song's measured loudness asks for, and
// the measurements remembered per song (widget-free).
namespace qv::loudness {

// -18 LUFS integrated, the ReplayGain 2.0 reference: a song of ordinary
// dynamics reaches it without the peak ceiling holding it back, where the
// -14 of streaming services would leave most quiet songs short of it.
inline constexpr double kTargetLufs = -18.0;
// No sample may come out louder than this.
inline constexpr double kCeilingDbfs = -1.0;
// What the meter reports for silence (its absolute gate).
inline constexpr double kSilenceLufs = -70.0;

struct Measure {
    double integratedLufs = kSilenceLufs;
    double samplePeak = 0; // the largest sample's magnitude, 1 = full scale
    bool whole = true;     // of the whole song, not of its start only
};

// The gain in dB that brings the song to the target, held back so that its
// loudest sample stays at the ceiling. Silence and unreadable figures get 0.
// A measure of the song's start only may lower the song but never raise it:
// its later peaks are unknown. Rounded to 0.01 dB.
double gainDb(const Measure& measure);

// The meter's figures as its text reports them ("-8.220", "0.708"); nothing
// when either is no number.
std::optional<Measure> fromMeterText(const QString& integrated, const QString& peak, bool whole);

// The measurements of the songs played last, by song number, bounded to
// kMaxSongs (the oldest go first). Its file is one line per song,
// "NUMBER<TAB>LUFS<TAB>PEAK", read up to kMaxFileBytes; lines that do not
// read so are skipped.
class Cache {
public:
    static constexpr qsizetype kMaxSongs = 4000;
    static constexpr qsizetype kMaxFileBytes = 256 * 1024;

    std::optional<Measure> find(const QString& song) const;
    // Only whole measures are kept; a song measured again moves to the back.
    void store(const QString& song, const Measure& measure);
    qsizetype size() const { return order_.size(); }

    QByteArray toBytes() const;
    static Cache fromBytes(const QByteArray& bytes);

private:
    QHash<QString, Measure> measures_;
    QList<QString> order_; // oldest first
};

} // namespace qv::loudness
