// Time to load and show a large cliques result in the file viewer. A plain main rather than
// Google Benchmark: one load of a million lines is the figure, and it cannot repeat cheaply.
// Usage: fileview_bench [lines ...]   (default 100000 500000 1000000); runs headless when
// QT_QPA_PLATFORM is unset.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fileview.h"

namespace {

// Lines in the layout of a cliques result, 48 bytes each on average, like the file that froze.
QByteArray cliques_text(long lines) {
    QByteArray text;
    text.reserve(lines * 48);
    unsigned state = 12345;
    for (long line = 0; line < lines; ++line) {
        text += "Maximal clique: ";
        for (int vertex = 0; vertex < 6; ++vertex) {
            state = state * 1103515245u + 12345u;
            text += QByteArray::number(1 + (state >> 8) % 9000);
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

// The process's resident memory now, from /proc.
long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<long> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atol(argv[k]));
    if (sizes.empty()) sizes = {100000, 500000, 1000000};

    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(QStringLiteral("workspace/cliques"));
    std::printf("%10s %10s %10s %10s %10s %10s %12s\n", "lines", "MB", "load s", "shown s",
                "Ctrl+End s", "MiB open", "MiB closed");
    for (long lines : sizes) {
        const QByteArray text = cliques_text(lines);
        QFile file(QStringLiteral("workspace/cliques/cliques.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.close();

        const auto start = std::chrono::steady_clock::now();
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        const double loaded = seconds_since(start);
        // Shown: the first screen painted and the events the load left behind handled.
        view->repaint();
        QCoreApplication::processEvents();
        const double shown = seconds_since(start);
        const int blocks = view->textEdit->document()->blockCount();
        // The end of the text, as the user's Ctrl+End asks for it: everything before it laid out.
        const auto asked = std::chrono::steady_clock::now();
        QTest::keyClick(view->textEdit, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const double at_end = seconds_since(asked);
        const long open_kib = resident_kib();
        view->close();
        QCoreApplication::processEvents();
        std::printf("%10ld %10.1f %10.2f %10.2f %10.2f %10ld %12ld\n", lines, text.size() / 1e6,
                    loaded, shown, at_end, open_kib / 1024, resident_kib() / 1024);
        if (blocks != lines) std::printf("  wrong: %d paragraphs\n", blocks);
        std::fflush(stdout);
        delete view;
    }
    return 0;
}
