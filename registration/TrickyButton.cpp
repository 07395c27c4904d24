/*
 * Implements the jumping button. Each mouse move over any instance advances one shared counter and
 * shifts that button by one width, in parent coordinates when it has a parent.
 */
#include "registration/TrickyButton.h"

#include <QMouseEvent>

namespace {

int g_moves = 0;

} // namespace

// Every pointer move over it counts, pressed button or not.
CTrickyButton::CTrickyButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);
}

int CTrickyButton::MoveCounter() {
    return g_moves;
}

void CTrickyButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    QRect rect(mapToGlobal(QPoint(0, 0)), size());
    // Counter values 0, 1 and 2 shift left and 3, 4 and 5 shift right. After 5 the counter wraps
    // to 0.
    rect.translate(g_moves < 3 ? -rect.width() : rect.width(), 0);
    if (++g_moves > 5)
        g_moves = 0;
    move(parentWidget() != nullptr ? parentWidget()->mapFromGlobal(rect.topLeft()) : rect.topLeft());
    update();
}
