/*
 * Runs the event loop, then calls finish_running_computation() while window and application still
 * exist.
 */
#include <QApplication>

#include "calculating.h"
#include "mainwindow.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    const int code = application.exec();
    finish_running_computation();
    return code;
}
