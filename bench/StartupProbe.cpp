// The tool's own start-up (its main, linked in beside this file), ended the moment its main window is
// shown: what the start-up benchmark times.
#include "bench/EndWhenShown.h"

#include <QCoreApplication>

namespace {

void EndWhenAWindowShows() {
    QCoreApplication::instance()->installEventFilter(new EndWhenShown(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(EndWhenAWindowShows)
