// SPDX-License-Identifier: GPL-3.0-or-later
// Times loading and showing large own playlists and moving one of their
// entries, through the real main window, and what showing the largest one
// costs in memory. Prints one Markdown table.
#include "benchinstall.h"
#include "fakemediaplayer.h"
#include "form1.h"
#include "messagerecorder.h"
#include "program.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <cstdio>

namespace {

// Each timed measure repeats its step this many times after one warm-up run; the largest playlist
// gets half as many, kRuns / 2 = 5.
constexpr int kRuns = 10;
constexpr int kEntries = 10000;
constexpr int kBigEntries = 100000;

// Writes a playlist of two CRLF-ended lines per entry, a title with a non-ASCII "é" and an
// address, as UTF-8. For i = 98 the title ends "by Artist 1" (98 % 97) and the address ends
// "/listen/1800098/".
void writePlaylist(const QString& path, int entries) {
    QByteArray bytes;
    for (int i = 1; i <= entries; ++i) {
        bytes += QStringLiteral("Song %1 - Caf\u00e9 Nocturne by Artist %2\r\n"
                                "http://127.0.0.1/listen/%3/\r\n")
                     .arg(i)
                     .arg(i % 97)
                     .arg(1800000 + i)
                     .toUtf8();
    }
    QFile file(path);
    // A file that cannot be opened or is written short is only reported. The run goes on and then
    // fails later, when fewer entries are shown than expected.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "playlist: cannot write %s\n", qPrintable(path));
}

// The process's resident memory now and at its peak, in MB.
double statusMb(const char* field) {
    // The file exists only on Linux. When it cannot be read the figure is 0, so later differences
    // read as 0 or negative.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Matches a line such as "VmRSS:  123456 kB", which gives 123456 / 1024 ≈ 120.6 MB. A missing
    // field captures nothing and reads as 0.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toDouble() / 1024;
}

// Sets the peak back to what is resident now, so a peak tells one step.
void resetPeak() {
    // Writing "5" to this Linux file resets VmHWM to the current VmRSS. If the file cannot be
    // opened, the peak stays the process's lifetime peak.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Returns one time in ms per run except the first, so the vector holds exactly `runs` values. Each
// time includes the events processed after the step.
template <typename Step> std::vector<double> timed(Step step, int runs = kRuns) {
    std::vector<double> ms;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        QElapsedTimer t;
        t.start();
        step();
        QCoreApplication::processEvents(); // the list is laid out and painted
        if (run > 0)
            ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the benchmark run without a display. It must be set before
    // QApplication is constructed, which reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    BenchInstall install;
    writePlaylist(qv::paths::exeFile(QStringLiteral("Playlists/Big.qvl")), kEntries);
    writePlaylist(qv::paths::exeFile(QStringLiteral("Playlists/Huge.qvl")), kBigEntries);
    // Lists "Huge" first: the window takes the first line as the selected playlist when it loads
    // the names.
    QFile names(qv::paths::exeFile(QStringLiteral("Playlists/playlists.ini")));
    names.open(QIODevice::WriteOnly);
    names.write("Huge\r\nBig\r\n");
    names.close();
    // Any message the program raises is recorded here instead of shown. A recorded message counts
    // as a failure.
    qv::MessageRecorder quiet;

    const auto form1 =
        qv::startProgram(std::make_unique<qv::FakeMediaPlayer>(), qv::UpdateCheck::Skip);
    QCoreApplication::processEvents();
    // True, after printing the counts and the first recorded message, when anything was recorded
    // or the shown count differs from the expected one.
    const auto failed = [&](int shown, int expected) {
        if (quiet.records.isEmpty() && shown == expected)
            return false;
        std::fprintf(stderr, "playlist: %d entries shown of %d; %s\n", shown, expected,
                     quiet.records.isEmpty() ? "" : qPrintable(quiet.records.first().text));
        return true;
    };

    // The largest playlist first, into a fresh window: its first showing is
    // what memory is measured on. The list is shown and painted when the
    // timer stops.
    form1->sComboBox3->setEditText(QStringLiteral("Huge"));
    // Taken before the peak is reset, so the growth and the peak are both measured from the same
    // base.
    const double before = statusMb("VmRSS");
    resetPeak();
    QElapsedTimer first;
    first.start();
    // The combo's text names the playlist this handler loads and shows.
    form1->sButton4Click();
    QCoreApplication::processEvents();
    const double firstMs = first.nsecsElapsed() / 1e6;
    const double grown = statusMb("VmRSS") - before, peak = statusMb("VmHWM") - before;
    if (failed(form1->sListBox1->count(), kBigEntries))
        return 1;
    // Five timed showings plus the warm-up make the six extra showings the table reports.
    const std::vector<double> bigLoad = timed([&] { form1->sButton4Click(); }, kRuns / 2);
    const double afterRuns = statusMb("VmRSS") - before;

    form1->sComboBox3->setEditText(QStringLiteral("Big"));
    const std::vector<double> load = timed([&] { form1->sButton4Click(); });
    // Read right after loading, before "Move up" changes the list.
    const int shown = form1->sListBox1->count();
    // The middle row, 5000, has rows above it, so every "Move up" run has somewhere to move.
    form1->sListBox1->setCurrentRow(kEntries / 2);
    const std::vector<double> move = timed([&] { form1->Moveup1Click(); });
    if (failed(shown, kEntries))
        return 1;

    const Figures l = figures(load), m = figures(move), b = figures(bigLoad);
    std::printf("| Measure | Median | Min | Max | Aim |\n|---|---:|---:|---:|---|\n");
    std::printf(
        "| \"Own Playlist\" with %d entries, load and show, ms | %.1f | %.1f | %.1f | < 100 |\n",
        kEntries, l.median, l.min, l.max);
    // A single measurement, so the min and max cells stay empty.
    std::printf("| \"Own Playlist\" with %d entries, first showing, ms | %.1f | | | < 1000 |\n",
                kBigEntries, firstMs);
    std::printf(
        "| \"Own Playlist\" with %d entries, shown again, ms | %.1f | %.1f | %.1f | < 1000 |\n",
        kBigEntries, b.median, b.min, b.max);
    std::printf("| Resident memory after its first showing, MB more | %.1f | | | <= 100 |\n",
                grown);
    std::printf("| Peak resident memory while it is first shown, MB more | %.1f | | | |\n", peak);
    // kRuns / 2 + 1 = 6 counts the warm-up run as well as the five timed ones.
    std::printf("| Resident memory after showing it %d times more, MB more | %.1f | | | <= 100 |\n",
                kRuns / 2 + 1, afterRuns);
    std::printf("| \"Move up\" in it (file read and written), ms | %.1f | %.1f | %.1f | < 100 |\n",
                m.median, m.min, m.max);
    return 0;
}
