/*
 * Fills the dialog from its form, at least minimum size, without a context-help button.
 */
#include "aboutwindow.h"


AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent) {
    setupUi(this);
    resize(size().expandedTo(minimumSizeHint()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

AboutWindow::~AboutWindow() = default;
