// The main window: its form, its buttons and slots, the pickers, the view launchers, the compute
// dispatch and the guard that keeps one computation at a time.

#include <memory>
#include <string>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "aboutwindow.h"
#include "calculating.h"
#include "calculatingwindow.h"
#include "core/stop.h"
#include "fileview.h"
#include "guideview.h"
#include "mainwindow.h"
#include "shell_test_support.h"

namespace {

// In milliseconds. The wait ends as soon as its condition holds, so the length costs time only
// when a test fails.
constexpr int long_wait = 120000;

// Gives the file paths a computation was started with, input first, in the order the rows of
// compute_paths_data() list them. The record behind the window is cast without a check, so the
// window's type decides which record type is read.
QStringList worker_paths(CalculatingWindow* window) {
    if (auto* worker = dynamic_cast<extensions_window*>(window)) {
        auto* record = static_cast<extensions_calculating*>(worker->calculation);
        return {record->input, record->good_vert, record->e_graph, record->good_sets,
                record->max_ext};
    }
    if (dynamic_cast<cliques_window*>(window)) {
        auto* record = static_cast<cliques_calculating*>(window->calculation);
        return {record->input, record->output};
    }
    // Whatever matched neither type above is taken for an isomorphism window. A new kind of
    // computation window needs its own branch before this line, or its record would be read as the
    // wrong type.
    auto* record = static_cast<isomorphism_calculating*>(window->calculation);
    return {record->input, record->output};
}

// Draws the icon at one fixed size and in one pixel format, so that two icons compare by their
// pixels, whatever format they were loaded in.
QImage image_of(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Drives a real MainWindow through its named widgets. A test fills the temporary workspace, clicks
// buttons, waits until the answerer has recorded the expected number of message boxes, and then
// checks windows, boxes and files. Computations really run on a worker, so cleanup() has to end
// them before anything they use goes away.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<temporary_workspace> workspace;
    // Records the message boxes in the order they appear; the tests read the title, text and log
    // of each entry in its list.
    std::unique_ptr<box_answerer> answerer;
    // Deleted with the other top-level widgets in cleanup(), which then sets it back to null.
    MainWindow* window = nullptr;

    // The result is not null: a wrong name or type ends the whole run with a message naming the
    // widget, so callers use the pointer without a check.
    template <typename T>
    T* child(const char* name) {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (found == nullptr) qFatal("no widget %s", name);
        return found;
    }

    // The Latin-1 copy of the name lives until the end of the full expression, so the pointer into
    // it stays valid during the call of child().
    QLineEdit* edit(const QString& name) { return child<QLineEdit>(name.toLatin1().constData()); }

    // Presses "&Compute" and returns the computation window it opened, if any.
    CalculatingWindow* press_compute() {
        // The computation window is found by comparing the top-level widgets before and after the
        // click. When the button is disabled, click() does nothing, no widget is new, and the
        // result is null.
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        child<QPushButton>("computeBtn")->click();
        for (QWidget* widget : new_top_level_widgets(before))
            if (auto* opened = qobject_cast<CalculatingWindow*>(widget)) return opened;
        return nullptr;
    }

    // Keeps the event loop running while it waits, so that the worker's results and the boxes can
    // be handled. The count covers the whole test: after a second computation the caller waits for
    // 2, not for 1.
    void wait_for_boxes(int count) {
        QTRY_COMPARE_WITH_TIMEOUT(answerer->boxes.size(), count, long_wait);
    }

private slots:
    // The workspace and the answerer are in place before the window exists, so nothing the window
    // does can miss them.
    void init() {
        workspace = std::make_unique<temporary_workspace>();
        answerer = std::make_unique<box_answerer>();
        window = new MainWindow;
        window->show();
    }

    // The order matters. The computation ends first because it writes into the workspace and
    // reports to its window; events already posted are delivered while their receivers still
    // exist; then the widgets go, and the answerer and the workspace come last.
    void cleanup() {
        finish_running_computation();
        QCoreApplication::sendPostedEvents();
        delete_top_level_widgets();
        window = nullptr;
        answerer.reset();
        workspace.reset();
    }

    void window_at_start() {
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Kavrel 2.1"));
        QVERIFY(window->width() >= 446 && window->height() >= 369);
        // With the smallest and the largest size both equal to the current one, the window cannot
        // be resized.
        QCOMPARE(window->minimumSize(), window->size());
        QCOMPARE(window->maximumSize(), window->size());
        QCOMPARE(window->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(window->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(image_of(window->windowIcon()), image_of(QIcon(":/new/prefix1/window.png")));
        auto* status = child<QStatusBar>("statusBar");
        QVERIFY(!status->isSizeGripEnabled());
        QVERIFY(status->currentMessage().isEmpty());
        QVERIFY(!child<QLabel>("label_13")->pixmap().isNull());
    }

    void embedded_images_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("window icon") << ":/new/prefix1/window.png" << QSize(16, 16) << true;
        QTest::newRow("logo") << ":/new/prefix1/logo.png" << QSize(48, 48) << true;
        QTest::newRow("picker") << ":/new/prefix1/btn_openfile.xpm" << QSize(18, 18) << true;
    }

    void embedded_images() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, alpha);
        // An image that cannot be loaded is null and has the size 0 x 0, so the size check also
        // catches a missing resource.
        const QImage image(path);
        QCOMPARE(image.size(), size);
        QCOMPARE(image.hasAlphaChannel(), alpha);
    }

