#pragma once

#include <QString>

namespace platform {

class CDialog;

// One direction of data exchange: from the controls into the members (save), or back.
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate) : m_dialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog& m_dialog;
    const bool m_bSaveAndValidate;
};

void DDX_Text(CDataExchange& dx, int id, QString& value);
void DDX_Check(CDataExchange& dx, int id, bool& checked);
void DDX_Radio(CDataExchange& dx, int firstId, int& index);
// Limits the edit control to maxChars characters, so that longer input cannot be typed.
void DDV_MaxChars(CDataExchange& dx, int id, int maxChars);

} // namespace platform
