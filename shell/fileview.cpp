#include "fileview.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>


namespace {

// Fills the document with one paragraph per line, as plain text: a line that looks like HTML
// is shown as written. One edit block keeps a large file from being laid out line by line.
void load_lines(QTextStream& stream, QTextDocument* document) {
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    bool first = true;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (!first) cursor.insertBlock();
        cursor.insertText(line);
        first = false;
    }
    cursor.endEditBlock();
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
    load_lines(stream, textEdit->document());
    textEdit->moveCursor(QTextCursor::Start);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    show();
}

FileView::~FileView() = default;
