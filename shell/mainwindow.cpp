#include "mainwindow.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "aboutwindow.h"
#include "calculating.h"
#include "calculatingwindow.h"
#include "fileview.h"
#include "guideview.h"

namespace {

QString ask_with_file_dialog(bool save, const QString& caption, const QString& folder) {
    return save ? QFileDialog::getSaveFileName(nullptr, caption, folder)
                : QFileDialog::getOpenFileName(nullptr, caption, folder);
}

// "workspace/" + area + "/" + name, nothing trimmed or checked, in the local 8-bit encoding of
// file names so that any name the user can type reaches the file it names.
QByteArray workspace_path(const char* area, const QLineEdit* edit) {
    return QFile::encodeName(QStringLiteral("workspace/") + QLatin1String(area) +
                             QLatin1Char('/') + edit->text());
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      file_dialog(ask_with_file_dialog) {
    setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    setMinimumSize(size());
    setMaximumSize(size());
    // The program ends with this window (closeEvent), not with the last window shown: Qt's
    // own quit would come as a posted event, and an outcome box shown before it would hold it.
    QApplication::setQuitOnLastWindowClosed(false);
    about = new AboutWindow;

    connect(computeBtn, &QPushButton::clicked, this, &MainWindow::compute);
    connect(workspaceBtn, &QPushButton::clicked, this, &MainWindow::showWorkspace);
    connect(guideBtn, &QPushButton::clicked, this, &MainWindow::showGuide);
    connect(aboutBtn, &QPushButton::clicked, about, &QWidget::show);
    connect(inputExtensionsBtn, &QToolButton::clicked, this,
            &MainWindow::select_input_extensions_file);
    connect(goodVertBtn, &QToolButton::clicked, this, &MainWindow::select_good_vert_file);
    connect(eGraphBtn, &QToolButton::clicked, this, &MainWindow::select_e_graph_file);
    connect(goodSetsBtn, &QToolButton::clicked, this, &MainWindow::select_good_sets_file);
    connect(maxExtBtn, &QToolButton::clicked, this, &MainWindow::select_max_ext_file);
    connect(inputCliquesBtn, &QToolButton::clicked, this,
            &MainWindow::select_input_cliques_file);
    connect(outputCliquesBtn, &QToolButton::clicked, this,
            &MainWindow::select_output_cliques_file);
    connect(inputIsomorphismBtn, &QToolButton::clicked, this,
            &MainWindow::select_input_isomorphism_file);
    connect(outputIsomorphismBtn, &QToolButton::clicked, this,
            &MainWindow::select_output_isomorphism_file);
    connect(goodVertViewBtn, &QPushButton::clicked, this, &MainWindow::view_goodvert);
    connect(eGraphViewBtn, &QPushButton::clicked, this, &MainWindow::view_egraph);
    connect(goodSetsViewBtn, &QPushButton::clicked, this, &MainWindow::view_goodsets);
    connect(maxExtViewBtn, &QPushButton::clicked, this, &MainWindow::view_maxext);
    connect(cliquesViewBtn, &QPushButton::clicked, this, &MainWindow::view_cliques);
    connect(classesViewBtn, &QPushButton::clicked, this, &MainWindow::view_classes);
}

MainWindow::~MainWindow() = default;

void MainWindow::set_file_dialog(file_dialog_function dialog) { file_dialog = std::move(dialog); }

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // The About dialog and the viewers have no parent, so they would keep the program alive. A
    // running computation is asked to stop here, visible window or not; the program's end
    // waits for that worker and cleans up after it. The quit is immediate, so a worker that
    // ends meanwhile shows no outcome box.
    stop_running_computation();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainWindow::compute() {
    // One computation at a time: the stop flag and the cliques stage's working state are
    // shared, and a closed or hidden window hands the main window back
    // before its worker has ended. "&Compute" returns only once that worker has reported.
    if (!computeBtn->isEnabled()) return;
    computeBtn->setEnabled(false);

    CalculatingWindow* window = nullptr;
    const int page = tabWidget->currentIndex();
    if (page == 0) {
        const QByteArray input = workspace_path("extensions", inputExtensionsEdt);
        const QByteArray good_vert = workspace_path("extensions", goodVertEdt);
        const QByteArray e_graph = workspace_path("extensions", eGraphEdt);
        const QByteArray good_sets = workspace_path("extensions", goodSetsEdt);
        const QByteArray max_ext = workspace_path("extensions", maxExtEdt);
        window = new extensions_window(input.constData(), good_vert.constData(),
                                       e_graph.constData(), good_sets.constData(),
                                       max_ext.constData());
    } else if (page == 1) {
        const QByteArray input = workspace_path("cliques", inputCliquesEdt);
        const QByteArray output = workspace_path("cliques", outputCliquesEdt);
        window = new cliques_window(input.constData(), output.constData());
    } else {
        const QByteArray input = workspace_path("isomorphisms", inputIsomorphismEdt);
        const QByteArray output = workspace_path("isomorphisms", outputIsomorphismEdt);
        window = new isomorphism_window(input.constData(), output.constData());
    }
    // The worker reports through a queued call, so it cannot reach done() before this is set.
    window->set_after_done([this] { computeBtn->setEnabled(true); });
}

void MainWindow::showWorkspace() {
    auto* browser = new QFileDialog(this, QStringLiteral("Workspace"), QStringLiteral("workspace"));
    browser->setWindowFlags(browser->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    browser->setViewMode(QFileDialog::Detail);
    browser->setWindowIcon(windowIcon());
    browser->show();
}

void MainWindow::showGuide() { new GuideView; }

void MainWindow::pick_file(QLineEdit* edit, QString caption, QString area, bool save) {
    const QString folder = QStringLiteral("workspace/") + area;
    const QString answer = file_dialog(save, caption + QStringLiteral(" File"), folder);
    const QString name = QDir(folder).relativeFilePath(answer);
    if (!name.isEmpty()) edit->setText(name);
}

void MainWindow::pick_open_file(QLineEdit* edit, QString caption, QString area) {
    pick_file(edit, std::move(caption), std::move(area), false);
}

void MainWindow::pick_save_file(QLineEdit* edit, QString caption, QString area) {
    pick_file(edit, std::move(caption), std::move(area), true);
}

void MainWindow::select_input_extensions_file() {
    pick_open_file(inputExtensionsEdt, QStringLiteral("Maximal Extensions Input"),
                   QStringLiteral("extensions"));
}

void MainWindow::select_good_vert_file() {
    pick_save_file(goodVertEdt, QStringLiteral("Good Vertex"), QStringLiteral("extensions"));
}

void MainWindow::select_e_graph_file() {
    pick_save_file(eGraphEdt, QStringLiteral("e-Graph"), QStringLiteral("extensions"));
}

void MainWindow::select_good_sets_file() {
    pick_save_file(goodSetsEdt, QStringLiteral("Good Sets"), QStringLiteral("extensions"));
}

void MainWindow::select_max_ext_file() {
    pick_save_file(maxExtEdt, QStringLiteral("Maximal Extensions"),
                   QStringLiteral("extensions"));
}

void MainWindow::select_input_cliques_file() {
    pick_open_file(inputCliquesEdt, QStringLiteral("Maximal Cliques Input"),
                   QStringLiteral("cliques"));
}

void MainWindow::select_output_cliques_file() {
    pick_open_file(outputCliquesEdt, QStringLiteral("Maximal Cliques Output"),
                   QStringLiteral("cliques"));
}

void MainWindow::select_input_isomorphism_file() {
    pick_open_file(inputIsomorphismEdt, QStringLiteral("Isomorphism Graphs Input"),
                   QStringLiteral("isomorphisms"));
}

void MainWindow::select_output_isomorphism_file() {
    pick_open_file(outputIsomorphismEdt, QStringLiteral("Isomorphism Graphs Output"),
                   QStringLiteral("isomorphisms"));
}

void MainWindow::view_goodvert() {
    new FileView(QStringLiteral("extensions/") + goodVertEdt->text());
}

void MainWindow::view_egraph() {
    new FileView(QStringLiteral("extensions/") + eGraphEdt->text());
}

void MainWindow::view_goodsets() {
    new FileView(QStringLiteral("extensions/") + goodSetsEdt->text());
}

void MainWindow::view_maxext() {
    new FileView(QStringLiteral("extensions/") + maxExtEdt->text());
}

void MainWindow::view_cliques() {
    new FileView(QStringLiteral("cliques/") + outputCliquesEdt->text());
}

void MainWindow::view_classes() {
    new FileView(QStringLiteral("isomorphisms/") + outputIsomorphismEdt->text());
}

void MainWindow::check() {}
