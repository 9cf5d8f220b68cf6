#include "calculatingwindow.h"

#include <utility>

#include <QCloseEvent>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include "calculating.h"
#include "core/stop.h"

CalculatingWindow::CalculatingWindow(const QString& title, QWidget* parent)
    : QDialog(parent) {
    setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    setWindowTitle(title);
    connect(pushButton, &QPushButton::clicked, this, &CalculatingWindow::stop_computing);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    show();
}

CalculatingWindow::~CalculatingWindow() = default;

void CalculatingWindow::append_line(const std::string& text) {
    QMutexLocker lock(&log_mutex);
    const bool first = pending_steps.empty();
    pending_steps.push_back({false, QString::fromStdString(text)});
    // One queued call drains everything that piles up before it runs.
    if (first) QMetaObject::invokeMethod(this, [this] { apply_log_steps(); }, Qt::QueuedConnection);
}

void CalculatingWindow::undo_line() {
    QMutexLocker lock(&log_mutex);
    const bool first = pending_steps.empty();
    pending_steps.push_back({true, QString()});
    if (first) QMetaObject::invokeMethod(this, [this] { apply_log_steps(); }, Qt::QueuedConnection);
}

void CalculatingWindow::apply_log_steps() {
    std::vector<log_step> steps;
    {
        QMutexLocker lock(&log_mutex);
        steps.swap(pending_steps);
    }
    // The view stays where the user put it: at the end it follows the new lines, scrolled up it
    // stays still. QTextEdit::undo() would scroll to the text cursor, which sits at the start.
    QScrollBar* bar = textEdit->verticalScrollBar();
    const bool at_end = bar->value() >= bar->maximum();
    const int kept = bar->value();
    // Each append is one step of the log's undo history, so undo takes back exactly one line.
    for (const log_step& step : steps) {
        if (step.undo)
            textEdit->document()->undo();
        else
            textEdit->append(step.text);
    }
    bar->setValue(at_end ? bar->maximum() : kept);
}

void CalculatingWindow::set_after_done(std::function<void()> action) {
    after_done = std::move(action);
}

void CalculatingWindow::stop_computing() {
    if (stop_flag.load())
        close();
    else
        stop_flag.store(true);
}

void CalculatingWindow::closeEvent(QCloseEvent* event) {
    // Every close is a stop request; a close already in progress ignores the inner close().
    stop_computing();
    event->accept();
}

void CalculatingWindow::done() {
    // The worker's run() has returned, so nothing more is added to the queue.
    apply_log_steps();
    pushButton->setText(tr("&Close"));
    pushButton->setFocus();
    disconnect(pushButton, &QPushButton::clicked, this, &CalculatingWindow::stop_computing);
    connect(pushButton, &QPushButton::clicked, this, &QWidget::close);
    calculation->clean_up();
    show_outcome();
    if (after_done) after_done();
}

void CalculatingWindow::show_outcome() {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    if (stop_flag.load()) {
        title = QStringLiteral("Computation stopped");
        text = QStringLiteral("Computation is stopped by user.");
    } else if (calculation->status == calculating::failed) {
        icon = QMessageBox::Critical;
        title = QStringLiteral("Computation failed");
        text = calculation->message;
    } else {
        title = QStringLiteral("Computation completed succefully");
        text = success_text;
    }
    // Plain text: a failure text can hold a path, which must show as written.
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

extensions_window::extensions_window(const char* input, const char* good_vert, const char* e_graph,
                                     const char* good_sets, const char* max_ext)
    : CalculatingWindow(QStringLiteral("Maximal Extensions Computing")) {
    success_text = QString::fromLatin1(
        "The maximal extensions of the given star complement and the eigenvalue are computed "
        "successfuly.");
    calculation = new extensions_calculating(this, input, good_vert, e_graph, good_sets, max_ext);
}

extensions_window::~extensions_window() = default;

cliques_window::cliques_window(const char* input, const char* output)
    : CalculatingWindow(QStringLiteral("Maximal Cliques Computing")) {
    success_text = QString::fromLatin1(
        "The maximal cliques of the given graph and the eigenvalue are computed successfuly.");
    calculation = new cliques_calculating(this, input, output);
}

cliques_window::~cliques_window() = default;

isomorphism_window::isomorphism_window(const char* input, const char* output)
    : CalculatingWindow(QStringLiteral("Isomorphism Classes Computing")) {
    success_text =
        QString::fromLatin1("The isomorphism classes of the given graphs are computed successfuly.");
    calculation = new isomorphism_calculating(this, input, output);
}

isomorphism_window::~isomorphism_window() = default;
