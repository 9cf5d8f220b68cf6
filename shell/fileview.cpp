#include "fileview.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>


namespace {

// The whole file as one plain text, one paragraph per line, set at once: adding the lines one by
// one inside one edit took more than linear time (a million lines had not shown after 25 min).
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
    QTextStream stream(&file);
    textEdit->document()->setUndoRedoEnabled(false);
    textEdit->setPlainText(joined_lines(stream, file.size()));
    textEdit->moveCursor(QTextCursor::Start);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    show();
}

FileView::~FileView() = default;
