// SPDX-License-Identifier: GPL-3.0-or-later
// The silences in a recording of what a listener heard (parec's raw signed
// 16-bit mono samples), between the first sound and the last.
//
// Usage: qv-soundgaps FILE RATE EXPECTED
//   EXPECTED: the joins (or presses) the recording holds; those without a
//   silence of 1 ms or more count as 0 ms.
// Prints "key value..." lines: silences_ms EACH... (every silence of 1 ms and
// more, in order), figures_ms MEDIAN MAX (over EXPECTED, or over the
// silences when there are more), over5 COUNT, sound 0|1.
#include "soundgaps.h"
#include "figures.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qv-soundgaps FILE RATE EXPECTED\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const int rate = std::atoi(argv[2]);
    const int expected = std::atoi(argv[3]);
    if (!file.open(QIODevice::ReadOnly) || rate <= 0) {
        std::fprintf(stderr, "qv-soundgaps: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray samples = file.readAll();
    // The demo songs' tones stay near 3,000 and cross 0 in far under 1 ms.
    constexpr int kThreshold = 100;
    std::vector<double> silences;
    for (const sound::Silence& s : sound::silencesBetweenSounds(samples, kThreshold, rate / 1000))
        silences.push_back(double(s.length) * 1000 / rate);
    std::printf("silences_ms");
    for (const double ms : silences)
        std::printf(" %.1f", ms);
    std::vector<double> all = silences;
    if (int(all.size()) < expected)
        all.resize(std::size_t(expected), 0.0);
    const Figures f = all.empty() ? Figures{0, 0, 0} : figures(all);
    std::printf(
        "\nfigures_ms %.1f %.1f\nover5 %d\nsound %d\n", f.median, f.max,
        int(std::count_if(silences.begin(), silences.end(), [](double ms) { return ms > 5; })),
        int(sound::anySound(samples, kThreshold)));
    return 0;
}
