/*
 * Runs the Wi-Fi settings dialog. On opening it loads the record, or defaults built from the
 * serial, shows the MAC text, and mirrors the record into the radio groups and edit boxes through
 * RefreshControls. Each radio click first reads the radio states with UpdateData(true), then
 * changes m_settings, then redraws with RefreshControls, which pushes m_nMode, m_nSecurity and
 * m_nIpMode back to the buttons. Switching mode stores the typed name and password in the fields
 * of the mode being left, so each mode keeps its own values. Save checks the typed texts and the
 * IP address, writes them into the current mode's fields and writes the file; the dialog closes
 * only when that write succeeds.
 */
#include "wifi/WiFiSettingsDlg.h"

#include "core/MessageCatalog.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "res/DialogTemplates.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStyle>

namespace {

constexpr int IDC_RESET = 1007;
constexpr int IDC_STANDALONE = 1010;
constexpr int IDC_CLIENT = 1011;
constexpr int IDC_OPEN = 1012;
constexpr int IDC_WPA = 1013;
constexpr int IDC_WPA2 = 1014;
constexpr int IDC_SSID = 1015;
constexpr int IDC_PASSWORD = 1003;
constexpr int IDC_IP_AUTOMATIC = 1017;
constexpr int IDC_IP_MANUAL = 1018;
constexpr int IDC_IP_ADDRESS = 1019;
constexpr int IDC_SHOW_PASSWORD = 1021;
constexpr int IDC_MAC = 1023;

// Pairs of control id and message number handed to ApplyControlTexts in OnInitDialog; the ids
// without a named constant above appear only in this table.
constexpr ControlTextPair kControlTexts[] = {
    {IDOK, 36},
    {IDCANCEL, 37},
    {1040, 22},
    {IDC_STANDALONE, 24},
    {IDC_CLIENT, 23},
    {1041, 25},
    {IDC_OPEN, 26},
    {IDC_WPA, 27},
    {IDC_WPA2, 28},
    {1042, 29},
    {1032, 6},
    {1043, 30},
    {IDC_IP_AUTOMATIC, 31},
    {IDC_IP_MANUAL, 32},
    {IDC_RESET, 33},
    {IDC_SHOW_PASSWORD, 34},
    {1044, 35},
    {0, 0},
};

// Shared by the mode switch and by Save, so both refuse a name or password outside Latin-1 with
// the same message.
constexpr char16_t kLatin1Only[] = u"Error: Network name and password can only use Latin-1 characters";

void ShowError(const char16_t* text) {
    platform::AfxMessageBox(QString::fromUtf16(text), MB_OK);
}

} // namespace

// Each command id goes to its handler. IDOK goes to OnSave, which closes the dialog itself and
// only after a successful write.
CWiFiSettingsDlg::CWiFiSettingsDlg() : CDialog(res::DialogTemplate(res::IDD_WIFI_SETTINGS)) {
    MapCommand(IDC_RESET, [this] { OnResetDefaults(); });
    MapCommand(IDC_STANDALONE, [this] { OnStandalone(); });
    MapCommand(IDC_CLIENT, [this] { OnClient(); });
    MapCommand(IDC_OPEN, [this] { OnSecurityOpen(); });
    MapCommand(IDC_WPA, [this] { OnSecurityWpa(); });
    MapCommand(IDC_WPA2, [this] { OnSecurityWpa2(); });
    MapCommand(IDC_IP_AUTOMATIC, [this] { OnIpAutomatic(); });
    MapCommand(IDC_IP_MANUAL, [this] { OnIpManual(); });
    MapCommand(IDC_SHOW_PASSWORD, [this] { OnShowPassword(); });
    MapCommand(IDOK, [this] { OnSave(); });
}

// Each group is exchanged as an index counted from the first id passed. The groups use consecutive
// ids, so IDC_OPEN, IDC_WPA and IDC_WPA2 give 0, 1 and 2.
void CWiFiSettingsDlg::DoDataExchange(platform::CDataExchange& dx) {
    platform::DDX_Radio(dx, IDC_STANDALONE, m_nMode);
    platform::DDX_Radio(dx, IDC_OPEN, m_nSecurity);
    platform::DDX_Radio(dx, IDC_IP_AUTOMATIC, m_nIpMode);
}

bool CWiFiSettingsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(MessageString(10));
    ApplyControlTexts(*this, kControlTexts);
    // Must come before RefreshControls, which reads only m_settings. m_szSerial must already be
    // set, because a missing or damaged file yields defaults named from it.
    LoadWifiSettings(m_settings, m_szSerial);
    // When mac.txt is missing or its first line is empty, the MAC box keeps what the template
    // gives it.
    if (const auto mac = ReadMacText())
        SetDlgItemText(IDC_MAC, *mac);
    RefreshControls(true);
    m_chPasswordChar = QChar(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    return true;
}

