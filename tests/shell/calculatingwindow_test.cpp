// The computation windows and their workers: the form, the log, every way a computation ends,
// and the stop requests.

#include <memory>
#include <string>
#include <thread>

#include <QFont>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "calculating.h"
#include "calculatingwindow.h"
#include "core/stop.h"
#include "shell_test_support.h"

namespace {

// Milliseconds, so two minutes. It is an upper limit: the waits that use it end as soon as their
// condition holds.
constexpr int long_wait = 120000;

enum class kind { extensions, cliques, isomorphism };

// The same button serves as Stop while the computation runs and as Close once it has ended; the
// tests tell the two states apart by its text.
QPushButton* button_of(CalculatingWindow* window) {
    return window->findChild<QPushButton*>(QStringLiteral("pushButton"));
}

// The window holds its worker as a calculating pointer, which has to be cast down to the concrete
// worker before it converts to QThread. The window's type selects the cast, and whatever is
// neither an extensions nor a cliques window is taken for an isomorphism one, so a plain
// CalculatingWindow must not be passed.
QThread* worker_of(CalculatingWindow* window) {
    if (dynamic_cast<extensions_window*>(window))
        return static_cast<extensions_calculating*>(window->calculation);
    if (dynamic_cast<cliques_window*>(window))
        return static_cast<cliques_calculating*>(window->calculation);
    return static_cast<isomorphism_calculating*>(window->calculation);
}

// Starts a computation of the kind on the default workspace names of its tab.
CalculatingWindow* start(kind which) {
    // Constructing the window is enough to set its worker going, so a test writes the input file
    // before it calls start(). The isomorphism case leaves the switch for the last return, which
    // gives the function a return on every path.
    switch (which) {
    case kind::extensions:
        return new extensions_window(
            "workspace/extensions/input.txt", "workspace/extensions/goodvert.txt",
            "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
            "workspace/extensions/maxext.txt");
    case kind::cliques:
        return new cliques_window("workspace/cliques/egraph.txt", "workspace/cliques/cliques.txt");
    case kind::isomorphism:
        break;
    }
    return new isomorphism_window("workspace/isomorphisms/graphs.txt",
                                  "workspace/isomorphisms/classes.txt");
}

// Writes an input on which the computation of the kind runs until it is stopped.
void write_endless_input(kind which) {
    // Everything but extensions gets the cliques graph. There is no such input for isomorphism, so
    // the tests ask for the other two kinds only.
    if (which == kind::extensions)
        write_file("workspace/extensions/input.txt", endless_extensions_input(40));
    else
        write_file("workspace/cliques/egraph.txt", endless_cliques_graph(30));
}

// Moves the window to the lower right corner of the screen, away from where the main window and
// a centred dialog would be.
void move_to_a_corner(QWidget* window) {
    // The frame's size is subtracted, not the client area's, so the title bar and borders stay on
    // the screen too. On a 1920 by 1080 area at 0,0, right() is 1919 and bottom() 1079, so a frame
    // of 400 by 300 goes to 1519,779.
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.right() - window->frameGeometry().width(),
                 screen.bottom() - window->frameGeometry().height());
}

// Queues the lines of a long log, as an engine far ahead of the window leaves them.
void queue_long_log(CalculatingWindow& window, int lines) {
    for (int line = 1; line <= lines; ++line)
        window.append_line("Graph " + std::to_string(line) + " ... done");
}

// Gives a window made without a worker the outcome record its done() reads: completed, with
// the success text "fine", no stop requested.
void give_completed_record(CalculatingWindow& window, calculating& record) {
    window.calculation = &record;
    window.success_text = QStringLiteral("fine");
    stop_flag.store(false);
}

// Row i marks the neighbours of vertex i. The cycle has no triangle, so its five edges are its
// maximal cliques and the computation ends quickly.
const QByteArray five_cycle = "0 1 0 0 1\n1 0 1 0 0\n0 1 0 1 0\n0 0 1 0 1\n1 0 0 1 0\n";

}  // namespace

// Lets kind be a column type for addColumn and QFETCH. The macro has to stand at global scope,
// hence outside the unnamed namespace.
Q_DECLARE_METATYPE(kind)

class CalculatingWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<temporary_workspace> workspace;
    // Records the outcome boxes in the order they appear, with their text, the log at that time
    // and the geometry of box and parent. The tests read these records, since the boxes themselves
    // are answered and gone by then.
    std::unique_ptr<box_answerer> answerer;

    // Turns the event loop until the count is reached. Boxes add up over a test, so a second
    // computation waits for 2, and one box too many fails the comparison as well.
    void wait_for_boxes(int count) {
        QTRY_COMPARE_WITH_TIMEOUT(answerer->boxes.size(), count, long_wait);
    }

