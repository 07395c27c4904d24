// The tool's own start-up, ended the moment its main window is shown: what the start-up benchmark times.
#include "app/QuelmarUpApp.h"
#include "platform/RuntimeFolder.h"
#include "platform/ui/Headless.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>

namespace {

class EndWhenShown : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            std::_Exit(0);
        return false;
    }
};

} // namespace

static CQuelmarUpApp theApp;

int main(int argc, char** argv) {
    platform::PrepareRuntimeFolder();
    platform::PrepareHeadlessIfNoDisplay();
    QApplication application(argc, argv);
    EndWhenShown filter;
    application.installEventFilter(&filter);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return theApp.Run(arguments);
}
