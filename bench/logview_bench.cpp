// Time for a computation window to show the log of a long isomorphism run: per graph the line
// "Graph N ...", its undo and "Graph N ... done", written from a worker thread as the engine
// writes them. Also the longest time the window went without answering (the largest gap
// between two turns of a 5 ms timer) and the process's peak memory. A plain main: one run per
// list length is the figure.
// Usage: logview_bench [graphs ...]   (default 10000 100000 1000000); runs headless when
// QT_QPA_PLATFORM is unset.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "calculatingwindow.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void run(long graphs) {
    CalculatingWindow window(QStringLiteral("Isomorphism Classes Computing"));
    window.show();
    QApplication::processEvents();
    // The gap between two turns of a short timer is how long input would have waited.
    QElapsedTimer since_turn;
    qint64 longest_gap = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout,
                     [&] { longest_gap = std::max(longest_gap, since_turn.restart()); });
    turns.start(5);
    since_turn.start();
    const auto start = std::chrono::steady_clock::now();
    double writing = 0;
    std::thread worker([&] {
        window.append_line("Calculating the Isomorphism Classes\n");
        for (long g = 1; g <= graphs; ++g) {
            const std::string line = "Graph " + std::to_string(g) + " ...";
            window.append_line(line);
            window.undo_line();
            window.append_line(line + " done");
        }
        writing = seconds_since(start);
    });
    // The header line holds a line feed, so it takes two blocks.
    while (window.textEdit->document()->blockCount() < graphs + 2)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double shown = seconds_since(start);
    worker.join();
    std::printf(
        "%ld graphs: engine side %.2f s, all shown after %.2f s (%.2f s after the engine), "
        "longest wait for input %lld ms, peak %ld MiB\n",
        graphs, writing, shown, shown - writing, static_cast<long long>(longest_gap),
        peak_kib() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long> lengths;
    for (int k = 1; k < argc; ++k) lengths.push_back(std::atol(argv[k]));
    if (lengths.empty()) lengths = {10000, 100000, 1000000};
    for (const long n : lengths) run(n);
    return 0;
}
