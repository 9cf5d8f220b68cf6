// The guide viewer, with and without the guide beside the program.

#include <memory>

#include <QTest>
#include <QTextBrowser>

#include "guideview.h"
#include "shell_test_support.h"

class GuideViewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<temporary_workspace> workspace;

    static QTextBrowser* browser_of(GuideView* view) {
        return view->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
    }

private slots:
    void init() { workspace = std::make_unique<temporary_workspace>(); }

    void cleanup() {
        delete_top_level_widgets();
        workspace.reset();
    }

    void shows_the_guide() {
        write_file("users_guide.htm",
                   "<html><body><h1>Kavrel</h1><p>The three tabs.</p></body></html>");
        auto* view = new GuideView;
        QVERIFY(view->isVisible());
        QCOMPARE(view->objectName(), QStringLiteral("GuideView"));
        QCOMPARE(view->windowTitle(), QStringLiteral("Users Guide"));
        QCOMPARE(view->windowModality(), Qt::ApplicationModal);
        QVERIFY(!view->windowIcon().isNull());
        QVERIFY(view->width() >= 750 && view->height() >= 550);
        // The heading and the paragraph become two blocks, which toPlainText joins with a line
        // end.
        QCOMPARE(browser_of(view)->toPlainText(), QStringLiteral("Kavrel\nThe three tabs."));
        // The source stays relative, as it was given.
        QCOMPARE(browser_of(view)->source(), QUrl(QStringLiteral("users_guide.htm")));
    }

    void follows_a_link_inside_the_guide() {
        write_file("users_guide.htm", "<p><a href=\"formats.htm\">Formats</a></p>");
        write_file("formats.htm", "<p>The 0/1 graph file</p>");
        auto* view = new GuideView;
        // The target is set directly instead of clicking the anchor. As a relative address it is
        // resolved against the page now shown, so it finds the file beside the guide.
        browser_of(view)->setSource(QUrl(QStringLiteral("formats.htm")));
        QCOMPARE(browser_of(view)->toPlainText(), QStringLiteral("The 0/1 graph file"));
    }

    void without_a_guide_data() {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("no guide at all") << QString();
        // If this copy were picked up, the word "misplaced" would show in the browser.
        QTest::newRow("guide only in the workspace") << "workspace/users_guide.htm";
    }

    void without_a_guide() {
        QFETCH(QString, elsewhere);
        if (!elsewhere.isEmpty()) write_file(elsewhere, "<p>misplaced</p>");
        auto* view = new GuideView;
        QVERIFY(view->isVisible());
        QVERIFY(browser_of(view)->toPlainText().isEmpty());
        // The guide is application modal itself, so a message box opened on top of it would be the
        // active modal widget instead.
        QCOMPARE(QApplication::activeModalWidget(), view);  // no message box
    }
};

QTEST_MAIN(GuideViewTest)
#include "guideview_test.moc"
