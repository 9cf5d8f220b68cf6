#pragma once
// The About dialog: name, version, year, authors and contact of the program.

#include <QDialog>

#include "ui_aboutwindow.h"

class AboutWindow : public QDialog, public Ui_AboutWindow {
    Q_OBJECT
public:
    // Builds the dialog hidden; show() shows it, modeless.
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;
};
