// The file viewer: what it shows of a file, its title, and the names it opens.

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTextStream>

#include "fileview.h"
#include "shell_test_support.h"

namespace {

// The viewer's earlier loader, one paragraph added per line: what the viewer must still show.
QStringList paragraphs_added_line_by_line(const QByteArray& content) {
    // The constructor of QTextStream that takes a pointer and an open mode needs an array it may
    // change, so the const parameter is copied first.
    QByteArray bytes = content;
    QTextStream stream(&bytes, QIODevice::ReadOnly);
    QTextDocument document;
    QTextCursor cursor(&document);
    bool first = true;
    // The stream is at its end right after a final line end, so "a\nb\n" gives two paragraphs and
    // no empty third. Empty content skips the loop and leaves the one empty paragraph a new
    // document starts with.
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // A new document already holds one block, so the first line fills that one and a block is
        // inserted just before each later line.
        if (!first) cursor.insertBlock();
        // The text may split here once more: insertText() turns a Unicode paragraph separator
        // inside a line into a new block.
        cursor.insertText(line);
        first = false;
    }
    // The paragraphs are read back from the document instead of being gathered in the loop above,
    // so that splits made by insertText() count too.
    QStringList found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        found.append(block.text());
    return found;
}

}  // namespace

// Checks FileView from the outside: each test writes its file into a fresh workspace, builds a
// viewer on it and reads the result back through the text widget. The viewers are made without a
// parent and are left to cleanup().
class FileViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<temporary_workspace> workspace;

    // The lookup goes by object name, so renaming the widget in the form breaks the tests that
    // read the text.
    static QPlainTextEdit* text_of(FileView* view) {
        return view->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    }

    // Goes block by block because toPlainText() writes a line separator inside a paragraph and the
    // end of a paragraph alike as "\n", which would hide a wrong split.
    static QStringList paragraphs(FileView* view) {
        QStringList found;
        const QTextDocument* document = text_of(view)->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            found.append(block.text());
        return found;
    }