// setTexts is false after a security or IP-mode click, so the name and password being typed are
// not replaced by the stored ones. Mode switches and reset pass true.
void CWiFiSettingsDlg::RefreshControls(bool setTexts) {
    QString ssid;
    QString password;
    // A record of another mode value is shown, and saved, as Client mode with the value kept.
    if (!IsClientMode()) {
        m_nMode = 0;
        // Standalone has no IP settings, so the whole IP group is greyed. ShowIpMode is not called
        // here, so m_nIpMode keeps its last value.
        for (int id : {IDC_IP_ADDRESS, IDC_IP_AUTOMATIC, IDC_IP_MANUAL})
            EnableControl(id, false);
        ShowSecurity(m_settings.standaloneSecurity);
        ssid = WifiText(m_settings.standaloneSsid);
        password = WifiText(m_settings.standalonePassword);
    } else {
        m_nMode = 1;
        for (int id : {IDC_IP_ADDRESS, IDC_IP_AUTOMATIC, IDC_IP_MANUAL})
            EnableControl(id, true);
        ShowSecurity(m_settings.clientSecurity);
        ssid = WifiText(m_settings.clientSsid);
        password = WifiText(m_settings.clientPassword);
        // Runs after the loop that enabled the address box, so Automatic disables it again.
        ShowIpMode(m_settings.clientIpMode);
    }
    if (setTexts) {
        SetDlgItemText(IDC_SSID, ssid);
        SetDlgItemText(IDC_PASSWORD, password);
    }
    // Pushes the radio indices set above into the buttons.
    UpdateData(false);
}

void CWiFiSettingsDlg::ShowSecurity(int security) {
    // Values outside 0 to 3 leave m_nSecurity and the password controls as they were.
    if (security < 0 || security > 3)
        return;
    // A stored 3 selects the WPA2 radio (index 2). The record keeps 3 until Save rewrites it from
    // the radios.
    m_nSecurity = security == 3 ? 2 : security;
    // Open (0) disables the password box and its show toggle; every other accepted value enables
    // both.
    EnableControl(IDC_PASSWORD, security != 0);
    EnableControl(IDC_SHOW_PASSWORD, security != 0);
}

void CWiFiSettingsDlg::ShowIpMode(int ipMode) {
    // Values other than 0 and 1 change nothing, so the previous radio stays and the address box
    // stays enabled.
    if (ipMode == 0) {
        m_nIpMode = 0;
        EnableControl(IDC_IP_ADDRESS, false);
    } else if (ipMode == 1) {
        m_nIpMode = 1;
        EnableControl(IDC_IP_ADDRESS, true);
        ShowIpAddress();
    }
}

void CWiFiSettingsDlg::ShowIpAddress() {
    const std::uint32_t a = m_settings.clientIpAddress;
    // The highest byte comes first, so 0xC0A80001 shows as 192.168.0.1. ParseIpAddress builds the
    // value in the same order.
    SetDlgItemText(IDC_IP_ADDRESS,
                   QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF));
}

// security is the record value for the mode being left, not the radio index.
void CWiFiSettingsDlg::KeepTypedValues(std::array<unsigned char, 64>& ssidField,
                                       std::array<unsigned char, 64>& passwordField, int security) {
    const QString ssid = GetDlgItemText(IDC_SSID);
    // An empty name, or one outside Latin-1, leaves the stored name in place.
    if (!ssid.isEmpty() && IsStorableWifiText(ssid))
        SetWifiText(ssidField, ssid);
    // With Open security the password box is disabled: what it shows is not the user's.
    const QString password = GetDlgItemText(IDC_PASSWORD);
    if (security != 0 && IsStorableWifiText(password))
        SetWifiText(passwordField, password);
}

bool CWiFiSettingsDlg::TypedTextsCanBeKept() {
    // Text the file cannot hold would vanish at the switch: refused as Save refuses it, the mode stays.
    const QString password = GetDlgItemText(IDC_PASSWORD);
    // The password is checked only when the security radio just read by UpdateData is not Open, as
    // Save does.
    if (IsStorableWifiText(GetDlgItemText(IDC_SSID)) && (m_nSecurity == 0 || IsStorableWifiText(password)))
        return true;
    ShowError(kLatin1Only);
    // Puts the mode radio back on the current mode. The typed texts stay in the boxes so they can
    // be corrected.
    RefreshControls(false);
    return false;
}

void CWiFiSettingsDlg::OnStandalone() {
    UpdateData(true);
    if (!TypedTextsCanBeKept())
        return;
    // Clicking the mode that is already selected stores nothing; texts are kept only when Client
    // mode is left.
    if (IsClientMode())
        KeepTypedValues(m_settings.clientSsid, m_settings.clientPassword, m_settings.clientSecurity);
    m_settings.networkMode = 0;
    RefreshControls(true);
}

void CWiFiSettingsDlg::OnClient() {
    UpdateData(true);
    if (!TypedTextsCanBeKept())
        return;
    if (!IsClientMode())
        KeepTypedValues(m_settings.standaloneSsid, m_settings.standalonePassword, m_settings.standaloneSecurity);
    m_settings.networkMode = 1; // the click is the user's choice, whatever mode value the record had
    RefreshControls(true);
}

