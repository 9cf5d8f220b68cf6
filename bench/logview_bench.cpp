// Time for a computation window to show the log of a long isomorphism run: per graph the line
// "Graph N ...", its undo and "Graph N ... done", written from a worker thread as the engine
// writes them. A plain main: one run per list length is the figure.
// Usage: logview_bench [graphs ...]   (default 10000 100000); runs headless when
// QT_QPA_PLATFORM is unset.

#include <QApplication>
#include <QTextEdit>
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

void run(long graphs) {
    CalculatingWindow window(QStringLiteral("Isomorphism Classes Computing"));
    window.show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    bool written = false;
    std::thread worker([&] {
        window.append_line("Calculating the Isomorphism Classes\n");
        for (long g = 1; g <= graphs; ++g) {
            const std::string line = "Graph " + std::to_string(g) + " ...";
            window.append_line(line);
            window.undo_line();
            window.append_line(line + " done");
        }
        written = true;
    });
    worker.join();
    const double writing = seconds_since(start);
    // Everything queued is shown once the event loop has run the queued calls.
    while (window.textEdit->document()->blockCount() < graphs + 2) QApplication::processEvents();
    std::printf("%ld graphs: engine side %.2f s, shown after %.2f s (%s)\n", graphs, writing,
                seconds_since(start), written ? "all lines" : "?");
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long> lengths;
    for (int k = 1; k < argc; ++k) lengths.push_back(std::atol(argv[k]));
    if (lengths.empty()) lengths = {10000, 100000};
    for (const long n : lengths) run(n);
    return 0;
}