private slots:
    void init() { workspace = std::make_unique<temporary_workspace>(); }

    // Runs after a failed check as well, since the check macros return from the test early. The
    // widgets are deleted before the workspace their files came from is dropped.
    void cleanup() {
        delete_top_level_widgets();
        workspace.reset();
    }

    void lines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("shown");
        // A text document has at least one block, so an empty file shows as one empty paragraph,
        // not as an empty list.
        QTest::newRow("empty file") << QByteArray() << QStringList{""};
        QTest::newRow("line ends") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("last line without a line end") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("CRLF line ends") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        // Three line ends in a row leave two empty paragraphs between "a" and "b".
        QTest::newRow("empty lines inside") << QByteArray("a\n\n\nb\n")
                                            << QStringList{"a", "", "", "b"};
        QTest::newRow("tabs and blanks kept") << QByteArray("0\t1\t\n1 0 \n")
                                              << QStringList{"0\t1\t", "1 0 "};
        QTest::newRow("text that looks like HTML") << QByteArray("<b>bold</b>\n")
                                                   << QStringList{"<b>bold</b>"};
        QTest::newRow("UTF-8") << QByteArray("graf \xc5\xbe\n") << QStringList{"graf \u017e"};
    }

    void lines() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, shown);
        // The file has to exist before the viewer is made: the constructor loads and shows it, and
        // the checks below follow without running the event loop.
        write_file("workspace/cliques/cliques.txt", content);
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("File Viewer - cliques/cliques.txt"));
        QCOMPARE(paragraphs(view), shown);
    }

    // Line ends and separators of every kind give the paragraphs that adding the lines one by
    // one gave.
    void same_paragraphs_as_line_by_line_data() {
        // No column holds the expected paragraphs; the test works them out from the content with
        // paragraphs_added_line_by_line().
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("lone carriage return") << QByteArray("a\rb\nc\n");
        QTest::newRow("carriage return before the end") << QByteArray("a\r\r\nb\r");
        // The literal is cut in two because a hex escape takes in as many hex digits as follow it,
        // and "b" is one. The same holds for the line separator and byte order mark rows.
        QTest::newRow("Unicode paragraph separator") << QByteArray(
            "a\xe2\x80\xa9"
            "b\n");
        QTest::newRow("Unicode line separator") << QByteArray(
            "a\xe2\x80\xa8"
            "b\n");
        QTest::newRow("form feed and vertical tab") << QByteArray("a\fb\vc\n");
        QTest::newRow("byte order mark") << QByteArray(
            "\xef\xbb\xbf"
            "a\nb\n");
        QTest::newRow("invalid UTF-8") << QByteArray("a\xff\xfe b\n\xc3\n");
        // The length is passed because an array built from the pointer alone would end at the zero
        // byte.
        QTest::newRow("zero byte") << QByteArray("a\0b\n", 5);
        QTest::newRow("only line ends") << QByteArray("\n\n\n");
        QTest::newRow("markup over lines") << QByteArray("<html>\n<p>x</p>\n</html>\n");
        QTest::newRow("long line") << QByteArray(200000, 'x') + "\n1\n";
    }

    void same_paragraphs_as_line_by_line() {
        QFETCH(QByteArray, content);
        write_file("workspace/cliques/cliques.txt", content);
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        QVERIFY(view->isVisible());
        QCOMPARE(paragraphs(view), paragraphs_added_line_by_line(content));
        // Loading must leave the text cursor at the start, whatever way the text was put in.
        QCOMPARE(text_of(view)->textCursor().position(), 0);
    }

    // A large result loads in linear time; adding its lines one by one takes over 10 s. The bound
    // is generous, the real figure comes from the benchmark.
    void large_file_loads_quickly() {
        QByteArray content;
        for (int line = 1; line <= 200000; ++line)
            content += "Maximal clique: " + QByteArray::number(line) + " 2 3 \n";
        write_file("workspace/cliques/cliques.txt", content);
        // Started after the file is written, so that just the viewer's own loading is timed.
        QElapsedTimer clock;
        clock.start();
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        QVERIFY(clock.elapsed() < 6000);
        // The line end after the last line opens no paragraph, so the count equals the number of
        // lines.
        QCOMPARE(text_of(view)->document()->blockCount(), 200000);
        QCOMPARE(text_of(view)->document()->lastBlock().text(),
                 QStringLiteral("Maximal clique: 200000 2 3 "));
        // Loading must not be kept as a step that can be undone.
        QVERIFY(!text_of(view)->document()->isUndoAvailable());
    }

    void form() {
        write_file("workspace/extensions/goodvert.txt", "1 0 1\n");
        auto* view = new FileView(QStringLiteral("extensions/goodvert.txt"));
        QCOMPARE(view->objectName(), QStringLiteral("FileView"));
        QCOMPARE(view->windowModality(), Qt::ApplicationModal);
        QVERIFY(!view->windowIcon().isNull());
        QVERIFY(view->width() >= 400 && view->height() >= 300);
        QVERIFY(!(view->windowFlags() & Qt::WindowContextHelpButtonHint));
        QPlainTextEdit* text = text_of(view);
        QVERIFY(text->isReadOnly());
        // Without wrapping, one line of the file stays one row on screen, however long it is.
        QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    void opens_on_the_first_line() {
        QByteArray content;
        for (int line = 1; line <= 300; ++line) content += "line " + QByteArray::number(line) + '\n';
        write_file("workspace/isomorphisms/classes.txt", content);
        auto* view = new FileView(QStringLiteral("isomorphisms/classes.txt"));
        QCOMPARE(text_of(view)->textCursor().position(), 0);
        QVERIFY(!text_of(view)->textCursor().hasSelection());
    }

    void typing_changes_nothing() {
        write_file("workspace/cliques/cliques.txt", "Maximal clique: 1 \n");
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        QTest::keyClicks(text_of(view), QStringLiteral("xyz"));
        // The cursor stands at position 0, so in an editable widget this key would remove the "M".
        QTest::keyClick(text_of(view), Qt::Key_Delete);
        QCOMPARE(text_of(view)->toPlainText(), QStringLiteral("Maximal clique: 1 "));
    }

    // The file is found by the clean path, the title keeps the name as given.
    void climbing_name() {
        write_file("workspace/cliques/cliques.txt", "Maximal clique: 1 2 \n");
        auto* view = new FileView(QStringLiteral("extensions/../cliques/cliques.txt"));
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(),
                 QStringLiteral("File Viewer - extensions/../cliques/cliques.txt"));
        QCOMPARE(paragraphs(view), QStringList{"Maximal clique: 1 2 "});
    }

    // The text takes the keys as soon as the viewer opens, without a click first: the pages
    // and arrows move through it, Ctrl+End and Ctrl+Home reach its ends.
    void keys_move_through_the_text() {
        QByteArray content;
        // The text has to be longer than one page, or Page Down would have nothing to scroll.
        for (int line = 1; line <= 2000; ++line) content += "line " + QByteArray::number(line) + "\n";
        write_file("workspace/cliques/cliques.txt", content);
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        // A widget holds the keyboard focus only in an active window, so the focus check below has
        // to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(view));
        QPlainTextEdit* text = text_of(view);
        QCOMPARE(QApplication::focusWidget(), text);
        QScrollBar* bar = text->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // The keys go to whichever widget has the focus, not straight to the text, so the test
        // also fails when the focus is elsewhere.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        const int one_page = bar->value();
        QVERIFY(one_page > 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        // Blocks are numbered from 0, so the last of 2000 lines is 1999.
        QCOMPARE(text->textCursor().blockNumber(), 2000 - 1);
        QVERIFY(text->viewport()->rect().contains(text->cursorRect()));  // the last line shows
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(text->textCursor().blockNumber(), 0);
        QVERIFY(text->viewport()->rect().contains(text->cursorRect()));
        // Still read-only: typing changes nothing.
        QTest::keyClicks(QApplication::focusWidget(), "xyz");
        QCOMPARE(text->document()->begin().text(), QStringLiteral("line 1"));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);  // the busy cursor is gone
    }

    // A closed viewer is never shown again; it lets go of its text.
    void closing_frees_the_text() {
        write_file("workspace/cliques/cliques.txt", QByteArray(100000, 'x') + "\n");
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        QVERIFY(view->isVisible());
        // The count includes the paragraph's end: 100000 letters give 100001 characters.
        QVERIFY(text_of(view)->document()->characterCount() > 100000);
        // Closing hides the viewer but does not delete it, so the checks below may still use the
        // pointer.
        view->close();
        QVERIFY(!view->isVisible());
        QVERIFY(text_of(view)->document()->isEmpty());
        QCOMPARE(view->windowTitle(), QStringLiteral("File Viewer - cliques/cliques.txt"));
    }

    void nothing_to_open_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "extensions/maxext.txt";
        QTest::newRow("a folder") << "extensions/";
    }

    void nothing_to_open() {
        QFETCH(QString, name);
        // The object is made even when there is nothing to show; it stays hidden, and its title
        // ends after the prefix.
        auto* view = new FileView(name);
        QVERIFY(!view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("File Viewer - "));
        QVERIFY(text_of(view)->toPlainText().isEmpty());
    }
};

// Builds the QApplication the widgets need and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FileViewTest)
#include "fileview_test.moc"
