#include "calculatingwindow.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include "calculating.h"
#include "core/stop.h"

namespace {

// The log catches up in slices of about this many milliseconds, each in its own turn of the
// event loop, so that the window answers input however far the engine is ahead.
constexpr qint64 slice_ms = 20;

// True when the text goes into the log as one paragraph of plain text: no line end or other
// character that QTextCursor::insertText turns into a paragraph break, nothing that looks like
// rich text.
bool is_one_paragraph(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 ||
            u == 0xFDD1)
            return false;
    }
    return !Qt::mightBeRichText(text);
}

// How long the outcome box waits for the window manager to place a window shown just before.
constexpr int placing_time_ms = 1000;

// Room that the title bar takes beside the title: the window icon and up to three buttons.
constexpr int title_bar_controls = 160;

// QMessageBox sizes itself to its text; a short failure text leaves too little room for the
// title ("Comput…n failed"). Title bars are often set in bold, so the title is measured so.
void make_room_for_title(QMessageBox& box) {
    QFont font = box.font();
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + title_bar_controls;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    // In the row of the buttons, so the box grows no taller.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount() - 1, 0, 1, grid->columnCount());
}

}  // namespace

CalculatingWindow::CalculatingWindow(const QString& title, QWidget* parent)
    : QDialog(parent) {
    setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    setWindowTitle(title);
    connect(pushButton, &QPushButton::clicked, this, &CalculatingWindow::stop_computing);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // An undo removes the last line's blocks itself; a history of every line would only grow.
    textEdit->document()->setUndoRedoEnabled(false);
    show();
}

CalculatingWindow::~CalculatingWindow() = default;

void CalculatingWindow::append_line(const std::string& text) {
    queue_step({false, QString::fromStdString(text)});
}

void CalculatingWindow::undo_line() { queue_step({true, QString()}); }

void CalculatingWindow::queue_step(log_step step) {
    QMutexLocker lock(&log_mutex);
    // A line taken back before it was shown is never shown.
    if (step.undo && !pending_steps.empty() && !pending_steps.back().undo)
        pending_steps.pop_back();
    else
        pending_steps.push_back(std::move(step));
    // One call at a time works through the queue, slice by slice.
    if (!applying) {
        applying = true;
        QMetaObject::invokeMethod(this, [this] { apply_log_steps(); }, Qt::QueuedConnection);
    }
}

void CalculatingWindow::apply_log_steps() {
    std::vector<log_step> steps;
    {
        QMutexLocker lock(&log_mutex);
        const std::size_t count = std::min(slice_steps, pending_steps.size());
        steps.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            steps.push_back(std::move(pending_steps.front()));
            pending_steps.pop_front();
        }
    }
    // The view stays where the user put it: at the end it follows the new lines, scrolled up it
    // stays still.
    QScrollBar* bar = textEdit->verticalScrollBar();
    const bool at_end = bar->value() >= bar->maximum();
    const int kept = bar->value();
    // The document takes the slice's changes at the end of its edit block, so the slice is
    // measured in steps, and their number follows the time the last slice took.
    QElapsedTimer slice;
    slice.start();
    apply(steps);
    bar->setValue(at_end ? bar->maximum() : kept);
    const qint64 took = slice.elapsed();
    if (took > slice_ms && slice_steps > 16)
        slice_steps /= 2;
    else if (took < slice_ms / 2 && slice_steps < (std::size_t(1) << 20))
        slice_steps *= 2;

    bool more = false;
    {
        QMutexLocker lock(&log_mutex);
        more = !pending_steps.empty();
        if (!more) applying = false;
    }
    // The rest in later turns of the event loop, so that input is answered in between.
    if (more)
        QTimer::singleShot(0, this, &CalculatingWindow::apply_log_steps);
    else if (outcome_due)
        finish_done();
}

void CalculatingWindow::apply(const std::vector<log_step>& steps) {
    QTextDocument* document = textEdit->document();
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (std::size_t k = 0; k < steps.size();) {
        if (steps[k].undo || document->isEmpty() || !is_one_paragraph(steps[k].text)) {
            apply(steps[k++]);
            continue;
        }
        // A run of plain lines goes in as one text, each line a paragraph of its own.
        QString run;
        int block = document->blockCount();
        for (; k < steps.size() && !steps[k].undo && is_one_paragraph(steps[k].text); ++k) {
            run += QChar::ParagraphSeparator;
            run += steps[k].text;
            line_starts.push_back(block++);
        }
        edit.movePosition(QTextCursor::End);
        edit.insertText(run);
    }
    edit.endEditBlock();
}

void CalculatingWindow::apply(const log_step& step) {
    QTextDocument* document = textEdit->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (step.undo) {
        if (line_starts.empty()) return;
        const int first = line_starts.back();
        line_starts.pop_back();
        // From the end of the line before, so that its paragraph break goes too.
        const int from = first == 0 ? 0 : document->findBlockByNumber(first).position() - 1;
        cursor.setPosition(from, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    // As QTextEdit::append adds a line: a new paragraph unless the log is empty, and rich text
    // where the line looks like it.
    if (!document->isEmpty()) cursor.insertBlock();
    line_starts.push_back(document->blockCount() - 1);
    if (Qt::mightBeRichText(step.text))
        cursor.insertHtml(step.text);
    else
        cursor.insertText(step.text);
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
    pushButton->setText(tr("&Close"));
    pushButton->setFocus();
    disconnect(pushButton, &QPushButton::clicked, this, &CalculatingWindow::stop_computing);
    connect(pushButton, &QPushButton::clicked, this, &QWidget::close);
    // The outcome is taken now, when the engine has returned: a stop request made while the
    // log catches up cannot have stopped anything.
    if (stop_flag.load())
        due = outcome::stopped;
    else if (calculation->status == calculating::failed)
        due = outcome::failed;
    else
        due = outcome::completed;
    // The worker's run() has returned, so nothing more is queued; the box waits for the log.
    outcome_due = true;
    {
        QMutexLocker lock(&log_mutex);
        if (applying) return;  // the call that works through the queue shows the box
        applying = true;
    }
    apply_log_steps();
}

void CalculatingWindow::finish_done() {
    outcome_due = false;
    show_outcome();
    if (after_done) after_done();
}

void CalculatingWindow::show_outcome() {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    if (due == outcome::stopped) {
        title = QStringLiteral("Computation stopped");
        text = QStringLiteral("Computation is stopped by user.");
    } else if (due == outcome::failed) {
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
    make_room_for_title(box);
    wait_until_placed();
    box.exec();
}

void CalculatingWindow::wait_until_placed() {
    // A computation that fails at once ends before the window manager has placed this window,
    // and the box, centred on where Qt believes the window is, showed over the main window.
    QWindow* handle = windowHandle();
    if (!isVisible() || handle == nullptr || handle->isExposed()) return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!isVisible() || handle->isExposed()) loop.quit();
    });
    QTimer::singleShot(placing_time_ms, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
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
