#include "aboutwindow.h"

#include "ui_aboutwindow.h"

AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_AboutWindow>()) {
    ui->setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

AboutWindow::~AboutWindow() = default;
