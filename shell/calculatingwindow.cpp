#include "calculatingwindow.h"

#include <utility>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include "calculating.h"
#include "core/stop.h"

namespace {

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
    // A line taken back within the same batch is never shown.
    std::vector<log_step> shown;
    shown.reserve(steps.size());
    for (log_step& step : steps) {
        if (step.undo && !shown.empty() && !shown.back().undo)
            shown.pop_back();
        else
            shown.push_back(std::move(step));
    }
    // Undo takes back exactly one line: the last line of the batch is one step of the log's
    // undo history. The lines before it, which only a second undo in a row could reach (and
    // none comes), go in as one step, so the document is laid out once for all of them.
    QTextDocument* document = textEdit->document();
    for (std::size_t k = 0; k < shown.size();) {
        if (shown[k].undo) {
            document->undo();
            ++k;
            continue;
        }
        std::size_t run_end = k;
        while (run_end < shown.size() && !shown[run_end].undo) ++run_end;
        if (run_end - k > 1) {
            QTextCursor group(document);
            group.beginEditBlock();
            for (; k + 1 < run_end; ++k) textEdit->append(shown[k].text);
            group.endEditBlock();
        }
        textEdit->append(shown[k].text);
        ++k;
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
