#pragma once
// The window of one running computation: a modal dialog with the log that the engine writes to
// and one button that first asks the computation to stop and, after its end, closes the window.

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
    // before done() reports the outcome.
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

    void apply_log_steps();
    void show_outcome();
    void wait_until_placed();

    std::function<void()> after_done;

    QMutex log_mutex;
    std::vector<log_step> pending_steps;  // guarded by log_mutex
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
