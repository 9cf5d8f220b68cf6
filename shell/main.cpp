#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "calculating.h"
#include "mainwindow.h"
#include "matrices/eigenvalue_texts.h"

int main(int argc, char* argv[]) {
    int code = 0;
    {
        QApplication application(argc, argv);
        MainWindow window;
        window.show();
        code = application.exec();
        finish_running_computation();
    }
    // A spectrum that a stop left to LAPACK would hold the exit up until its call ends, seconds
    // at the largest orders; everything of the program's own is done by now.
    if (spectra_left_running() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
