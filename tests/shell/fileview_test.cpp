// The file viewer: what it shows of a file, its title, and the names it opens.

#include <memory>

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "fileview.h"
#include "shell_test_support.h"

class FileViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<temporary_workspace> workspace;

    static QTextEdit* text_of(FileView* view) {
        return view->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    }

    static QStringList paragraphs(FileView* view) {
        QStringList found;
        const QTextDocument* document = text_of(view)->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            found.append(block.text());
        return found;
    }

private slots:
    void init() { workspace = std::make_unique<temporary_workspace>(); }

    void cleanup() {
        delete_top_level_widgets();
        workspace.reset();
    }

    void lines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty file") << QByteArray() << QStringList{""};
        QTest::newRow("line ends") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("last line without a line end") << QByteArray("a\nb") << QStringList{"a", "b"};
        QTest::newRow("CRLF line ends") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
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
        write_file("workspace/cliques/cliques.txt", content);
        auto* view = new FileView(QStringLiteral("cliques/cliques.txt"));
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("File Viewer - cliques/cliques.txt"));
        QCOMPARE(paragraphs(view), shown);
    }

    void form() {
        write_file("workspace/extensions/goodvert.txt", "1 0 1\n");
        auto* view = new FileView(QStringLiteral("extensions/goodvert.txt"));
        QCOMPARE(view->objectName(), QStringLiteral("FileView"));
        QCOMPARE(view->windowModality(), Qt::ApplicationModal);
        QVERIFY(!view->windowIcon().isNull());
        QVERIFY(view->width() >= 400 && view->height() >= 300);
        QVERIFY(!(view->windowFlags() & Qt::WindowContextHelpButtonHint));
        QTextEdit* text = text_of(view);
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(text->autoFormatting(), QTextEdit::AutoNone);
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

    void nothing_to_open_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "extensions/maxext.txt";
        QTest::newRow("a folder") << "extensions/";
    }

    void nothing_to_open() {
        QFETCH(QString, name);
        auto* view = new FileView(name);
        QVERIFY(!view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("File Viewer - "));
        QVERIFY(text_of(view)->toPlainText().isEmpty());
    }
};

QTEST_MAIN(FileViewTest)
#include "fileview_test.moc"
