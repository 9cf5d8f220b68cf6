#include "calculating.h"

#include <exception>
#include <new>
#include <string>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>

#include "calculatingwindow.h"
#include "cliques/cliques.h"
#include "core/stop.h"
#include "extensions/extensions.h"
#include "isomorphism/isomorphism_classes.h"

namespace {

// The latest worker started; only one runs at a time. Workers are never deleted, so the pointer
// stays valid. Touched on the GUI thread only.
QThread* latest_worker = nullptr;

void start_worker(QThread* worker) {
    latest_worker = worker;
    worker->start(QThread::InheritPriority);
}

// Runs one engine entry and turns the way it ended into the record. Failure texts may hold a
// path, so they are decoded like file names. The engine raises only texts; the other handlers
// keep anything else (exhausted memory) from ending the process on the worker thread.
template <typename Entry>
void run_entry(calculating& record, Entry entry) {
    stop_flag.store(false);
    try {
        entry();
    } catch (const char* text) {
        record.status = calculating::failed;
        record.message = QFile::decodeName(text);
    } catch (const std::string& text) {
        record.status = calculating::failed;
        record.message = QFile::decodeName(text.c_str());
    } catch (const std::bad_alloc&) {
        record.status = calculating::failed;
        record.message = QString::fromLatin1(texts::not_enough_memory);
    } catch (const std::exception& failure) {
        record.status = calculating::failed;
        record.message = QFile::decodeName(failure.what());
    }
}

}  // namespace

void stop_running_computation() {
    if (latest_worker != nullptr && latest_worker->isRunning()) stop_flag.store(true);
}

void finish_running_computation() {
    if (latest_worker == nullptr) return;
    // A worker that has only just started clears the flag in run(), so the request is repeated
    // until the worker has ended.
    while (!latest_worker->wait(QDeadlineTimer(20))) stop_flag.store(true);
}

extensions_calculating::extensions_calculating(CalculatingWindow* window, const char* input,
                                               const char* good_vert, const char* e_graph,
                                               const char* good_sets, const char* max_ext)
    : QThread(nullptr),
      input(QFile::decodeName(input)),
      good_vert(QFile::decodeName(good_vert)),
      e_graph(QFile::decodeName(e_graph)),
      good_sets(QFile::decodeName(good_sets)),
      max_ext(QFile::decodeName(max_ext)) {
    this->window = window;
    connect(this, &QThread::finished, this, &extensions_calculating::done);
    start_worker(this);
}

extensions_calculating::~extensions_calculating() = default;

void extensions_calculating::run() {
    const QByteArray input_path = QFile::encodeName(input);
    const QByteArray good_vert_path = QFile::encodeName(good_vert);
    const QByteArray e_graph_path = QFile::encodeName(e_graph);
    const QByteArray good_sets_path = QFile::encodeName(good_sets);
    const QByteArray max_ext_path = QFile::encodeName(max_ext);
    run_entry(*this, [&] {
        compute_maximal_extensions(window, input_path.constData(), good_vert_path.constData(),
                                   e_graph_path.constData(), good_sets_path.constData(),
                                   max_ext_path.constData());
    });
}

void extensions_calculating::done() { window->done(); }

cliques_calculating::cliques_calculating(CalculatingWindow* window, const char* input,
                                         const char* output)
    : QThread(nullptr), input(QFile::decodeName(input)), output(QFile::decodeName(output)) {
    this->window = window;
    connect(this, &QThread::finished, this, &cliques_calculating::done);
    start_worker(this);
}

cliques_calculating::~cliques_calculating() = default;

void cliques_calculating::run() {
    const QByteArray input_path = QFile::encodeName(input);
    const QByteArray output_path = QFile::encodeName(output);
    run_entry(*this, [&] {
        compute_maximal_cliques(window, input_path.constData(), output_path.constData());
    });
}

void cliques_calculating::done() { window->done(); }

isomorphism_calculating::isomorphism_calculating(CalculatingWindow* window, const char* input,
                                                 const char* output)
    : QThread(nullptr), input(QFile::decodeName(input)), output(QFile::decodeName(output)) {
    this->window = window;
    connect(this, &QThread::finished, this, &isomorphism_calculating::done);
    start_worker(this);
}

isomorphism_calculating::~isomorphism_calculating() = default;

void isomorphism_calculating::run() {
    const QByteArray input_path = QFile::encodeName(input);
    const QByteArray output_path = QFile::encodeName(output);
    run_entry(*this, [&] {
        compute_isomorphism_classes(window, input_path.constData(), output_path.constData());
    });
}

void isomorphism_calculating::done() { window->done(); }
