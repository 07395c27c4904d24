#include "res/DialogTemplates.h"

#include <array>
#include <cstdlib>

namespace res {

using namespace platform;

namespace {

constexpr unsigned kEdit = CS_BORDER | CS_TABSTOP;

// The main window. The texts are placeholders: every visible text comes from the message catalog.
constexpr std::array kMainControls{
    ControlTemplate{1030, ControlKind::Static, u"Status", 7, 7, 196, 8, CS_NONE},
    ControlTemplate{1001, ControlKind::Edit, u"", 7, 18, 195, 143, CS_MULTILINE | CS_VSCROLL | CS_BORDER | CS_TABSTOP},
    ControlTemplate{1046, ControlKind::Static, u"", 7, 174, 196, 8, CS_NONE},
    ControlTemplate{1045, ControlKind::ProgressBar, u"", 7, 186, 196, 5, CS_BORDER},
    ControlTemplate{1009, ControlKind::Static, u"", 7, 204, 64, 8, CS_NONE},
    ControlTemplate{1008, ControlKind::ProgressBar, u"", 7, 216, 196, 5, CS_BORDER},
    ControlTemplate{1031, ControlKind::Static, u"Serial number", 210, 7, 83, 8, CS_NONE},
    ControlTemplate{1002, ControlKind::Edit, u"", 211, 19, 82, 14, kEdit | CS_AUTOHSCROLL},
    ControlTemplate{1032, ControlKind::Static, u"Password", 212, 36, 81, 8, CS_NONE},
    ControlTemplate{1003, ControlKind::Edit, u"", 211, 47, 82, 14, kEdit | CS_PASSWORD | CS_AUTOHSCROLL},
    ControlTemplate{1000, ControlKind::DefPushButton, u"Start update", 211, 70, 82, 28, CS_TABSTOP},
    ControlTemplate{1006, ControlKind::CheckBox, u"Receive update news", 213, 105, 80, 10, CS_TABSTOP},
    ControlTemplate{1007, ControlKind::PushButton, u"Change user info", 212, 125, 81, 14, CS_TABSTOP},
    ControlTemplate{1010, ControlKind::PushButton, u"Download user manual", 212, 145, 81, 14, CS_TABSTOP},
    ControlTemplate{1012, ControlKind::PushButton, u"WiFi settings", 212, 165, 81, 14, CS_TABSTOP},
    ControlTemplate{1, ControlKind::PushButton, u"Exit", 212, 194, 81, 28, CS_TABSTOP},
};

constexpr platform::DialogTemplate kMainDialog{IDD_QUELMARUP_DIALOG, 300,          228, u"Quelmar", 8,
                                               DS_APPWINDOW,         kMainControls};

} // namespace

const platform::DialogTemplate& DialogTemplate(int id) {
    switch (id) {
    case IDD_QUELMARUP_DIALOG:
        return kMainDialog;
    default:
        std::abort(); // a template id the program does not have is a programming error
    }
}

} // namespace res
