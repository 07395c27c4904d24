#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdlib>

// Ends the process the moment a window is shown: what the start-up benchmark times, for the tool and
// for its reference alike.
class EndWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            std::_Exit(0);
        return false;
    }
};
