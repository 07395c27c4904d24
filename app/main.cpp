#include "app/QuelmarUpApp.h"
#include "platform/ui/Headless.h"

#include <QApplication>

// The one application object, constructed before main runs, like the message catalog's language.
static CQuelmarUpApp theApp;

int main(int argc, char** argv) {
    platform::PrepareHeadlessIfNoDisplay();
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return theApp.Run(arguments);
}
