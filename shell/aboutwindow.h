#pragma once
// The About dialog: name, version, year, authors and contact of the program.

#include <memory>

#include <QDialog>

class Ui_AboutWindow;

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog hidden; show() shows it, modeless.
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

private:
    std::unique_ptr<Ui_AboutWindow> ui;
};
