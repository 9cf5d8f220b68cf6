#pragma once
// The fixed-size main window: one tab per computation with its workspace file names, and the
// buttons that pick and view files, start a computation and open the helper windows.

#include <functional>

#include <QMainWindow>
#include <QString>

#include "ui_mainwindow.h"

class AboutWindow;
class QCloseEvent;
class QLineEdit;

// The form is the second base, so every widget of it is a member of the window.
class MainWindow : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT
public:
    // Asks for a file name: save chooses a save dialog (a new name allowed) over an open dialog
    // (an existing file only). Returns the chosen path, or an empty text when cancelled.
    using file_dialog_function =
        std::function<QString(bool save, const QString& caption, const QString& folder)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Replaces the file dialogs of the pickers (QFileDialog by default).
    void set_file_dialog(file_dialog_function dialog);

protected:
    // Closing the main window ("&Exit") closes every other window too, so the program ends.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void compute();
    void showWorkspace();
    void showGuide();
    void select_input_extensions_file();
    void select_good_vert_file();
    void select_e_graph_file();
    void select_good_sets_file();
    void select_max_ext_file();
    void select_input_cliques_file();
    void select_output_cliques_file();
    void select_input_isomorphism_file();
    void select_output_isomorphism_file();
    void view_goodvert();
    void view_egraph();
    void view_goodsets();
    void view_maxext();
    void view_cliques();
    void view_classes();
    void check();

private:
    void pick_file(QLineEdit* edit, QString caption, QString area, bool save);
    void pick_open_file(QLineEdit* edit, QString caption, QString area);
    void pick_save_file(QLineEdit* edit, QString caption, QString area);

    AboutWindow* about = nullptr;
    file_dialog_function file_dialog;
};
