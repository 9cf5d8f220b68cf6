/*
 * Sets up and tears down the surroundings of a shell test: a throwaway current folder, files in
 * it, automatic answers to modal boxes, and generated inputs too large to finish. The file helpers
 * resolve relative paths against the current folder, so a temporary_workspace has to be alive
 * before they are used. The answerer works from a timer, so it acts only while an event loop runs,
 * including the one a modal box spins.
 */
#include "shell_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "calculatingwindow.h"

temporary_workspace::temporary_workspace() : previous(QDir::currentPath()) {
    QDir::setCurrent(folder.path());
    QDir here;
    here.mkpath(QStringLiteral("workspace/extensions"));
    here.mkpath(QStringLiteral("workspace/cliques"));
    here.mkpath(QStringLiteral("workspace/isomorphisms"));
}

// The body runs before the members are destroyed, so the process has left the folder by the time
// QTemporaryDir removes it.
temporary_workspace::~temporary_workspace() { QDir::setCurrent(previous); }

void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a test file");
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same result as an empty one; file_exists tells them
    // apart.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

bool file_exists(const QString& path) { return QFileInfo::exists(path); }

void copy_shipped_workspace() {
    const QDir source(QStringLiteral(KAVREL_SOURCE_DIR "/workspace"));
    for (const QString& area : {QStringLiteral("extensions"), QStringLiteral("cliques"),
                                QStringLiteral("isomorphisms")}) {
        const QDir folder(source.filePath(area));
        // Subfolders are skipped. The target folders must already exist, since write_file creates
        // none and aborts the test run.
        for (const QString& name : folder.entryList(QDir::Files))
            write_file(QStringLiteral("workspace/%1/%2").arg(area, name),
                       read_file(folder.filePath(name)));
    }
}

box_answerer::box_answerer() {
    connect(&timer, &QTimer::timeout, this, &box_answerer::answer);
    timer.start(10);
}

void box_answerer::answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box not yet shown is left for a later tick.
    if (box == nullptr || !box->isVisible()) return;
    auto* window = qobject_cast<CalculatingWindow*>(box->parentWidget());
    // Recorded before done(), which hides the box and lets the code waiting on it continue.
    boxes.append({box->icon(), box->windowTitle(), box->text(), box->textFormat(),
                  window != nullptr && window->isVisible(),
                  window != nullptr ? log_text(window) : QString(), box->frameGeometry(),
                  window != nullptr ? window->frameGeometry() : QRect()});
    box->done(QMessageBox::Ok);
}

QString log_text(CalculatingWindow* window) {
    return window->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"))->toPlainText();
}

QList<QWidget*> new_top_level_widgets(const QList<QWidget*>& before) {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (!before.contains(widget)) found.append(widget);
    return found;
}

void delete_top_level_widgets() {
    // A dialog with a parent is a top-level widget too and goes with its parent.
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) windows.append(widget);
    // Deleting a parent clears the QPointers of its children, so their later delete acts on null
    // and does nothing.
    for (const QPointer<QWidget>& window : windows) delete window.data();
}

QByteArray endless_cliques_graph(int parts) {
    const int order = 3 * parts;
    QByteArray text;
    for (int row = 0; row < order; ++row) {
        for (int column = 0; column < order; ++column) {
            // Vertices in the same group of three are not adjacent, all others are. With parts =
            // 2, row 0 reads 0 0 0 1 1 1, and there are 3^2 = 9 maximal cliques; with parts = 20,
            // about 3.5 thousand million.
            text += row / 3 == column / 3 ? '0' : '1';
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

QByteArray endless_extensions_input(int order) {
    QByteArray text;
    for (int row = 0; row < order; ++row) {
        for (int column = 0; column < order; ++column) text += "0 ";
        text += '\n';
    }
    // The eigenvalue follows the matrix on its own line: order 2 gives two rows of "0 0 " and then
    // "1".
    return text + "1\n";
}
