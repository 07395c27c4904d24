// The reference for the start-up benchmark: a minimal Qt program showing a dialog with a few
// controls, ended the moment it is shown.
#include "bench/EndWhenShown.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    EndWhenShown filter;
    application.installEventFilter(&filter);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Serial number")));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Start update")));
    return dialog.exec();
}
