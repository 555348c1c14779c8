/*
 * Creates the QApplication that run_kelvora needs and returns its exit code.
 */
#include <QApplication>

#include "app/ui/app_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return kelvora::run_kelvora();
}
