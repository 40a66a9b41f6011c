// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loudness.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv {

// The gains that bring songs to one loudness. A song's loudness (EBU R 128
// integrated, and its sample peak) is measured by decoding it with a libmpv
// of its own as fast as it arrives, heard by nobody, one song at a time, and
// remembered by song in a file.
class LoudnessMeter : public QObject {
    Q_OBJECT
public:
    // extraOptions ("name=value") of the player: those for the network and
    // certificates are applied here too. cacheFile keeps the measurements.
    LoudnessMeter(QStringList extraOptions, QString cacheFile, QObject* parent = nullptr);
    ~LoudnessMeter() override;

    // The gain in dB the song plays at once it was measured (0 when it could
    // not be); nothing before.
    std::optional<double> gainOf(const QString& song);
    // Starts measuring the song at the address, dropping a measurement under way.
    void measure(const QString& url, const QString& song);
    // The address being measured; empty when none is.
    QString measuring() const;
    // The gain of what the running measurement has found so far, of the
    // song's start; nothing before it has figures.
    std::optional<double> partialGain() const;

signals:
    // The measurement of the address ended, whatever it found. Not emitted
    // for a measurement dropped by measure().
    void measured(const QString& url);

private:
    struct Run;
    void finish(std::optional<loudness::Measure> measure);
    loudness::Cache& cache();

    const QStringList extraOptions_;
    const QString cacheFile_;
    std::optional<loudness::Cache> cache_;
    QSet<QString> unmeasurable_;
    std::unique_ptr<Run> run_;
};

} // namespace qv
