#pragma once

#include <QString>

namespace platform {
class CDialog;
}

// The Change user info flow on the window thread. window's data exchange fills serial, password and
// notify (its bound members); status is the bound status log.
void OnChangeUserInfo(platform::CDialog& window, const QString& serial, const QString& password, const bool& notify,
                      QString& status);
