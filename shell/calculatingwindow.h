#pragma once
// The window of one running computation: a modal dialog with the log that the engine writes to
// and one button that first asks the computation to stop and, after its end, closes the window.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QMutex>
#include <QString>

#include "core/progress_sink.h"
#include "ui_calculatingwindow.h"

class QCloseEvent;
struct calculating;

// The form is the second base; the engine sees the window only as its progress sink.
class CalculatingWindow : public QDialog, public Ui_CalculatingWindow, public progress_sink {
    Q_OBJECT
public:
    explicit CalculatingWindow(const QString& title, QWidget* parent = nullptr);
    ~CalculatingWindow() override;

    // Called by the engine on the worker thread. Each hands its own copy of the work to the GUI
    // thread and returns at once; the GUI thread applies them in the order made, all of them
    // before done() reports the outcome. An undo takes back exactly the last line.
    void append_line(const std::string& text) override;
    void undo_line() override;

    // Runs at the very end of done(), after the outcome box has been answered.
    void set_after_done(std::function<void()> action);

    QString success_text;
    calculating* calculation = nullptr;

public slots:
    void done();
    void stop_computing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct log_step {
        bool undo;
        QString text;
    };

    enum class outcome { completed, failed, stopped };

    void queue_step(log_step step);
    void apply_log_steps();
    void apply(const std::vector<log_step>& steps);
    void apply(const log_step& step);
    void finish_done();
    void show_outcome();
    void wait_until_placed();

    std::function<void()> after_done;

    QMutex log_mutex;
    std::deque<log_step> pending_steps;  // guarded by log_mutex
    bool applying = false;               // guarded by log_mutex: a call works through the queue

    // GUI thread only.
    std::size_t slice_steps = 256;
    // The number of the first block of each line in the log, so that an undo removes exactly
    // the blocks of the last line (a line may hold line feeds).
    std::vector<int> line_starts;
    // Set by done() until the log has caught up; the outcome is fixed when done() is called.
    bool outcome_due = false;
    outcome due = outcome::completed;
};

class extensions_window : public CalculatingWindow {
public:
    extensions_window(const char* input, const char* good_vert, const char* e_graph,
                      const char* good_sets, const char* max_ext);
    ~extensions_window() override;
};

class cliques_window : public CalculatingWindow {
public:
    cliques_window(const char* input, const char* output);
    ~cliques_window() override;
};

class isomorphism_window : public CalculatingWindow {
public:
    isomorphism_window(const char* input, const char* output);
    ~isomorphism_window() override;
};