private slots:
    void init() {
        workspace = std::make_unique<temporary_workspace>();
        answerer = std::make_unique<box_answerer>();
    }

    void cleanup() {
        // A test that failed half way may leave a computation running; end it and let its
        // outcome box be answered before the next test.
        finish_running_computation();
        // Delivers a done() call still waiting in the queue while its window and the answerer both
        // exist.
        QCoreApplication::sendPostedEvents();
        delete_top_level_widgets();
        // The answerer outlives the events and the windows above, as either may still bring up a
        // box. The folder goes last, when no computation is left to write into it.
        answerer.reset();
        workspace.reset();
    }

    // The titles and texts are compared letter by letter with those the windows carry, so a change
    // of wording in the program has to be repeated here.
    void form_of_each_kind_data() {
        QTest::addColumn<kind>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("success_text");
        QTest::newRow("extensions")
            << kind::extensions << "Maximal Extensions Computing"
            << "The maximal extensions of the given star complement and the eigenvalue are "
               "computed successfuly.";
        QTest::newRow("cliques")
            << kind::cliques << "Maximal Cliques Computing"
            << "The maximal cliques of the given graph and the eigenvalue are computed "
               "successfuly.";
        QTest::newRow("isomorphism")
            << kind::isomorphism << "Isomorphism Classes Computing"
            << "The isomorphism classes of the given graphs are computed successfuly.";
    }

    void form_of_each_kind() {
        QFETCH(kind, which);
        QFETCH(QString, title);
        QFETCH(QString, success_text);
        CalculatingWindow* window = start(which);
        QCOMPARE(window->objectName(), QStringLiteral("CalculatingWindow"));
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->success_text, success_text);
        QVERIFY(window->isVisible());
        QVERIFY(window->isModal());
        QVERIFY(!(window->windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(window->width() >= 400 && window->height() >= 300);
        QVERIFY(!window->windowIcon().isNull());
        auto* log = window->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
        QVERIFY(log && log->isReadOnly());
        QCOMPARE(button_of(window)->text(), QStringLiteral("&Stop"));
        QVERIFY(window->calculation != nullptr);
        QCOMPARE(window->calculation->window, window);
        wait_for_boxes(1);  // no input: each kind fails at once
    }

    // Progress is shown by taking back the "..." line and appending its finished form. The six
    // calls leave two lines; QTRY_COMPARE turns the event loop meanwhile, as a line may reach the
    // log later than the call that made it.
    void log_takes_back_the_last_line() {
        CalculatingWindow window(QStringLiteral("Log"));
        window.append_line("Graph 1 ...");
        window.undo_line();
        window.append_line("Graph 1 ... done");
        window.append_line("Graph 2 ...");
        window.undo_line();
        window.append_line("Graph 2 ... done");
        QTRY_COMPARE(log_text(&window), QStringLiteral("Graph 1 ... done\nGraph 2 ... done"));
    }

    // The same steps give the same log whether the window gets them one at a time or all in
    // one batch (lines taken back within a batch are never shown, and the lines before a
    // batch's last one share one undo step); an undo after them still takes back exactly the
    // last line.
    void log_is_the_same_for_any_batching_data() {
        QTest::addColumn<QString>("steps");  // a: append_line, u: undo_line
        for (const char* steps : {"a", "aa", "aaa", "au", "aua", "auaua", "aaua", "aauu", "uaa",
                                  "auuaa", "aaauaa", "aauaauaa"})
            QTest::addRow("%s", steps) << steps;
    }

    void log_is_the_same_for_any_batching() {
        QFETCH(QString, steps);
        const auto play = [&steps](CalculatingWindow& window, bool one_at_a_time) {
            window.append_line("start");
            QCoreApplication::sendPostedEvents();
            int line = 0;
            for (const QChar step : steps) {
                if (step == QLatin1Char('a'))
                    window.append_line("line " + std::to_string(++line));
                else
                    window.undo_line();
                if (one_at_a_time) QCoreApplication::sendPostedEvents();
            }
            QCoreApplication::sendPostedEvents();
            const QString shown = log_text(&window);
            window.undo_line();
            QCoreApplication::sendPostedEvents();
            return std::make_pair(shown, log_text(&window));
        };
        CalculatingWindow stepwise(QStringLiteral("Log"));
        CalculatingWindow batched(QStringLiteral("Log"));
        const auto expected = play(stepwise, true);
        QCOMPARE(play(batched, false), expected);
    }

    // The log holds what QTextEdit::append and QTextEdit's undo, one step at a time, would
    // hold: lines with line feeds, empty lines and lines that look like rich text included,
    // whether the steps arrive one at a time or in one batch.
    void log_is_what_append_and_undo_give_data() {
        QTest::addColumn<QString>("steps");  // a: append_line, u: undo_line
        for (const char* steps : {"a", "au", "aua", "aauu", "uaa", "auuaa", "aaauaa", "aaaaaaau",
                                  "aaaaaaauuu", "auaauaaauuuuua"})
            QTest::addRow("%s", steps) << steps;
    }

    void log_is_what_append_and_undo_give() {
        QFETCH(QString, steps);
        const std::vector<std::string> lines = {"Calculating the Isomorphism Classes\n",
                                                "Graph 1 ...",
                                                "",
                                                "\n\nEquivalence classes are :\n",
                                                "{1,2}",
                                                "<b>bold</b> line",
                                                "a\r\nb\rc",
                                                "Graph 2 ... done"};
        for (const bool one_at_a_time : {true, false}) {
            for (std::size_t first = 0; first < lines.size(); ++first) {
                CalculatingWindow window(QStringLiteral("Log"));
                QTextEdit reference;
                std::size_t line = first;
                for (const QChar step : steps) {
                    if (step == QLatin1Char('a')) {
                        const std::string& text = lines[line++ % lines.size()];
                        window.append_line(text);
                        reference.append(QString::fromStdString(text));
                    } else {
                        window.undo_line();
                        reference.document()->undo();
                    }
                    if (one_at_a_time) QCoreApplication::sendPostedEvents();
                }
                QTRY_COMPARE(log_text(&window), reference.toPlainText());
            }
        }
    }

    // However far the engine is ahead, the log catches up in slices with turns of the event
    // loop in between: a click made meanwhile is answered before the log is complete.
    void stop_is_answered_in_front_of_a_backlog() {
        CalculatingWindow window(QStringLiteral("Log"));
        stop_flag.store(false);
        constexpr int lines = 300000;
        queue_long_log(window, lines);
        int shown_at_click = -1;
        QTimer::singleShot(0, &window, [&] {
            button_of(&window)->click();
            shown_at_click = window.textEdit->document()->blockCount();
        });
        QTRY_COMPARE_WITH_TIMEOUT(window.textEdit->document()->blockCount(), lines, long_wait);
        QVERIFY(stop_flag.load());
        QVERIFY(shown_at_click > 0);
        QVERIFY2(shown_at_click < lines, qPrintable(QString::number(shown_at_click)));
        QVERIFY(window.isVisible());
    }

    // The outcome is the engine's: a stop request made while the log still catches up after
    // the end does not turn a completed computation into a stopped one, and the box waits for
    // the whole log.
    void outcome_is_taken_when_the_engine_returns() {
        CalculatingWindow window(QStringLiteral("Log"));
        calculating record;
        give_completed_record(window, record);
        constexpr int lines = 300000;
        queue_long_log(window, lines);
        window.done();
        QCOMPARE(button_of(&window)->text(), QStringLiteral("&Close"));
        QTimer::singleShot(0, &window, [&] { window.close(); });
        wait_for_boxes(1);
        QVERIFY(stop_flag.load());  // the close was a stop request all the same
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation completed succefully"));
        QCOMPARE(answerer->boxes[0].log.count(QLatin1Char('\n')), lines - 1);
        QVERIFY(!window.isVisible());
    }

    // An undo on an empty log must be dropped, not kept for later: if it were held back, it would
    // remove "first" and leave the log empty.
    void undo_with_nothing_to_take_back_changes_nothing() {
        CalculatingWindow window(QStringLiteral("Log"));
        window.undo_line();
        window.append_line("first");
        QTRY_COMPARE(log_text(&window), QStringLiteral("first"));
    }

    // The log's view stays where the user put it while lines come and go: at the end it
    // follows them, scrolled up it stays still.
    void log_view_stays_where_the_user_put_it_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("steps");  // a: append_line, u: undo_line
        // Three places by five step strings make 15 rows. "ua" is what a finished graph does to
        // the log and leaves the number of lines unchanged, while "a" and "aau" add one and "u"
        // takes one away.
        for (const char* place : {"end", "middle", "top"})
            for (const char* steps : {"a", "u", "ua", "uaua", "aau"})
                QTest::addRow("%s, %s", place, steps) << place << steps;
    }

    void log_view_stays_where_the_user_put_it() {
        QFETCH(QString, place);
        QFETCH(QString, steps);
        CalculatingWindow window(QStringLiteral("Log"));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int line = 1; line <= 300; ++line)
            window.append_line("Graph " + std::to_string(line) + " ... done");
        QCoreApplication::sendPostedEvents();
        QScrollBar* bar = window.textEdit->verticalScrollBar();
        // Without a scroll range, end, middle and top would be the same position and the rows
        // would prove nothing; 300 lines are there to provide one.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());  // a new log follows its lines

        if (place == QLatin1String("middle"))
            bar->setValue(bar->maximum() / 2);
        else if (place == QLatin1String("top"))
            bar->setValue(0);
        // The position is kept as an absolute scroll value, not as a distance from the end,
        // because the maximum moves as lines come and go.
        const int kept = bar->value();
        int lines = 300;
        // Events are delivered after each step, so a view that jumps and later returns is caught
        // too. For "aau" the expected number of lines goes 301, 302, 301.
        for (const QChar step : steps) {
            if (step == QLatin1Char('a')) {
                window.append_line("Graph " + std::to_string(++lines) + " ...");
            } else {
                window.undo_line();
                --lines;
            }
            QCoreApplication::sendPostedEvents();
            QCOMPARE(window.textEdit->document()->blockCount(), lines);
            // The maximum is read anew here: following the log means standing at the current end,
            // not at the one before the step.
            if (place == QLatin1String("end"))
                QCOMPARE(bar->value(), bar->maximum());
            else
                QCOMPARE(bar->value(), kept);
        }
    }

    // Lines made on another thread arrive in order, and done() shows the box only once every
    // one of them is in the log, even when none has been delivered yet.
    void every_line_is_in_the_log_before_the_outcome() {
        CalculatingWindow window(QStringLiteral("Log"));
        calculating record;
        give_completed_record(window, record);
        std::thread engine([&window] {
            for (int line = 1; line <= 500; ++line) {
                window.append_line("Graph " + std::to_string(line) + " ...");
                window.undo_line();
                window.append_line("Graph " + std::to_string(line) + " ... done");
            }
        });
        engine.join();
        window.done();
        wait_for_boxes(1);
        const QStringList lines = answerer->boxes[0].log.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 500);
        for (int line = 1; line <= 500; ++line)
            QCOMPARE(lines[line - 1], QStringLiteral("Graph %1 ... done").arg(line));
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation completed succefully"));
        QCOMPARE(answerer->boxes[0].text, QStringLiteral("fine"));
    }

    // The outcome box shows over its own computation window, wherever that is, and is wide
    // enough for its title even when its text is short.
    void outcome_box_over_its_window_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("title");
        QTest::newRow("completed") << "completed" << "Computation completed succefully";
        QTest::newRow("failed") << "failed" << "Computation failed";
        QTest::newRow("stopped") << "stopped" << "Computation stopped";
    }

    void outcome_box_over_its_window() {
        QFETCH(QString, outcome);
        QFETCH(QString, title);
        CalculatingWindow window(QStringLiteral("Log"));
        move_to_a_corner(&window);
        calculating record;
        window.calculation = &record;
        window.success_text = QStringLiteral("ok");
        // Only the flag makes the stopped outcome; its record stays at the defaults, as in the
        // completed row. The failed row needs the flag clear and the status set.
        stop_flag.store(outcome == QLatin1String("stopped"));
        if (outcome == QLatin1String("failed")) {
            record.status = calculating::failed;
            record.message = QStringLiteral("x");
        }
        window.done();
        QCOMPARE(answerer->boxes.size(), 1);
        const seen_box& box = answerer->boxes[0];
        QCOMPARE(box.title, title);
        // The centre of the box has to lie within the window. As the window is in the corner, a
        // box centred on the screen or on the main window would miss it.
        QVERIFY2(box.parent_geometry.contains(box.geometry.center()),
                 qPrintable(QStringLiteral("box at %1,%2, window at %3,%4")
                                .arg(box.geometry.x())
                                .arg(box.geometry.y())
                                .arg(box.parent_geometry.x())
                                .arg(box.parent_geometry.y())));
        // The title is measured in the bold form of the message box font, which allows for a title
        // bar that draws it bold.
        QFont bold = QApplication::font("QMessageBox");
        bold.setBold(true);
        // Beside the title, a title bar holds the icon and up to three buttons.
        QVERIFY2(box.geometry.width() >= QFontMetrics(bold).horizontalAdvance(title) + 150,
                 qPrintable(QString::number(box.geometry.width())));
        // The flag outlives this window, so the stopped row must not hand it on to a later test.
        stop_flag.store(false);
    }

    // A computation that fails at once: its box shows over its own window.
    void failure_at_once_shows_over_its_window() {
        CalculatingWindow* window = start(kind::cliques);
        // The move happens before the event loop turns again in wait_for_boxes(), so done() finds
        // the window already in the corner however soon the worker failed.
        move_to_a_corner(window);
        wait_for_boxes(1);
        const seen_box& box = answerer->boxes[0];
        QCOMPARE(box.title, QStringLiteral("Computation failed"));
        QVERIFY(box.parent_visible);
        QVERIFY(box.parent_geometry.contains(box.geometry.center()));
    }

    // The two list columns are paired by index: output_paths[i] has to hold exactly outputs[i],
    // trailing blanks and empty lines included.
    void full_run_data() {
        QTest::addColumn<kind>("which");
        QTest::addColumn<QString>("input_path");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("output_paths");
        QTest::addColumn<QList<QByteArray>>("outputs");

        QTest::newRow("cliques of the 5-cycle")
            << kind::cliques << "workspace/cliques/egraph.txt" << five_cycle
            << "Maximal cliques computing...\nMaximal cliques computed."
            << QStringList{"workspace/cliques/cliques.txt"}
            << QList<QByteArray>{"Maximal clique: 1 2 \nMaximal clique: 1 5 \n"
                                 "Maximal clique: 2 3 \nMaximal clique: 3 4 \n"
                                 "Maximal clique: 4 5 \n"};
        // Graphs 1 and 2 are the same edge and graph 3 has none, which gives {1,2} and {3}. The
        // file then shows graphs 1 and 3 for their classes, with their eigenvalues: -1 and 1 for
        // the edge, 0 twice for the empty graph.
        QTest::newRow("classes of two edges and a non-edge")
            << kind::isomorphism << "workspace/isomorphisms/graphs.txt"
            << QByteArray("1\n0 1\n1 0\n2\n0 1\n1 0\n3\n0 0\n0 0\n")
            << "Calculating the Isomorphism Classes\n\nGraph 1 ... done\nGraph 2 ... done\n"
               "Graph 3 ... done\n\n\nEquivalence classes are :\n\n{1,2}\n{3}"
            << QStringList{"workspace/isomorphisms/classes.txt"}
            << QList<QByteArray>{"Equivalence classes are :\n\n{1,2}\n{3}\n\n\nThe represents "
                                 "are : \n\n1\n\n0 1 \n1 0 \n\n\n[-1,1]\n\n\n\n3\n\n0 0 \n0 0 "
                                 "\n\n\n[0,0]\n\n"};
        // The star complement is the matrix (0) and the eigenvalue 1. A vector b is good if b * (1
        // - 0)^-1 * b = 1, which b = 1 satisfies, so one vertex joined to the first gives the
        // single edge with eigenvalues -1 and 1.
        QTest::newRow("extensions of a single vertex for 1")
            << kind::extensions << "workspace/extensions/input.txt" << QByteArray("0\n1\n")
            << "The star complement spectrum is\n0\nMaximal graphs computing...\n"
               "Maximal extensions computed!"
            << QStringList{"workspace/extensions/goodvert.txt", "workspace/extensions/egraph.txt",
                           "workspace/extensions/maxext.txt", "workspace/extensions/goodsets.txt"}
            << QList<QByteArray>{"1\n", "0\t\n",
                                 "The maximal graphs are:\n\n1\n\n0 1 \n1 0 \n\n\n[-1,1]\n\n",
                                 "The good sets are:\n\n1\n\n1\n\n"};
    }

    // Follows a computation from its input file to the closed window: the box, the log, the
    // record, the result files, and then the button in its second role.
    void full_run() {
        QFETCH(kind, which);
        QFETCH(QString, input_path);
        QFETCH(QByteArray, input);
        QFETCH(QString, log);
        QFETCH(QStringList, output_paths);
        QFETCH(QList<QByteArray>, outputs);
        write_file(input_path, input);

        CalculatingWindow* window = start(which);
        wait_for_boxes(1);
        const seen_box& box = answerer->boxes[0];
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Computation completed succefully"));
        QCOMPARE(box.text, window->success_text);
        QVERIFY(box.parent_visible);
        QCOMPARE(box.log, log);
        QCOMPARE(window->calculation->status, calculating::completed);
        QVERIFY(window->calculation->message.isEmpty());
        for (int file = 0; file < output_paths.size(); ++file)
            QCOMPARE(read_file(output_paths[file]), outputs[file]);
        // Nothing is left beside the results.
        QVERIFY(!file_exists("maxexts.tmp"));
        // The extensions run has a cliques stage of its own; its intermediate result must not
        // remain as a file here.
        QVERIFY(!file_exists("workspace/extensions/cliques.txt"));

        // Ended: the button closes the window, and the close is a stop request.
        QPushButton* button = button_of(window);
        QCOMPARE(button->text(), QStringLiteral("&Close"));
        // With the focus on the button, the keyboard alone is enough to close a finished window.
        QCOMPARE(window->focusWidget(), button);
        // Checked before the click, so that the set flag found afterwards can come only from
        // closing the window.
        QVERIFY(!stop_flag.load());
        button->click();
        QVERIFY(!window->isVisible());
        QVERIFY(stop_flag.load());
        // Gives late events 50 ms to arrive: neither may the closed window come back nor a second
        // box appear, although the close has set the stop flag.
        QTest::qWait(50);
        QVERIFY(!window->isVisible());
        QCOMPARE(answerer->boxes.size(), 1);
    }

    // An empty input_path means that no file is written, so the computation meets a missing input.
    // The log column holds what was written before the failure, which has to survive it.
    void failure_box_data() {
        QTest::addColumn<kind>("which");
        QTest::addColumn<QString>("input_path");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("log");

        QTest::newRow("cliques without input")
            << kind::cliques << QString() << QByteArray() << "Warning: No input file." << "";
        QTest::newRow("isomorphism without input")
            << kind::isomorphism << QString() << QByteArray() << "Warning: No input file." << "";
        QTest::newRow("extensions without input")
            << kind::extensions << QString() << QByteArray()
            << "No input file\"workspace/extensions/input.txt\"." << "";
        // The second 1 in the last row lies on the diagonal and would be a loop, which the matrix
        // of a simple graph cannot have.
        QTest::newRow("cliques on a bad graph keep the log written before")
            << kind::cliques << "workspace/cliques/egraph.txt" << QByteArray("0 1\n1 1\n")
            << "Warning: Illegal entries!" << "Maximal cliques computing...";
        // For eigenvalue 3 a good vector b needs b * (3I - C)^-1 * b = 3, where the inverse is 1/8
        // of (3 1, 1 3). A vector with a single 1 gives 3/8 and (1,1) gives 1, so none qualifies.
        // The log still shows the spectrum -1 and 1, which is written earlier.
        QTest::newRow("extensions without a good vector")
            << kind::extensions << "workspace/extensions/input.txt" << QByteArray("0 1\n1 0\n3\n")
            << "There is no extensions for given data!"
            << "The star complement spectrum is\n-1\n1";
        // The one-vertex graph 1 is read in full; "second" then stands where the number of the
        // next graph would be.
        QTest::newRow("isomorphism with a word for a graph number")
            << kind::isomorphism << "workspace/isomorphisms/graphs.txt"
            << QByteArray("1\n0\nsecond\n") << "Warning: The graph identifier expected!"
            << "Calculating the Isomorphism Classes\n";
    }

    void failure_box() {
        QFETCH(kind, which);
        QFETCH(QString, input_path);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QFETCH(QString, log);
        if (!input_path.isEmpty()) write_file(input_path, input);

        CalculatingWindow* window = start(which);
        wait_for_boxes(1);
        const seen_box& box = answerer->boxes[0];
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Computation failed"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.log, log);
        QCOMPARE(window->calculation->status, calculating::failed);
        // The record and the box have to carry the same text; the box adds no wording of its own
        // to a failure.
        QCOMPARE(window->calculation->message, message);
        QCOMPARE(button_of(window)->text(), QStringLiteral("&Close"));
        QVERIFY(!file_exists("workspace/extensions/cliques.txt"));
    }

    // A computation writes only the files its tab names: other files in its folder, such as a
    // cliques.txt, stay as they are after every outcome, the end of the program included, where no
    // box is shown. They may be another computation's, or the user's own.
    void files_beside_the_results_are_left_alone_data() {
        QTest::addColumn<kind>("which");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("title");
        // Four outcomes for extensions and for cliques and two for isomorphism make ten rows. The
        // last outcome has no title because no box is expected.
        for (kind which : {kind::extensions, kind::cliques, kind::isomorphism}) {
            const char* name = which == kind::extensions ? "extensions"
                               : which == kind::cliques  ? "cliques"
                                                         : "isomorphism";
            QTest::addRow("%s, completed", name)
                << which << "completed" << "Computation completed succefully";
            QTest::addRow("%s, failed", name) << which << "failed" << "Computation failed";
            if (which == kind::isomorphism) continue;  // no endless input of its own
            QTest::addRow("%s, stopped", name) << which << "stopped" << "Computation stopped";
            QTest::addRow("%s, program ends", name) << which << "program ends" << QString();
        }
    }

    void files_beside_the_results_are_left_alone() {
        QFETCH(kind, which);
        QFETCH(QString, outcome);
        QFETCH(QString, title);
        const bool runs_on =
            outcome == QLatin1String("stopped") || outcome == QLatin1String("program ends");
        if (runs_on) {
            // The failed rows write no input at all: the missing file is what makes them fail.
            write_endless_input(which);
        } else if (outcome == QLatin1String("completed")) {
            if (which == kind::extensions)
                write_file("workspace/extensions/input.txt", "0\n1\n");
            else if (which == kind::cliques)
                write_file("workspace/cliques/egraph.txt", five_cycle);
            else
                write_file("workspace/isomorphisms/graphs.txt", "1\n0\n");
        }
        // These two files are planted before the start, so a computation that used either name for
        // its own work would overwrite or remove it.
        write_file("workspace/extensions/cliques.txt", "Maximal clique: 1 \n");
        write_file("maxexts.tmp", "1\n");
        CalculatingWindow* window = start(which);
        // Log text proves that the worker has started. A stop requested sooner could be lost,
        // since a worker clears the flag when it begins.
        if (runs_on) QTRY_VERIFY(!log_text(window).isEmpty());

        if (outcome == QLatin1String("program ends")) {
            // Esc hides the window but leaves the computation running, so it is
            // finish_running_computation() that has to end it. No events are delivered between
            // that call and the checks, so the outcome box must not have appeared.
            QTest::keyClick(window, Qt::Key_Escape);
            finish_running_computation();
            QVERIFY(worker_of(window)->isFinished());
            QVERIFY(answerer->boxes.isEmpty());
            QVERIFY(!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        } else {
            if (outcome == QLatin1String("stopped")) button_of(window)->click();
            wait_for_boxes(1);
            QCOMPARE(answerer->boxes[0].title, title);
        }
        // The content is compared, not just the existence, so a file deleted and written again
        // with other text is noticed.
        QCOMPARE(read_file("maxexts.tmp"), QByteArray("1\n"));
        QCOMPARE(read_file("workspace/extensions/cliques.txt"), QByteArray("Maximal clique: 1 \n"));
    }

    // A failure text can name a path; a name outside Latin-1 shows as typed.
    void failure_text_keeps_a_name_outside_latin1() {
        const QString input = QStringLiteral("workspace/extensions/vstup-\u017e\u6f22.txt");
        // The window takes its names as bytes in the encoding of the file system, while the text
        // shown is a QString. The name therefore has to survive the way there and back, which the
        // comparison of the worker's input checks before the box does.
        const QByteArray path = QFile::encodeName(input);
        auto* window = new extensions_window(path.constData(), "workspace/extensions/goodvert.txt",
                                             "workspace/extensions/egraph.txt",
                                             "workspace/extensions/goodsets.txt",
                                             "workspace/extensions/maxext.txt");
        QCOMPARE(static_cast<extensions_calculating*>(window->calculation)->input, input);
        wait_for_boxes(1);
        QCOMPARE(answerer->boxes[0].text, QStringLiteral("No input file\"%1\".").arg(input));
    }

    // A name that looks like markup is shown as written, not rendered.
    void failure_text_is_shown_as_plain_text() {
        new cliques_window("workspace/cliques/<b>graph</b>.txt", "workspace/cliques/cliques.txt");
        wait_for_boxes(1);
        // This text does not contain the name, so what counts for cliques is the format below. The
        // extensions text does quote the name, and its tags must come through literally.
        QCOMPARE(answerer->boxes[0].text, QStringLiteral("Warning: No input file."));
        QCOMPARE(answerer->boxes[0].format, Qt::PlainText);
        auto* window = new extensions_window(
            "workspace/extensions/<i>in</i>.txt", "workspace/extensions/goodvert.txt",
            "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
            "workspace/extensions/maxext.txt");
        wait_for_boxes(2);
        QCOMPARE(answerer->boxes[1].text,
                 QStringLiteral("No input file\"workspace/extensions/<i>in</i>.txt\"."));
        QCOMPARE(answerer->boxes[1].format, Qt::PlainText);
        QCOMPARE(window->calculation->message, answerer->boxes[1].text);
    }

    void name_outside_latin1_opens_the_file_it_names() {
        const QString input = QStringLiteral("workspace/cliques/graf-\u017e\u6f22.txt");
        const QString output = QStringLiteral("workspace/cliques/kliky-\u017e.txt");
        write_file(input, five_cycle);
        // Both encoded names are temporaries that die at the end of this statement, while the
        // computation goes on after it, so neither the window nor its worker may keep these
        // pointers.
        new cliques_window(QFile::encodeName(input).constData(),
                           QFile::encodeName(output).constData());
        wait_for_boxes(1);
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation completed succefully"));
        // The result is read back under the Unicode name, so a file created under a wrongly
        // converted name would not be found.
        QVERIFY(read_file(output).startsWith("Maximal clique: 1 2 \n"));
    }

    void stop_request_data() {
        QTest::addColumn<kind>("which");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("visible_after");
        QTest::addColumn<bool>("flag_after");

        // Two kinds by four actions make eight rows. The two flags describe the moment right after
        // the action: the first press leaves the window open, and Esc is the one action that
        // requests no stop.
        for (kind which : {kind::cliques, kind::extensions}) {
            const char* name = which == kind::cliques ? "cliques" : "extensions";
            QTest::addRow("%s, first press", name) << which << "first press" << true << true;
            QTest::addRow("%s, second press", name) << which << "second press" << false << true;
            QTest::addRow("%s, title bar close", name) << which << "title bar" << false << true;
            QTest::addRow("%s, Esc", name) << which << "Esc" << false << false;
        }
    }

    void stop_request() {
        QFETCH(kind, which);
        QFETCH(QString, action);
        QFETCH(bool, visible_after);
        QFETCH(bool, flag_after);
        write_endless_input(which);
        CalculatingWindow* window = start(which);
        // The worker and the button are looked up while the window is still open, and both are
        // used after the action has possibly hidden it.
        QThread* worker = worker_of(window);
        QPushButton* button = button_of(window);
        // Let the worker clear the flag before the stop request, as a user's press comes later.
        QTRY_VERIFY(!log_text(window).isEmpty());

        if (action == QLatin1String("first press")) {
            button->click();
        } else if (action == QLatin1String("second press")) {
            button->click();
            QVERIFY(window->isVisible());
            button->click();
        } else if (action == QLatin1String("title bar")) {
            window->close();
        } else {
            QTest::keyClick(window, Qt::Key_Escape);
        }
        // These checks come before the event loop turns again, so done() cannot have changed the
        // window: the button still reads Stop even when the request is already made.
        QCOMPARE(window->isVisible(), visible_after);
        QCOMPARE(stop_flag.load(), flag_after);
        QCOMPARE(button->text(), QStringLiteral("&Stop"));

        if (!flag_after) {
            // Esc only hides the window; the computation runs on until something stops it.
            QTest::qWait(100);
            QVERIFY(worker->isRunning());
            QVERIFY(answerer->boxes.isEmpty());
            // The window is hidden, so the stop is requested by calling its method directly; the
            // remaining checks then hold for all four actions.
            window->stop_computing();
        }
        wait_for_boxes(1);
        const seen_box& box = answerer->boxes[0];
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Computation stopped"));
        QCOMPARE(box.text, QStringLiteral("Computation is stopped by user."));
        QCOMPARE(box.parent_visible, visible_after);
        // A stop is recorded as a failure with a text of its own. The box shows another text and
        // the Information icon, because done() looks at the flag before the status.
        QCOMPARE(window->calculation->status, calculating::failed);
        QCOMPARE(window->calculation->message, QStringLiteral("Computing stopped"));
        QCOMPARE(button->text(), QStringLiteral("&Close"));
        QCOMPARE(window->isVisible(), visible_after);
        // A hidden window is never shown again.
        QTest::qWait(50);
        QCOMPARE(window->isVisible(), visible_after);
    }

    // The flag decides the box, not the status: a computation that completed while the stop
    // request was made still reports a stop.
    void stop_as_the_computation_finishes() {
        write_file("workspace/cliques/egraph.txt", five_cycle);
        CalculatingWindow* window = start(kind::cliques);
        // Waiting for the thread turns no event loop, so the window does not know of the end yet
        // and the click still counts as a first press of Stop. That leaves the flag set and the
        // status completed.
        worker_of(window)->wait();  // run() has returned; done() is not delivered yet
        button_of(window)->click();
        QVERIFY(window->isVisible());
        wait_for_boxes(1);
        QCOMPARE(answerer->boxes[0].title, QStringLiteral("Computation stopped"));
        QCOMPARE(window->calculation->status, calculating::completed);
    }

    // The flag that closing a finished window leaves set is cleared by the next worker.
    void stop_after_the_end_does_not_reach_the_next_computation() {
        write_file("workspace/cliques/egraph.txt", five_cycle);
        CalculatingWindow* first = start(kind::cliques);
        wait_for_boxes(1);
        // Closing a finished window counts as a stop request although nothing runs, which leaves
        // the flag set for whatever starts next.
        first->close();
        QVERIFY(!first->isVisible());
        QVERIFY(stop_flag.load());

        CalculatingWindow* second = start(kind::cliques);
        // Waits for 2, as the box of the first computation is still in the list; index 1 below is
        // the second one.
        wait_for_boxes(2);
        QCOMPARE(answerer->boxes[1].title, QStringLiteral("Computation completed succefully"));
        QCOMPARE(second->calculation->status, calculating::completed);
        QVERIFY(!stop_flag.load());
    }

    // Esc differs from the Close button and the title bar here: it hides a finished window and
    // leaves the flag clear.
    void escape_after_the_end_hides_without_a_stop_request() {
        write_file("workspace/cliques/egraph.txt", five_cycle);
        CalculatingWindow* window = start(kind::cliques);
        wait_for_boxes(1);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(!stop_flag.load());
    }

    // The program's end stops a computation whose window was hidden and waits for it.
    void finishing_stops_the_running_computation() {
        write_endless_input(kind::cliques);
        CalculatingWindow* window = start(kind::cliques);
        QTest::keyClick(window, Qt::Key_Escape);
        // Returns after the worker's thread has ended, which the next line relies on: it checks
        // without waiting.
        finish_running_computation();  // even before run() has cleared the flag
        QVERIFY(worker_of(window)->isFinished());
        QVERIFY(stop_flag.load());
        // Delivers the pending done() call. Here the application lives on, so the box does appear,
        // even though its window is hidden.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(answerer->boxes.size(), 1);
        QCOMPARE(window->calculation->message, QStringLiteral("Computing stopped"));
    }
};

QTEST_MAIN(CalculatingWindowTest)
#include "calculatingwindow_test.moc"
