#pragma once

#include "platform/WinTypes.h"

#include <QString>

// One row of a language table; a table ends with the row whose id is 0.
struct MessageEntry {
    int id;
    const char16_t* text;
};

// One entry of a dialog's text list; a list ends with the pair whose text id is 0.
struct ControlTextPair {
    int controlId; // -1 names the dialog's unnumbered static control
    int textId;
};

// The text of that id in the language chosen at start; the empty string for an id the table lacks.
const char16_t* MessageText(int id);

// The same text as a QString, for formatting and widgets.
inline QString MessageString(int id) {
    return QString::fromUtf16(MessageText(id));
}

// The LANGID that chose the table.
LANGID MessageLanguage();

// Puts the texts of the list on the dialog's controls, skipping controls the dialog lacks.
template <class Dialog> void ApplyControlTexts(Dialog& dialog, const ControlTextPair* list) {
    for (const ControlTextPair* pair = list; pair->textId != 0; ++pair) {
        if (dialog.GetDlgItem(pair->controlId) != nullptr)
            dialog.SetDlgItemText(pair->controlId, MessageString(pair->textId));
    }
}

// Test seam: the language is otherwise chosen once, before main runs.
void OverrideMessageLanguageForTests(LANGID language);
