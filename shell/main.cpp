#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "calculating.h"
#include "core/parallel.h"
#include "mainwindow.h"

int main(int argc, char* argv[]) {
    int code = 0;
    {
        QApplication application(argc, argv);
        MainWindow window;
        window.show();
        code = application.exec();
        finish_running_computation();
    }
    // Work that a stop left running (a LAPACK call, seconds at the largest orders) would hold the
    // exit up until it ends; everything of the program's own is done by now.
    if (work_left_running() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