    void widget_texts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // Each row holds an object name, the exact text and the enabled state. The three input
        // line edits are the only disabled widgets here. The rows with an empty text are the
        // picker buttons, which carry an icon, and label_13, which carries a picture.
        const QList<std::tuple<const char*, const char*, bool>> rows = {
            {"label_2", "Input File:", true},
            {"inputExtensionsEdt", "input.txt", false},
            {"label_4", "Good Vertex:", true},
            {"goodVertEdt", "goodvert.txt", true},
            {"label_5", "Extendabillity Graph:", true},
            {"eGraphEdt", "egraph.txt", true},
            {"label_6", "Good Sets:", true},
            {"goodSetsEdt", "goodsets.txt", true},
            {"label_3", "Maximal Extensions:", true},
            {"maxExtEdt", "maxext.txt", true},
            {"label_8", "Input File:", true},
            {"inputCliquesEdt", "egraph.txt", false},
            {"label_9", "Output File:", true},
            {"outputCliquesEdt", "cliques.txt", true},
            {"label_11", "Input File:", true},
            {"inputIsomorphismEdt", "graphs.txt", false},
            {"label_12", "Output File:", true},
            {"outputIsomorphismEdt", "classes.txt", true},
            {"goodVertViewBtn", "View File", true},
            {"eGraphViewBtn", "View File", true},
            {"goodSetsViewBtn", "View File", true},
            {"maxExtViewBtn", "View File", true},
            {"cliquesViewBtn", "View File", true},
            {"classesViewBtn", "View File", true},
            {"computeBtn", "&Compute", true},
            {"pushButton_3", "&Exit", true},
            {"workspaceBtn", "&Workspace", true},
            {"guideBtn", "Users &Guide", true},
            {"aboutBtn", "&About", true},
            {"inputExtensionsBtn", "", true},
            {"goodVertBtn", "", true},
            {"eGraphBtn", "", true},
            {"goodSetsBtn", "", true},
            {"maxExtBtn", "", true},
            {"inputCliquesBtn", "", true},
            {"outputCliquesBtn", "", true},
            {"inputIsomorphismBtn", "", true},
            {"outputIsomorphismBtn", "", true},
            {"label_13", "", true},
        };
        for (const auto& [name, text, enabled] : rows)
            QTest::newRow(name) << QString(name) << QString(text) << enabled;
    }

    void widget_texts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        // Searched as a plain QWidget because a row may name a label, a line edit or a button. The
        // casts below then pick the checks that fit, and a cast to the wrong kind gives null and
        // skips its check.
        QWidget* widget = window->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            QCOMPARE(line->text(), text);
            // This holds for the disabled input line edits too: what keeps the user from typing
            // there is the enabled state, not the read-only flag.
            QVERIFY(!line->isReadOnly());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
        // A tool button is also an abstract button, so a picker has passed the text check above
        // before its icon is compared.
        if (auto* picker = qobject_cast<QToolButton*>(widget))
            QCOMPARE(image_of(picker->icon()), image_of(QIcon(":/new/prefix1/btn_openfile.xpm")));
        // A widget on a hidden tab page still counts as enabled, so the page need not be shown
        // first.
        QCOMPARE(widget->isEnabled(), enabled);
    }

    void group_box() {
        auto* box = child<QGroupBox>("groupBox");
        QCOMPARE(box->title(), QStringLiteral("Ouput Files"));
        QVERIFY(!box->isFlat());
        QVERIFY(!box->isCheckable());
    }

    void headings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lines");
        // The "\n" in the expected text stands for the border between two paragraphs of the
        // heading, not for a character in the label's markup.
        QTest::newRow("extensions") << "label"
                                    << "Computing the maximal extensions of a given\n"
                                       "star complement and an eigenvalue";
        QTest::newRow("cliques") << "label_7" << "Computing the maximal cliques \nof a given graph";
        QTest::newRow("isomorphism") << "label_10"
                                     << "Computing the isomorphism classes\nof a given graph set";
    }

    void headings() {
        QFETCH(QString, name);
        QFETCH(QString, lines);
        auto* label = window->findChild<QLabel*>(name);
        // A label in its default text format shows markup only when this function recognises it;
        // otherwise the tags themselves would be seen.
        QVERIFY(Qt::mightBeRichText(label->text()));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        // A scratch document parses the markup, so the checks compare the paragraphs and formats
        // that result and not the way the markup is written.
        QTextDocument heading;
        heading.setHtml(label->text());
        QCOMPARE(heading.toPlainText(), lines);
        // Needed besides the text check, because a line break inside a single paragraph would give
        // the same plain text.
        QCOMPARE(heading.blockCount(), 2);
        for (QTextBlock block = heading.begin(); block.isValid(); block = block.next()) {
            // Only the first fragment of each paragraph is looked at, so a change of format
            // further along the line would not be noticed here.
            const QTextCharFormat format = block.begin().fragment().charFormat();
            QCOMPARE(format.fontPointSize(), 12.0);
            // On this scale 600 is QFont::DemiBold.
            QCOMPARE(format.fontWeight(), 600);
            QCOMPARE(format.foreground().color(), QColor(0, 0, 255));
        }
        // The fragments carry their own size of 12 points, so the loop above cannot see this base
        // font; it is looked up in the raw markup.
        QVERIFY(label->text().contains("font-family:'MS Shell Dlg 2'; font-size:8.25pt"));
    }

    // Other tests choose a tab by its number, so this order is what their "page" columns rely on:
    // 0 for extensions, 1 for cliques, 2 for isomorphism.
    void pages_in_order() {
        auto* tabs = child<QTabWidget>("tabWidget");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 0);
        const QStringList texts = {"Maximal Extensions", "Maximal Cliques", "Isomorphism Classes"};
        const QStringList pages = {"tab", "tab_2", "tab_3"};
        for (int index = 0; index < 3; ++index) {
            QCOMPARE(tabs->tabText(index), texts[index]);
            QCOMPARE(tabs->widget(index)->objectName(), pages[index]);
        }
    }

    // Tab moves through the widgets in the order they were made, skipping the disabled input
    // line edit, the labels and the hidden pages.
    void tab_order_of_the_first_page() {
        // The walk starts behind the tab widget, so the tab widget itself comes last, when the
        // chain has gone round.
        const QStringList expected = {
            "inputExtensionsBtn", "maxExtBtn", "maxExtViewBtn", "goodSetsViewBtn", "goodSetsBtn",
            "goodSetsEdt", "eGraphEdt", "eGraphBtn", "eGraphViewBtn", "goodVertViewBtn",
            "goodVertBtn", "maxExtEdt", "goodVertEdt", "computeBtn", "pushButton_3",
            "workspaceBtn", "guideBtn", "aboutBtn", "tabWidget"};
        QStringList order;
        QWidget* widget = child<QTabWidget>("tabWidget");
        // The focus chain is a ring without an end, so the walk is cut off by a count that must be
        // larger than the ring. Going round more than once does no harm, since a name already in
        // the list is not added again.
        for (int step = 0; step < 500; ++step) {
            widget = widget->nextInFocusChain();
            if (widget == window) continue;
            // Asking for visibility leaves out the widgets on the other two pages, and the "qt_"
            // prefix leaves out the helpers Qt makes itself, such as the tab bar inside the tab
            // widget.
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
                widget->isVisible() && !widget->objectName().startsWith("qt_"))
                if (!order.contains(widget->objectName())) order.append(widget->objectName());
        }
        // Joined into one string, so that a failure prints both orders in full and not just the
        // first difference.
        QCOMPARE(order.join(' '), expected.join(' '));
    }

    // Pins the names, the order and the access of what the class adds to the meta-object. A slot
    // added, removed or moved in the class needs the same change in this list.
    void slots_in_order() {
        const QMetaObject* meta = window->metaObject();
        QCOMPARE(meta->className(), "MainWindow");
        QCOMPARE(meta->superClass(), &QMainWindow::staticMetaObject);
        const QStringList expected = {
            "compute()", "showWorkspace()", "showGuide()", "select_input_extensions_file()",
            "select_good_vert_file()", "select_e_graph_file()", "select_good_sets_file()",
            "select_max_ext_file()", "select_input_cliques_file()",
            "select_output_cliques_file()", "select_input_isomorphism_file()",
            "select_output_isomorphism_file()", "view_goodvert()", "view_egraph()",
            "view_goodsets()", "view_maxext()", "view_cliques()", "view_classes()", "check()"};
        // The offset is the number of methods inherited from the base classes. The equal count
        // shows that the window adds no signal or other invokable method besides the slots listed.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), int(expected.size()));
        for (int index = 0; index < expected.size(); ++index) {
            const QMetaMethod method = meta->method(meta->methodOffset() + index);
            QCOMPARE(QString(method.methodSignature()), expected[index]);
            QCOMPARE(method.methodType(), QMetaMethod::Slot);
            QCOMPARE(method.access(), QMetaMethod::Private);
        }
        // Equal numbers mean that the class declares no property of its own.
        QCOMPARE(meta->propertyCount(), meta->propertyOffset());
    }

    void mnemonics_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Compute") << int(Qt::Key_C) << "computeBtn";
        QTest::newRow("Exit") << int(Qt::Key_E) << "pushButton_3";
        QTest::newRow("Workspace") << int(Qt::Key_W) << "workspaceBtn";
        QTest::newRow("Users Guide") << int(Qt::Key_G) << "guideBtn";
        QTest::newRow("About") << int(Qt::Key_A) << "aboutBtn";
    }

    void mnemonics() {
        QFETCH(int, key);
        QFETCH(QString, button);
        // A mnemonic is matched only in the active window, so the key has to wait until the window
        // is active.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The spy is connected before the key is sent; a click that came earlier would not be
        // counted.
        QSignalSpy clicks(window->findChild<QPushButton*>(button), &QAbstractButton::clicked);
        QTest::keyClick(window, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicks.count(), 1);  // a mnemonic animates the click
        // Alt+C starts a real computation, so the test stays until its worker has ended and its
        // box has been recorded.
        if (button == QLatin1String("computeBtn")) wait_for_boxes(1);  // no input: a failure
    }

    void exit_closes_the_window() {
        child<QPushButton>("pushButton_3")->click();
        QVERIFY(!window->isVisible());
    }

    // "&Exit" ends the event loop whatever other windows are shown, and the program's end then
    // stops a running computation and cleans up after it, as main() does.
    void exit_ends_the_program_data() {
        // The words in a list are carried out in order by the test's loop. A "long log" has to
        // come after a computation, because it writes into the window that one opened.
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("main window alone") << QStringList{};
        QTest::newRow("About") << QStringList{"about"};
        QTest::newRow("file viewer") << QStringList{"file viewer"};
        QTest::newRow("user's guide") << QStringList{"guide"};
        QTest::newRow("running computation") << QStringList{"computation"};
        QTest::newRow("computation hidden with Esc") << QStringList{"hidden computation"};
        QTest::newRow("About and a hidden computation")
            << QStringList{"about", "hidden computation"};
        QTest::newRow("hidden computation with a long log in front")
            << QStringList{"hidden computation", "long log"};
    }

    void exit_ends_the_program() {
        QFETCH(QStringList, opened);
        CalculatingWindow* computation = nullptr;
        for (const QString& what : opened) {
            if (what == QLatin1String("about")) {
                child<QPushButton>("aboutBtn")->click();
            } else if (what == QLatin1String("file viewer")) {
                write_file("workspace/extensions/goodvert.txt", "1 0\n");
                child<QPushButton>("goodVertViewBtn")->click();
            } else if (what == QLatin1String("guide")) {
                child<QPushButton>("guideBtn")->click();
            } else if (what == QLatin1String("long log")) {
                // The lines go straight to the window, to give the event loop a lot of work in
                // front of the exit.
                for (int line = 1; line <= 300000; ++line)
                    computation->append_line("Graph " + std::to_string(line) + " ... done");
            } else {
                // The input has to keep the worker busy until the exit click. A run that ended on
                // its own would bring up a box, and the test ends by checking that there is none.
                write_file("workspace/extensions/input.txt", endless_extensions_input(40));
                computation = press_compute();
                QVERIFY(computation != nullptr);
                // A first line in the log shows that the worker has really begun, so the exit
                // meets a running computation and not one about to start.
                QTRY_VERIFY(!log_text(computation).isEmpty());
                if (what == QLatin1String("hidden computation"))
                    QTest::keyClick(computation, Qt::Key_Escape);
            }
        }
        // Counts visible windows only, because hidden ones such as the About dialog are top-level
        // widgets from the start. The main window counts as one, and each entry adds one unless it
        // is a hidden computation or a long log. With "about" and "hidden computation" that is 1 +
        // 2 - 1 - 0 = 2.
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) shown += widget->isVisible();
        QCOMPARE(shown, 1 + int(opened.size()) - int(opened.count("hidden computation")) -
                            int(opened.count("long log")));

        // The click itself asks the computation to stop, before the event loop has worked
        // through anything queued in front of it.
        bool stop_at_click = false;
        // The click is put off until exec() runs, because a request to quit made before the event
        // loop has started would be lost.
        QTimer::singleShot(0, this, [this, &stop_at_click] {
            child<QPushButton>("pushButton_3")->click();
            // Read in the same call as the click, so no other event can have set the flag in
            // between.
            stop_at_click = stop_flag.load();
        });
        // If the exit does not end the event loop, this timer does so after 20 seconds. The test
        // then fails with timed_out set and does not hang.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool timed_out = false;
        connect(&watchdog, &QTimer::timeout, this, [&timed_out] {
            timed_out = true;
            QApplication::exit(1);
        });
        watchdog.start(20000);
        const int code = QApplication::exec();
        // Stopped here so that it cannot fire in an event loop run by the steps that follow.
        watchdog.stop();
        // Plays the part of the program's end after exec(): the files are checked only when the
        // worker is done with them.
        finish_running_computation();

        QVERIFY(!timed_out);
        QCOMPARE(code, 0);
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->windowTitle()));
        if (computation != nullptr) {
            // The flag was copied at the click, so this tells whether the click itself asked for
            // the stop and not the clean-up above.
            QVERIFY(stop_at_click);
            QVERIFY(computation->calculation != nullptr);
            // Nothing is left beside the results.
            QVERIFY(!file_exists("maxexts.tmp"));
            QVERIFY(!file_exists("workspace/extensions/cliques.txt"));
        }
        // A computation ended by the exit reports nothing: no box about a stop or a failure may
        // appear.
        QVERIFY(answerer->boxes.isEmpty());
    }

    void about_is_one_modeless_dialog() {
        // The dialog is made together with the main window and stays hidden; the button just shows
        // it. That is why two clicks still leave one.
        QCOMPARE(top_level_windows<AboutWindow>().size(), 1);
        AboutWindow* about = top_level_windows<AboutWindow>().first();
        QVERIFY(!about->isVisible());
        child<QPushButton>("aboutBtn")->click();
        child<QPushButton>("aboutBtn")->click();
        QCOMPARE(top_level_windows<AboutWindow>().size(), 1);
        QVERIFY(about->isVisible());
        // No active modal widget means that the dialog does not block the main window.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void workspace_browsers() {
        const QStringList names = {"inputExtensionsEdt", "goodVertEdt", "outputCliquesEdt"};
        // Unlike the About dialog, each press makes a new browser, here two, and the main window
        // is the parent of both.
        child<QPushButton>("workspaceBtn")->click();
        child<QPushButton>("workspaceBtn")->click();
        const QList<QFileDialog*> browsers = window->findChildren<QFileDialog*>();
        QCOMPARE(browsers.size(), 2);
        for (QFileDialog* browser : browsers) {
            QVERIFY(browser->isVisible());
            QCOMPARE(browser->windowTitle(), QStringLiteral("Workspace"));
            QCOMPARE(browser->viewMode(), QFileDialog::Detail);
            QCOMPARE(browser->directory().absolutePath(), QDir("workspace").absolutePath());
            QVERIFY(!(browser->windowFlags() & Qt::WindowContextHelpButtonHint));
            QCOMPARE(image_of(browser->windowIcon()), image_of(window->windowIcon()));
        }
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The file has to exist, since a file dialog set to existing files does not accept a name
        // it cannot find.
        write_file("workspace/input.txt", "0\n");
        browsers[0]->selectFile(QDir("workspace").absoluteFilePath("input.txt"));
        // QFileDialog makes accept() protected while QDialog has it public. The call through the
        // base class is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(browsers[0])->accept();
        // Accepting a file in a browser closes that browser and nothing more: the names on the
        // form keep their defaults, and the second browser stays open.
        QCOMPARE(edit("inputExtensionsEdt")->text(), QStringLiteral("input.txt"));
        QCOMPARE(edit("goodVertEdt")->text(), QStringLiteral("goodvert.txt"));
        QVERIFY(browsers[1]->isVisible());
    }

    void guide_button_opens_a_guide_each_time() {
        child<QPushButton>("guideBtn")->click();
        child<QPushButton>("guideBtn")->click();
        const QList<QWidget*> guides = window->findChildren<QWidget*>(QStringLiteral("GuideView"));
        int shown = 0;
        // The guides are looked for among the top-level widgets by object name, and only the
        // visible ones count.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("GuideView") && widget->isVisible()) ++shown;
        QCOMPARE(shown, 2);
        QVERIFY(guides.isEmpty());  // no parent: the guides are windows of their own
    }

    void pickers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("area");
        // True when the picker must ask for a save dialog. That holds for the four output files of
        // the extensions tab; the other rows expect false, the outputs of the cliques and
        // isomorphism tabs included.
        QTest::addColumn<bool>("save");
        QTest::newRow("extensions input") << "inputExtensionsBtn" << "inputExtensionsEdt"
                                          << "Maximal Extensions Input File" << "extensions" << false;
        QTest::newRow("good vertex") << "goodVertBtn" << "goodVertEdt" << "Good Vertex File"
                                     << "extensions" << true;
        QTest::newRow("e-graph") << "eGraphBtn" << "eGraphEdt" << "e-Graph File" << "extensions"
                                 << true;
        QTest::newRow("good sets") << "goodSetsBtn" << "goodSetsEdt" << "Good Sets File"
                                   << "extensions" << true;
        QTest::newRow("maximal extensions") << "maxExtBtn" << "maxExtEdt"
                                            << "Maximal Extensions File" << "extensions" << true;
        QTest::newRow("cliques input") << "inputCliquesBtn" << "inputCliquesEdt"
                                       << "Maximal Cliques Input File" << "cliques" << false;
        QTest::newRow("cliques output") << "outputCliquesBtn" << "outputCliquesEdt"
                                        << "Maximal Cliques Output File" << "cliques" << false;
        QTest::newRow("isomorphism input")
            << "inputIsomorphismBtn" << "inputIsomorphismEdt" << "Isomorphism Graphs Input File"
            << "isomorphisms" << false;
        QTest::newRow("isomorphism output")
            << "outputIsomorphismBtn" << "outputIsomorphismEdt" << "Isomorphism Graphs Output File"
            << "isomorphisms" << false;
    }

    void pickers() {
        QFETCH(QString, button);
        QFETCH(QString, line);
        QFETCH(QString, caption);
        QFETCH(QString, area);
        QFETCH(bool, save);
        QList<std::tuple<bool, QString, QString>> asked;
        // Takes the place of the real dialog, which would wait for a user. It notes what it was
        // asked for and answers with a file in the folder it was given, so the name left in the
        // line edit must be plain "chosen.txt". It refers to local variables, so it may be called
        // only while this test runs.
        window->set_file_dialog([&](bool save_dialog, const QString& title, const QString& folder) {
            asked.append({save_dialog, title, folder});
            return QDir(folder).absoluteFilePath(QStringLiteral("chosen.txt"));
        });
        window->findChild<QToolButton*>(button)->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(std::get<0>(asked[0]), save);
        QCOMPARE(std::get<1>(asked[0]), caption);
        // The folder is passed relative to the current directory, not as an absolute path.
        QCOMPARE(std::get<2>(asked[0]), "workspace/" + area);
        QCOMPARE(edit(line)->text(), QStringLiteral("chosen.txt"));
    }

    void picked_names_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::newRow("in the area") << "workspace/extensions/input.txt" << "input.txt";
        QTest::newRow("in a subfolder") << "workspace/extensions/run1/a.txt" << "run1/a.txt";
        QTest::newRow("in another area") << "workspace/cliques/cliques.txt"
                                         << "../cliques/cliques.txt";
        // The name is counted from workspace/extensions, so a file beside the workspace needs two
        // steps up.
        QTest::newRow("outside the workspace") << "notes/a.txt" << "../../notes/a.txt";
        QTest::newRow("cancelled") << "" << "typed by hand.txt";
    }

    // The name kept is relative to the tab's area; a cancelled dialog keeps what was there,
    // even a name typed by hand.
    void picked_names() {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        edit("goodVertEdt")->setText(QStringLiteral("typed by hand.txt"));
        window->set_file_dialog([&](bool, const QString&, const QString&) {
            // An empty answer stands for a cancelled dialog and has to be passed on as it is; made
            // absolute it would become the path of the current folder and look like a choice.
            return answer.isEmpty() ? QString() : QDir::current().absoluteFilePath(answer);
        });
        child<QToolButton>("goodVertBtn")->click();
        QCOMPARE(edit("goodVertEdt")->text(), name);
    }

    void compute_paths_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("typed");  // line edit, text, line edit, text, ...
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("extensions, default names")
            << 0 << QStringList() << "Maximal Extensions Computing"
            << QStringList{"workspace/extensions/input.txt", "workspace/extensions/goodvert.txt",
                           "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
                           "workspace/extensions/maxext.txt"};
        QTest::newRow("cliques, default names")
            << 1 << QStringList() << "Maximal Cliques Computing"
            << QStringList{"workspace/cliques/egraph.txt", "workspace/cliques/cliques.txt"};
        QTest::newRow("isomorphism, default names")
            << 2 << QStringList() << "Isomorphism Classes Computing"
            << QStringList{"workspace/isomorphisms/graphs.txt",
                           "workspace/isomorphisms/classes.txt"};
        // The file name is simply put behind the folder of the tab, so an empty name leaves the
        // folder with its slash.
        QTest::newRow("empty output name")
            << 1 << QStringList{"outputCliquesEdt", ""} << "Maximal Cliques Computing"
            << QStringList{"workspace/cliques/egraph.txt", "workspace/cliques/"};
        QTest::newRow("subfolder")
            << 2 << QStringList{"inputIsomorphismEdt", "run1/graphs.txt"}
            << "Isomorphism Classes Computing"
            << QStringList{"workspace/isomorphisms/run1/graphs.txt",
                           "workspace/isomorphisms/classes.txt"};
        // Neither the ".." nor the blanks around a name are tidied up; the worker gets the path
        // just as it was typed.
        QTest::newRow("climbing name and blanks kept")
            << 0 << QStringList{"goodVertEdt", "../cliques/goodvert.txt", "maxExtEdt", " max.txt "}
            << "Maximal Extensions Computing"
            << QStringList{"workspace/extensions/input.txt",
                           "workspace/extensions/../cliques/goodvert.txt",
                           "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
                           "workspace/extensions/ max.txt "};
        // The characters must reach the worker unchanged, which a conversion to Latin-1 on the way
        // would prevent.
        QTest::newRow("name outside Latin-1")
            << 1 << QStringList{"outputCliquesEdt", "kliky-\u017e\u6f22.txt"}
            << "Maximal Cliques Computing"
            << QStringList{"workspace/cliques/egraph.txt",
                           "workspace/cliques/kliky-\u017e\u6f22.txt"};
    }

    void compute_paths() {
        QFETCH(int, page);
        QFETCH(QStringList, typed);
        QFETCH(QString, title);
        QFETCH(QStringList, paths);
        child<QTabWidget>("tabWidget")->setCurrentIndex(page);
        // The list holds pairs of a line edit's name and its new text. The bound at + 1 keeps the
        // loop inside the list, and an empty list leaves the default names.
        for (int at = 0; at + 1 < typed.size(); at += 2) edit(typed[at])->setText(typed[at + 1]);
        CalculatingWindow* opened = press_compute();
        QVERIFY(opened != nullptr);
        QCOMPARE(opened->windowTitle(), title);
        QVERIFY(opened->isVisible());
        // Compared before the box is waited for: the paths are fixed when the computation is
        // started, whatever becomes of the run.
        QCOMPARE(worker_paths(opened), paths);
        // The missing input makes the run fail soon, and waiting for its box ends the worker
        // inside the test.
        wait_for_boxes(1);  // no input file in the workspace
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation failed"));
    }

    void full_run_and_view_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("input_path");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("view_button");
        QTest::addColumn<QString>("viewer_title");
        QTest::addColumn<QString>("viewer_text");
        // The log and the viewer's text differ on purpose: the first is what the computation
        // window told the user, the second is what was written to the output file.
        QTest::newRow("extensions")
            << 0 << "workspace/extensions/input.txt" << QByteArray("% one vertex\n0\n1\n")
            << "The star complement spectrum is\n0\nMaximal graphs computing...\n"
               "Maximal extensions computed!"
            << "maxExtViewBtn" << "File Viewer - extensions/maxext.txt"
            << "The maximal graphs are:\n\n1\n\n0 1 \n1 0 \n\n\n[-1,1]\n";
        // The matrix joins vertex 1 to 2 and 1 to 3, which gives the cliques {1, 2} and {1, 3}.
        // Each one ends with a line end in the file, and the last of these opens no paragraph in
        // the viewer, so the expected text stops after the blank.
        QTest::newRow("cliques")
            << 1 << "workspace/cliques/egraph.txt" << QByteArray("0 1 1\n1 0 0\n1 0 0\n")
            << "Maximal cliques computing...\nMaximal cliques computed." << "cliquesViewBtn"
            << "File Viewer - cliques/cliques.txt" << "Maximal clique: 1 2 \nMaximal clique: 1 3 ";
        // The input is one graph with the number 5 and a single vertex, so the only class is {5}
        // and the graph represents itself.
        QTest::newRow("isomorphism")
            << 2 << "workspace/isomorphisms/graphs.txt" << QByteArray("5\n0\n")
            << "Calculating the Isomorphism Classes\n\nGraph 5 ... done\n\n\n"
               "Equivalence classes are :\n\n{5}"
            << "classesViewBtn" << "File Viewer - isomorphisms/classes.txt"
            << "Equivalence classes are :\n\n{5}\n\n\nThe represents are : \n\n5\n\n0 \n\n\n[0]\n";
    }

    void full_run_and_view() {
        QFETCH(int, page);
        QFETCH(QString, input_path);
        QFETCH(QByteArray, input);
        QFETCH(QString, log);
        QFETCH(QString, view_button);
        QFETCH(QString, viewer_title);
        QFETCH(QString, viewer_text);
        write_file(input_path, input);
        child<QTabWidget>("tabWidget")->setCurrentIndex(page);
        CalculatingWindow* opened = press_compute();
        QVERIFY(opened != nullptr);
        // The box comes up when the worker is done, so from here on the log is complete and the
        // output file is there to be viewed.
        wait_for_boxes(1);
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation completed succefully"));
        QCOMPARE(answerer->boxes[0].text, opened->success_text);
        QCOMPARE(answerer->boxes[0].log, log);
        opened->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
        QVERIFY(!opened->isVisible());

        // Taken after the computation has ended and its window is closed, so that the viewer is
        // the one widget that can be new.
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        window->findChild<QPushButton*>(view_button)->click();
        const QList<QWidget*> viewers = new_top_level_widgets(before);
        QCOMPARE(viewers.size(), 1);
        QVERIFY(viewers[0]->isVisible());
        QCOMPARE(viewers[0]->windowTitle(), viewer_title);
        QCOMPARE(viewers[0]->findChild<QPlainTextEdit*>()->toPlainText(), viewer_text);
    }

    void shipped_workspace_runs_on_every_tab_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("view_button");
        QTest::newRow("extensions") << 0 << "maxExtViewBtn";
        QTest::newRow("cliques") << 1 << "cliquesViewBtn";
        QTest::newRow("isomorphism") << 2 << "classesViewBtn";
    }

    void shipped_workspace_runs_on_every_tab() {
        QFETCH(int, page);
        QFETCH(QString, view_button);
        // The sample files have to be in place before "&Compute" is pressed; the line edits keep
        // their default names, so this also checks that those names fit the samples.
        copy_shipped_workspace();
        child<QTabWidget>("tabWidget")->setCurrentIndex(page);
        QVERIFY(press_compute() != nullptr);
        wait_for_boxes(1);
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation completed succefully"));
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        window->findChild<QPushButton*>(view_button)->click();
        const QList<QWidget*> viewers = new_top_level_widgets(before);
        QCOMPARE(viewers.size(), 1);
        // What the samples give is not fixed here; the test asks only that the run succeeds and
        // leaves something to view.
        QVERIFY(!viewers[0]->findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
    }

    void view_launchers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::newRow("good vertices") << "goodVertViewBtn" << "goodVertEdt" << "extensions/goodvert.txt";
        QTest::newRow("e-graph") << "eGraphViewBtn" << "eGraphEdt" << "extensions/egraph.txt";
        QTest::newRow("good sets") << "goodSetsViewBtn" << "goodSetsEdt" << "extensions/goodsets.txt";
        QTest::newRow("maximal extensions") << "maxExtViewBtn" << "maxExtEdt" << "extensions/maxext.txt";
        QTest::newRow("cliques") << "cliquesViewBtn" << "outputCliquesEdt" << "cliques/cliques.txt";
        QTest::newRow("classes") << "classesViewBtn" << "outputIsomorphismEdt"
                                 << "isomorphisms/classes.txt";
    }

    // Each press opens one more viewer on the file the line edit names; a missing file or an
    // empty name opens none.
    void view_launchers() {
        QFETCH(QString, button);
        QFETCH(QString, line);
        QFETCH(QString, name);
        auto* view = window->findChild<QPushButton*>(button);
        const QList<QWidget*> at_start = QApplication::topLevelWidgets();
        // The file does not exist yet. The press may make a viewer object, but the object must
        // stay hidden, so the check asks for visibility and not for new widgets.
        view->click();
        for (QWidget* opened : new_top_level_widgets(at_start)) QVERIFY(!opened->isVisible());

        write_file("workspace/" + name, "first line\nsecond line\n");
        // A new snapshot, so that a hidden viewer left by the first press is not taken for one of
        // the two expected now.
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        view->click();
        view->click();
        QList<QWidget*> shown;
        for (QWidget* opened : new_top_level_widgets(before))
            if (opened->isVisible()) shown.append(opened);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0] != shown[1]);
        for (QWidget* viewer : shown) {
            QCOMPARE(viewer->windowTitle(), "File Viewer - " + name);
            // The line end after "second line" opens no paragraph and is missing from the text.
            QCOMPARE(viewer->findChild<QPlainTextEdit*>()->toPlainText(),
                     QStringLiteral("first line\nsecond line"));
        }

        edit(line)->setText(QString());
        // The two viewers opened above are still shown; this snapshot keeps them out of the last
        // check.
        const QList<QWidget*> before_empty = QApplication::topLevelWidgets();
        view->click();
        for (QWidget* opened : new_top_level_widgets(before_empty)) QVERIFY(!opened->isVisible());
    }

    // "&Compute" waits for the worker of a hidden window: a second computation would clear its
    // stop request and share the engine's state and temporary files with it.
    void one_computation_at_a_time() {
        // The graph has to keep the worker busy through the checks up to stop_computing(), or the
        // button would be enabled again too early.
        write_file("workspace/cliques/egraph.txt", endless_cliques_graph(30));
        child<QTabWidget>("tabWidget")->setCurrentIndex(1);
        auto* compute = child<QPushButton>("computeBtn");

        CalculatingWindow* first = press_compute();
        QVERIFY(first != nullptr);
        // The button is disabled within the click itself, before any event is handled, so a quick
        // second press finds it closed.
        QVERIFY(!compute->isEnabled());
        QTRY_VERIFY(!log_text(first).isEmpty());
        // Esc hides the window and leaves the computation running, which is the case the guard
        // exists for.
        QTest::keyClick(first, Qt::Key_Escape);
        QVERIFY(!first->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);  // the main window takes input

        QVERIFY(!compute->isEnabled());
        QCOMPARE(press_compute(), nullptr);
        // Calls the slot by name and so goes past the disabled button: the slot has to refuse on
        // its own. The true result says only that the slot was found and called, and the count of
        // windows below shows that nothing was started.
        QVERIFY(QMetaObject::invokeMethod(window, "compute"));
        QCOMPARE(top_level_windows<CalculatingWindow>().size(), 1);
        // The refused attempts must not have asked the running computation to stop.
        QVERIFY(!stop_flag.load());

        first->stop_computing();
        wait_for_boxes(1);
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation stopped"));
        // The button comes back once the stopped worker has reported, not when the stop is asked
        // for.
        QVERIFY(compute->isEnabled());

        write_file("workspace/cliques/egraph.txt", "0\n");
        // With any earlier output gone, the file read at the end can only come from the second
        // run.
        QFile::remove(QStringLiteral("workspace/cliques/cliques.txt"));
        CalculatingWindow* second = press_compute();
        QVERIFY(second != nullptr);
        // Each computation gets a window of its own; the first one still exists, so the two
        // pointers can be compared.
        QVERIFY(second != first);
        // Boxes are counted from the start of the test: one for the stopped run and one for this
        // run.
        wait_for_boxes(2);
        QCOMPARE(answerer->boxes[1].title, QStringLiteral("Computation completed succefully"));
        // A graph of one vertex and no edges has the single maximal clique {1}. The result also
        // shows that the stop request of the first run did not carry over into this one.
        QCOMPARE(read_file("workspace/cliques/cliques.txt"), QByteArray("Maximal clique: 1 \n"));
    }
};

// Makes this file a test program of its own with its own QApplication, so the stop flag and other
// global state are not shared with other test programs.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
