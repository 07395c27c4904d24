#pragma once

#include "platform/ui/Dialog.h"
#include "wifi/WifiSettingsFile.h"

#include <QChar>
#include <QString>

// Edits the card's Wi-Fi settings file: both network modes keep their own values in the record, and
// what was typed for one mode is carried over when the user switches to the other.
class CWiFiSettingsDlg : public platform::CDialog {
public:
    CWiFiSettingsDlg();

    WifiSettingsRecord m_settings;
    QString m_szSerial; // at most 20 characters, set by the opener
    int m_nMode = 0;
    int m_nSecurity = 0;
    int m_nIpMode = 0;
    QChar m_chPasswordChar;

    void OnResetDefaults();
    void OnStandalone();
    void OnClient();
    void OnSecurityOpen() { OnSecurity(0); }
    void OnSecurityWpa() { OnSecurity(1); }
    void OnSecurityWpa2() { OnSecurity(2); }
    void OnIpAutomatic() { OnIpMode(0); }
    void OnIpManual() { OnIpMode(1); }
    void OnShowPassword();
    void OnSave();

    void RefreshControls(bool setTexts);
    void ShowSecurity(int security);
    void ShowIpMode(int ipMode);
    void ShowIpAddress();
    // 0 and the address; -1 for an empty box, -2 for fewer than four numbers, -3 for a number
    // outside 0 to 255.
    int ParseIpAddress(std::uint32_t& address) const;
    int SecurityFromRadios() const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;

private:
    // Stores the typed name and password in the fields of the mode being left.
    void KeepTypedValues(std::array<unsigned char, 64>& ssidField, std::array<unsigned char, 64>& passwordField,
                         int security);
    void OnSecurity(int security);
    void OnIpMode(int ipMode);
    bool IsClientMode() const { return m_settings.networkMode != 0; }
    // False, with the Save message shown and the mode unchanged, when the typed texts cannot be kept.
    bool TypedTextsCanBeKept();
};
