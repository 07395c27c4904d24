#include "registration/ChangeUserInfo.h"

void OnChangeUserInfo(platform::CDialog&, const QString&, const QString&, const bool&, QString&) {
    // Not built yet: the change of user data arrives with its own issue.
}
