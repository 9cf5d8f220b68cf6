#pragma once
// The worker threads of the three computations. Each carries the paths of one computation, runs
// its engine entry with the computation window as progress sink, and keeps how the entry ended.

#include <QString>
#include <QThread>

class CalculatingWindow;

// Outcome of one computation. status and message are written by run() on the worker thread and
// read by the window's done() only after finished() has been delivered to the GUI thread; that
// delivery orders the accesses, so no lock is needed.
struct calculating {
    static constexpr int failed = 0;     // message holds the failure text
    static constexpr int completed = 3;  // the initial value, kept by a normal return

    QString message;
    int status = completed;
    CalculatingWindow* window = nullptr;
};

// Each worker starts its thread in its constructor and reports once, through done(), on the GUI
// thread. Paths arrive as the local 8-bit encoding of file names and are kept decoded, so a
// name outside Latin-1 reaches the engine as the same bytes.
class extensions_calculating : public QThread, public calculating {
    Q_OBJECT
public:
    extensions_calculating(CalculatingWindow* window, const char* input, const char* good_vert,
                           const char* e_graph, const char* good_sets, const char* max_ext);
    ~extensions_calculating() override;

    QString input;
    QString good_vert;
    QString e_graph;
    QString good_sets;
    QString max_ext;

public slots:
    void done();

protected:
    void run() override;
};

class cliques_calculating : public QThread, public calculating {
    Q_OBJECT
public:
    cliques_calculating(CalculatingWindow* window, const char* input, const char* output);
    ~cliques_calculating() override;

    QString input;
    QString output;

public slots:
    void done();

protected:
    void run() override;
};

class isomorphism_calculating : public QThread, public calculating {
    Q_OBJECT
public:
    isomorphism_calculating(CalculatingWindow* window, const char* input, const char* output);
    ~isomorphism_calculating() override;

    QString input;
    QString output;

public slots:
    void done();

protected:
    void run() override;
};

// Sets the stop request when a computation still runs, at once: the program's end must not
// wait for the event loop to work through the log of a hidden window before the engine hears
// of it.
void stop_running_computation();

// Asks the computation that still runs, if any, to stop, waits until its run() has returned and
// cleans up after it, without an outcome box. Called when the program ends: a window hidden with
// Esc leaves its worker running, the process must not tear down the engine's state under it,
// and the worker's done() is never delivered once the event loop has returned.
void finish_running_computation();
