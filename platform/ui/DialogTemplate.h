#pragma once

#include <span>

namespace platform {

enum class ControlKind {
    Static,
    Edit,
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ProgressBar,
    RichEdit
};

// Control styles that change how a control behaves or looks.
enum ControlStyle : unsigned {
    CS_NONE = 0,
    CS_MULTILINE = 1u << 0,
    CS_VSCROLL = 1u << 1,
    CS_BORDER = 1u << 2,
    CS_PASSWORD = 1u << 3,
    CS_READONLY = 1u << 4,
    CS_AUTOHSCROLL = 1u << 5,
    CS_GROUP = 1u << 6, // starts a group (radio buttons up to the next group start belong together)
    CS_TABSTOP = 1u << 7,
    CS_AUTOVSCROLL = 1u << 8,
    CS_HSCROLL = 1u << 9,
};

// Dialog styles.
enum DialogStyle : unsigned {
    DS_NONE = 0,
    DS_SYSMENU = 1u << 0,   // system menu, and with it the caption's close box
    DS_APPWINDOW = 1u << 1, // shown in the task bar
};

// One control of a dialog template; the rectangle is in dialog units.
struct ControlTemplate {
    int id; // -1 for an unnumbered static control
    ControlKind kind;
    const char16_t* text; // placeholder; the visible texts are set at run time
    int x, y, cx, cy;
    unsigned style;
};

struct DialogTemplate {
    int id;
    int cx, cy; // size in dialog units
    const char16_t* caption;
    int pointSize;
    unsigned style;
    std::span<const ControlTemplate> controls;
};

} // namespace platform
