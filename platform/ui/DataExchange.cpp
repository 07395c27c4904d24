/*
 * Each function moves one value between a dialog control and a member, in the direction
 * m_bSaveAndValidate picks: true reads controls into members, false writes members into controls.
 */
#include "platform/ui/DataExchange.h"

#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace platform {

void DDX_Text(CDataExchange& dx, int id, QString& value) {
    if (dx.m_bSaveAndValidate)
        value = dx.m_dialog.GetDlgItemText(id);
    else
        dx.m_dialog.SetDlgItemText(id, value);
}

void DDX_Check(CDataExchange& dx, int id, bool& checked) {
    auto* button = qobject_cast<QAbstractButton*>(dx.m_dialog.GetDlgItem(id));
    // A missing control, or one that is not a button, leaves the member untouched.
    if (button == nullptr)
        return;
    if (dx.m_bSaveAndValidate)
        checked = button->isChecked();
    else
        button->setChecked(checked);
}

void DDX_Radio(CDataExchange& dx, int firstId, int& index) {
    // Gets -1 when no button of the group is checked. The group is found by the id of its first
    // radio button.
    if (dx.m_bSaveAndValidate)
        index = dx.m_dialog.CheckedRadioIndex(firstId);
    else
        dx.m_dialog.CheckRadioIndex(firstId, index);
}

void DDV_MaxChars(CDataExchange& dx, int id, int maxChars) {
    // Acts only when writing into controls, which is at initialisation, and only on single-line
    // edits.
    if (auto* edit = qobject_cast<QLineEdit*>(dx.m_dialog.GetDlgItem(id)); edit != nullptr && !dx.m_bSaveAndValidate)
        edit->setMaxLength(maxChars);
}

} // namespace platform
