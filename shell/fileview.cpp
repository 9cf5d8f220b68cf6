#include "fileview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTextStream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The whole file as one plain text, one paragraph per line, set at once: adding the lines one by
// one inside one edit takes more than linear time (a million lines do not show within 25 min).
// The lines are joined by paragraph separators, not line feeds, because a line ending in a
// carriage return would join a line feed into one line end. Plain text, so a line that looks
// like HTML is shown as written.
QString joined_lines(QTextStream& stream, qint64 size) {
    QString text;
    text.reserve(int(qMin<qint64>(size, 1 << 30)));
    bool first = true;
    while (!stream.atEnd()) {
        if (!first) text += QChar::ParagraphSeparator;
        text += stream.readLine();
        first = false;
    }
    return text;
}

}  // namespace

FileView::FileView(const QString& name, QWidget* parent)
    : QWidget(parent) {
    setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));

    QFile file(QDir::current().relativeFilePath(QStringLiteral("workspace/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        close();
        return;
    }
    setWindowTitle(windowTitle() + name);
    {
        // A large result takes seconds to load.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct restore {
            ~restore() { QApplication::restoreOverrideCursor(); }
        } restore_cursor;
        QTextStream stream(&file);
        textEdit->document()->setUndoRedoEnabled(false);
        textEdit->setPlainText(joined_lines(stream, file.size()));
    }
    textEdit->moveCursor(QTextCursor::Start);
    // Keys move through the text as in any viewer: the arrows and pages, and Ctrl+Home and
    // Ctrl+End to its ends; the text still cannot be edited.
    textEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textEdit->setFocus();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    show();
    // A large file is shown long after the click that asked for it, and a window manager may
    // then leave the keyboard where it was; the viewer asks for it.
    activateWindow();
}

FileView::~FileView() = default;

void FileView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    textEdit->clear();
#if defined(__GLIBC__)
    // The text was millions of small blocks; give the pages they held back to the system.
    malloc_trim(0);
#endif
}