void CWiFiSettingsDlg::OnSecurity(int security) {
    UpdateData(true);
    (IsClientMode() ? m_settings.clientSecurity : m_settings.standaloneSecurity) = security;
    RefreshControls(false);
}

void CWiFiSettingsDlg::OnIpMode(int ipMode) {
    UpdateData(true);
    // When Manual is chosen, ShowIpMode fills the address box from the stored address, which
    // replaces any address typed there.
    m_settings.clientIpMode = ipMode;
    RefreshControls(false);
}

void CWiFiSettingsDlg::OnResetDefaults() {
    UpdateData(true);
    // Rebuilds the record from the serial and drops both modes' values. It then redraws with
    // texts: Standalone, Open and the default name.
    MakeDefaultWifiSettings(m_settings, m_szSerial);
    RefreshControls(true);
}

void CWiFiSettingsDlg::OnShowPassword() {
    // The casts rely on the template making the password box a QLineEdit and the toggle a
    // checkable button.
    auto* password = static_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD));
    const bool show = static_cast<QAbstractButton*>(GetDlgItem(IDC_SHOW_PASSWORD))->isChecked();
    password->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    update();
}

int CWiFiSettingsDlg::SecurityFromRadios() const {
    // Index of the checked button counted from IDC_OPEN: 0 Open, 1 WPA, 2 WPA2. This is how a
    // stored 3 becomes 2 on Save.
    return CheckedRadioIndex(IDC_OPEN);
}

int CWiFiSettingsDlg::ParseIpAddress(std::uint32_t& address) const {
    const QString text = GetDlgItemText(IDC_IP_ADDRESS);
    if (text.isEmpty())
        return -1;
    qsizetype i = 0;
    std::uint32_t result = 0;
    bool outOfRange = false;
    // Each part is a dot (except before the first part), optional spaces, an optional sign, then
    // at least one digit.
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            // Also catches text that ends early: "10.0.0" reaches part 3 at the end of the text
            // and returns -2.
            if (i >= text.size() || text[i] != u'.')
                return -2;
            ++i;
        }
        // Spaces are skipped only before a number. "1. 2" parses, but "1 .2" meets a space where
        // the dot should be and returns -2.
        while (i < text.size() && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negative = text[i++] == u'-';
        const qsizetype digitsStart = i;
        long long value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            // The cap at 1000 stops long digit runs from overflowing and still marks them as above
            // 255.
            value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 1000);
            ++i;
        }
        if (i == digitsStart)
            return -2;
        // "-0" is accepted as 0.
        if (negative && value != 0)
            outOfRange = true;
        if (value > 255)
            outOfRange = true;
        result = (result << 8) | static_cast<std::uint32_t>(value & 0xFF);
    }
    // Text after the fourth number is ignored, as a scanned format would.
    if (outOfRange)
        return -3;
    address = result;
    return 0;
}

void CWiFiSettingsDlg::OnSave() {
    // Checks the name, then the address (Client with Manual), then the password. A failure shows a
    // message and leaves the dialog open, and fields assigned before that failure stay changed in
    // m_settings.
    UpdateData(true);
    const QString ssid = GetDlgItemText(IDC_SSID);
    if (ssid.isEmpty())
        return ShowError(u"Error: Network name is empty");
    if (!IsStorableWifiText(ssid))
        return ShowError(kLatin1Only);

    std::array<unsigned char, 64>* passwordTarget = nullptr;
    if (!IsClientMode()) {
        SetWifiText(m_settings.standaloneSsid, ssid);
        m_settings.standaloneSecurity = SecurityFromRadios();
        passwordTarget = &m_settings.standalonePassword;
    } else {
        SetWifiText(m_settings.clientSsid, ssid);
        // Uses the record's IP mode, which OnIpMode keeps equal to the radio.
        if (m_settings.clientIpMode == 1) {
            std::uint32_t address = 0;
            if (ParseIpAddress(address) != 0)
                return ShowError(u"Invalid IP address");
            m_settings.clientIpAddress = address;
        } else {
            // Automatic stores address 0.
            m_settings.clientIpAddress = 0;
        }
        m_settings.clientSecurity = SecurityFromRadios();
        m_settings.clientIpMode = m_nIpMode;
        passwordTarget = &m_settings.clientPassword;
    }

    // With Open security the stored password is left as it was.
    if (m_nSecurity != 0) {
        const QString password = GetDlgItemText(IDC_PASSWORD);
        if (password.isEmpty())
            return ShowError(u"Error: password is empty");
        if (!IsStorableWifiText(password))
            return ShowError(kLatin1Only);
        SetWifiText(*passwordTarget, password);
    }

    // When the write fails the dialog stays open, with the edits still in m_settings.
    if (!WriteWifiSettings(m_settings))
        return ShowError(u"Error saving settings");
    CDialog::OnOK();
}
