#pragma once

#include "platform/ui/Dialog.h"
#include "registration/TrickyButton.h"

// The privacy-policy agreement: the policy in the user's language, Accept (IDOK) or Deny (IDCANCEL).
class CAgreeDialog : public platform::CDialog {
public:
    CAgreeDialog();

    // The rich edit control's stream callback: cookie is the document's chunk list. Delivers as many
    // whole chunks as fit, from the process-wide chunk index on.
    static unsigned long PolicyStreamCallback(void* cookie, unsigned char* buffer, long size, long* delivered);
    static int& ChunkIndex();

protected:
    bool OnInitDialog() override;

private:
    CTrickyButton m_trickyButton; // bound to no button of the dialog
};
