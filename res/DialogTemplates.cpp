/*
 * Holds the program's four dialog layouts as constexpr tables: the main window, Wi-Fi settings,
 * the registration form and the privacy-policy agreement. DialogTemplate hands out the one that
 * matches a dialog id. Each control entry gives an id, a kind, a placeholder text, a position and
 * size, and style flags. The dialog classes reach controls by these ids, so an id changed here
 * must change in the code that binds or labels it.
 */
#include "res/DialogTemplates.h"

#include <array>
#include <cstdlib>

namespace res {

using namespace platform;

namespace {

// Shared by every edit box. Each table adds its own scrolling, password or read-only flags on top.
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

// The main window, 300 × 228 with a 7-unit margin: the rightmost controls end at 211 + 82 = 293.
// It is the only template with DS_APPWINDOW. Ids are unique within each table but reused across
// tables: 1010 is the manual button here, the Standalone radio button in Wi-Fi and the e-mail edit
// in registration, and 1003 with its label 1032 is a password box in both this window and Wi-Fi.
constexpr platform::DialogTemplate kMainDialog{IDD_QUELMARUP_DIALOG, 300,          228, u"Quelmar", 8,
                                               DS_APPWINDOW,         kMainControls};

// The Wi-Fi settings dialog; template order is the tab order.
constexpr std::array kWifiControls{
    ControlTemplate{1, ControlKind::DefPushButton, u"Save", 7, 170, 90, 14, CS_TABSTOP},
    ControlTemplate{2, ControlKind::PushButton, u"Cancel", 151, 170, 87, 14, CS_TABSTOP},
    ControlTemplate{1040, ControlKind::GroupBox, u"Operation mode", 7, 7, 113, 37, CS_NONE},
    ControlTemplate{1010, ControlKind::RadioButton, u"Standalone", 14, 17, 102, 10, CS_GROUP},
    ControlTemplate{1011, ControlKind::RadioButton, u"Client", 14, 30, 102, 10, CS_NONE},
    ControlTemplate{1041, ControlKind::GroupBox, u"Security", 129, 7, 109, 57, CS_NONE},
    ControlTemplate{1012, ControlKind::RadioButton, u"Open", 138, 17, 100, 10, CS_GROUP},
    ControlTemplate{1013, ControlKind::RadioButton, u"WPA", 138, 30, 100, 10, CS_NONE},
    ControlTemplate{1014, ControlKind::RadioButton, u"WPA2", 138, 43, 100, 10, CS_NONE},
    ControlTemplate{1042, ControlKind::Static, u"SSID", 7, 75, 56, 8, CS_GROUP},
    ControlTemplate{1015, ControlKind::Edit, u"", 64, 73, 174, 14, kEdit | CS_AUTOHSCROLL},
    ControlTemplate{1032, ControlKind::Static, u"Password", 7, 93, 57, 8, CS_GROUP},
    ControlTemplate{1003, ControlKind::Edit, u"", 64, 90, 174, 14, kEdit | CS_PASSWORD | CS_AUTOHSCROLL},
    ControlTemplate{1043, ControlKind::GroupBox, u"IP Address", 7, 112, 231, 40, CS_NONE},
    ControlTemplate{1017, ControlKind::RadioButton, u"Automatic (DHCP)", 14, 125, 137, 10, CS_GROUP},
    ControlTemplate{1018, ControlKind::RadioButton, u"Manual", 14, 138, 40, 10, CS_NONE},
    ControlTemplate{1019, ControlKind::Edit, u"", 57, 137, 101, 14, kEdit | CS_AUTOHSCROLL},
    ControlTemplate{1007, ControlKind::PushButton, u"Reset to defaults", 7, 153, 231, 14, CS_TABSTOP},
    ControlTemplate{1021, ControlKind::CheckBox, u"Show password", 162, 105, 76, 10, CS_TABSTOP},
    ControlTemplate{1044, ControlKind::Static, u"MAC Address", 7, 46, 47, 8, CS_GROUP},
    ControlTemplate{1023, ControlKind::Edit, u"", 7, 56, 113, 14, kEdit | CS_READONLY | CS_AUTOHSCROLL},
};

// In the Wi-Fi table each radio set begins at a CS_GROUP entry: Standalone/Client, Open/WPA/WPA2
// and Automatic/Manual. The statics that follow carry CS_GROUP as well, so each set ends before
// the next control.
constexpr platform::DialogTemplate kWifiDialog{IDD_WIFI_SETTINGS, 245,          191, u"WiFi settings", 8,
                                               DS_SYSMENU,        kWifiControls};

// The registration form: name, company and distributor, then the address block, on the left;
// telephone, fax and e-mail on the right; OK and Cancel at the bottom right. Template order is the
// tab order: OK, Cancel, then the entries.
constexpr unsigned kFormEdit = kEdit | CS_AUTOHSCROLL;
// The edit ids are the ones CRegDialog::DoDataExchange binds. 1004 is name, 1005 company, 1013
// distributor, 1011 postal code, 1006 and 1007 the two address lines, 1008 phone, 1009 fax and
// 1010 e-mail. The statics 1033–1039 and -1 get their texts from CRegDialog's control-text table,
// so the texts here are never shown once the dialog is initialised.
constexpr std::array kRegistrationControls{
    ControlTemplate{1, ControlKind::DefPushButton, u"OK", 106, 140, 50, 14, CS_TABSTOP},
    ControlTemplate{2, ControlKind::PushButton, u"Cancel", 160, 140, 50, 14, CS_TABSTOP},
    ControlTemplate{1033, ControlKind::Static, u"Name", 7, 7, 100, 8, CS_NONE},
    ControlTemplate{1004, ControlKind::Edit, u"", 7, 16, 100, 12, kFormEdit},
    ControlTemplate{1034, ControlKind::Static, u"Company", 7, 31, 100, 8, CS_NONE},
    ControlTemplate{1005, ControlKind::Edit, u"", 7, 40, 100, 12, kFormEdit},
    ControlTemplate{1039, ControlKind::Static, u"Distributor", 7, 55, 100, 8, CS_NONE},
    ControlTemplate{1013, ControlKind::Edit, u"", 7, 64, 100, 12, kFormEdit},
    ControlTemplate{1035, ControlKind::Static, u"Address", 7, 79, 100, 8, CS_NONE},
    ControlTemplate{-1, ControlKind::Static, u"P.C.", 7, 90, 24, 8, CS_NONE},
    ControlTemplate{1011, ControlKind::Edit, u"", 33, 88, 50, 12, kFormEdit},
    ControlTemplate{1006, ControlKind::Edit, u"", 7, 103, 100, 12, kFormEdit},
    ControlTemplate{1007, ControlKind::Edit, u"", 7, 118, 100, 12, kFormEdit},
    ControlTemplate{1036, ControlKind::Static, u"Phone", 112, 7, 98, 8, CS_NONE},
    ControlTemplate{1008, ControlKind::Edit, u"", 112, 16, 98, 12, kFormEdit},
    ControlTemplate{1037, ControlKind::Static, u"Fax", 112, 31, 98, 8, CS_NONE},
    ControlTemplate{1009, ControlKind::Edit, u"", 112, 40, 98, 12, kFormEdit},
    ControlTemplate{1038, ControlKind::Static, u"Email", 112, 55, 98, 8, CS_NONE},
    ControlTemplate{1010, ControlKind::Edit, u"", 112, 64, 98, 12, kFormEdit},
};

// 217 × 161 with a 7-unit margin on the right and bottom. The right column and Cancel both end at
// 112 + 98 = 160 + 50 = 210, and the buttons end at 140 + 14 = 154.
constexpr platform::DialogTemplate kRegistrationDialog{
    IDD_REGISTRATION, 217, 161, u"User registration", 8, DS_SYSMENU, kRegistrationControls};

// The privacy-policy agreement.
constexpr std::array kAgreementControls{
    ControlTemplate{1, ControlKind::DefPushButton, u"Accept", 7, 244, 50, 14, CS_TABSTOP},
    ControlTemplate{2, ControlKind::PushButton, u"Deny", 321, 244, 50, 14, CS_TABSTOP},
    ControlTemplate{1029, ControlKind::RichEdit, u"", 7, 7, 364, 233,
                    CS_MULTILINE | CS_BORDER | CS_VSCROLL | CS_AUTOVSCROLL | CS_AUTOHSCROLL | CS_TABSTOP},
};

// 378 × 265. The rich edit 1029 starts at 7,7 and ends at 371 and 240. Accept and Deny sit below
// it at y 244, and Deny ends at 321 + 50 = 371, level with the edit's right side.
constexpr platform::DialogTemplate kAgreementDialog{IDD_AGREEMENT,     378, 265, u"Privacy policy", 8, DS_SYSMENU,
                                                    kAgreementControls};

} // namespace

// Returns a reference to a namespace-scope constexpr table, so the reference stays valid for the
// program's lifetime. Any id other than the four aborts the process.
const platform::DialogTemplate& DialogTemplate(int id) {
    switch (id) {
    case IDD_QUELMARUP_DIALOG:
        return kMainDialog;
    case IDD_REGISTRATION:
        return kRegistrationDialog;
    case IDD_WIFI_SETTINGS:
        return kWifiDialog;
    case IDD_AGREEMENT:
        return kAgreementDialog;
    default:
        std::abort(); // a template id the program does not have is a programming error
    }
}

} // namespace res
