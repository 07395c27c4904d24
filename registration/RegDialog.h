#pragma once

#include "platform/ui/Dialog.h"

#include <QString>

class CHttpRequest;

// The user registration form. Posted, on OK, on the request object of the preceding login.
class CRegDialog : public platform::CDialog {
public:
    CRegDialog();

    QString m_strName;
    QString m_strCompany;
    QString m_strAddress1;
    QString m_strAddress2;
    QString m_strPhone;
    QString m_strFax;
    QString m_strEmail;
    CHttpRequest* m_pRequest = nullptr; // the caller's, not owned
    int* m_pResult = nullptr;           // the caller's, not owned
    QString m_strZip;
    QString m_strDistributor;

    // Result codes written through m_pResult.
    static constexpr int kAccepted = 0;
    static constexpr int kExchangeFailed = -1;
    static constexpr int kWrongLength = -2;
    static constexpr int kRefused = -3;

    void SendRegistration();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

private:
    void OnSend();
};
