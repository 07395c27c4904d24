#pragma once

#include <QPushButton>

// A button that jumps away from the pointer: three times its width to the left, then three times to
// the right, back at its place after every six moves. One move counter for all such buttons. The
// agreement dialog holds one without binding it to any of its buttons.
class CTrickyButton : public QPushButton {
public:
    explicit CTrickyButton(QWidget* parent = nullptr);

    static int MoveCounter();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
