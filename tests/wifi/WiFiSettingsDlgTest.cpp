/*
 * Drives CWiFiSettingsDlg through its control ids the way a user would, then checks three things:
 * what the dialog shows, which message boxes it raises, and what it writes to
 * wifi/wifisettings.dat. Each test opens a dialog with serial ABC123 through Open, edits boxes
 * with Type and presses buttons with ClickButton. It then reads back either the controls or the
 * saved record through Saved. Store writes a prepared record first when a test needs existing
 * settings. MessageBoxRecorder collects every box, so Messages can compare their texts in order.
 */
#include "wifi/WiFiSettingsDlg.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Control ids of the network name, password and address boxes, the three text fields the tests
// type into.
constexpr int kSsid = 1015, kPassword = 1003, kIp = 1019;

class WiFiSettingsDlgTest : public testing::Test {
protected:
    // Saving writes into an existing wifi folder and never creates one, so each test starts with
    // it; a test that needs a failing write removes it itself.
    void SetUp() override { std::filesystem::create_directory("wifi"); }

    // The serial is set before Create because the default network name is built from it there,
    // giving BRELL-X-ABC123.
    std::unique_ptr<CWiFiSettingsDlg> Open() {
        auto dialog = std::make_unique<CWiFiSettingsDlg>();
        dialog->m_szSerial = QStringLiteral("ABC123");
        dialog->Create();
        return dialog;
    }
    // Sets the box text directly, so nothing is switched or saved until a later ClickButton.
    static void Type(CWiFiSettingsDlg& dialog, int id, const QString& text) {
        static_cast<QLineEdit*>(dialog.GetDlgItem(id))->setText(text);
    }
    // ASSERT_TRUE inside a helper only returns from the helper, so a failed write is reported but
    // the calling test carries on.
    void Store(const WifiSettingsRecord& record) { ASSERT_TRUE(WriteWifiSettings(record)); }
    // ReadWifiSettings returns 0 for a complete file whose checksum matches; any other code fails
    // the expectation and a default-constructed record comes back.
    WifiSettingsRecord Saved() {
        WifiSettingsRecord record;
        EXPECT_EQ(ReadWifiSettings(std::fopen("wifi/wifisettings.dat", "rb"), record), 0);
        return record;
    }
    // Texts of every recorded message box, in the order they were raised.
    std::vector<QString> Messages() const {
        std::vector<QString> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    TempCard card;
    MessageBoxRecorder boxes;
};

// With mac.txt present and no settings file, the dialog starts in Standalone with the first
// security choice, the serial-based name and the MAC line without its newline, while the password,
// 1021, address, 1017 and 1018 controls stay disabled.
TEST_F(WiFiSettingsDlgTest, FreshDialogShowsTheDefaults) {
    card.Write("wifi/mac.txt", "00:11:22:33:44:55\n");
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), u"WiFi settings");
    EXPECT_EQ(dialog->GetDlgItemText(1010), u"Standalone");
    EXPECT_EQ(dialog->CheckedRadioIndex(1010), 0);
    EXPECT_EQ(dialog->CheckedRadioIndex(1012), 0);
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"BRELL-X-ABC123");
    EXPECT_EQ(dialog->GetDlgItemText(1023), u"00:11:22:33:44:55");
    for (int id : {kPassword, 1021, kIp, 1017, 1018})
        EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled()) << id;
}

// Each mode keeps its own name, password and security. Leaving a mode stores what was typed into
// that mode's half of the record and loads the other half, so Van/vanpass/WPA2 and
// Office/officepass/WPA come back in turn.
TEST_F(WiFiSettingsDlgTest, ModeSwitchCarriesTypedValuesBothWays) {
    auto dialog = Open();
    dialog->ClickButton(1014); // WPA2
    Type(*dialog, kSsid, QStringLiteral("Van"));
    Type(*dialog, kPassword, QStringLiteral("vanpass"));
    dialog->ClickButton(1011); // Client
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"");
    EXPECT_EQ(dialog->CheckedRadioIndex(1012), 0) << "the Client values of the record";
    dialog->ClickButton(1013); // WPA
    Type(*dialog, kSsid, QStringLiteral("Office"));
    Type(*dialog, kPassword, QStringLiteral("officepass"));
    dialog->ClickButton(1010); // back to Standalone
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"Van");
    EXPECT_EQ(dialog->GetDlgItemText(kPassword), u"vanpass");
    EXPECT_EQ(dialog->CheckedRadioIndex(1012), 2);
    dialog->ClickButton(1011);
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"Office");
    EXPECT_EQ(dialog->GetDlgItemText(kPassword), u"officepass");
}

// With the first security choice, neither a mode switch nor OK (id 1) takes the typed password
// into the record, so the stored "kept" reappears and is what gets saved.
TEST_F(WiFiSettingsDlgTest, OpenSecurityNeverStoresThePassword) {
    WifiSettingsRecord record;
    SetWifiText(record.standaloneSsid, QStringLiteral("Van"));
    SetWifiText(record.standalonePassword, QStringLiteral("kept"));
    Store(record);
    auto dialog = Open();
    Type(*dialog, kPassword, QStringLiteral("typed"));
    dialog->ClickButton(1011);
    dialog->ClickButton(1010);
    EXPECT_EQ(dialog->GetDlgItemText(kPassword), u"kept");
    Type(*dialog, kPassword, QStringLiteral("typed"));
    dialog->ClickButton(1);
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_EQ(WifiText(Saved().standalonePassword), u"kept");
}

// Clicking the mode that is already checked does not store the boxes; it reloads them from the
// record, discarding the typed name.
TEST_F(WiFiSettingsDlgTest, ClickOnTheCheckedModeReloadsTheRecord) {
    auto dialog = Open();
    Type(*dialog, kSsid, QStringLiteral("typed"));
    dialog->ClickButton(1010);
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"BRELL-X-ABC123");
}

// Client enables 1017 but leaves the address box off until 1018 is clicked; the record's zero
// address then shows as 0.0.0.0.
TEST_F(WiFiSettingsDlgTest, ClientThenManualShowsTheEmptyAddress) {
    auto dialog = Open();
    dialog->ClickButton(1011);
    EXPECT_TRUE(dialog->GetDlgItem(1017)->isEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(kIp)->isEnabled());
    dialog->ClickButton(1018);
    EXPECT_TRUE(dialog->GetDlgItem(kIp)->isEnabled());
    EXPECT_EQ(dialog->GetDlgItemText(kIp), u"0.0.0.0");
}

// A stored security of 3 is shown on the third radio (index 2) with the password enabled, and
// saving writes it back as 2.
TEST_F(WiFiSettingsDlgTest, SecurityThreeShowsAsWpa2AndSavesAsTwo) {
    WifiSettingsRecord record;
    SetWifiText(record.standaloneSsid, QStringLiteral("Van"));
    SetWifiText(record.standalonePassword, QStringLiteral("pw"));
    record.standaloneSecurity = 3;
    record.reserved = {1, 2, 3, 4};
    Store(record);
    auto dialog = Open();
    EXPECT_EQ(dialog->CheckedRadioIndex(1012), 2);
    EXPECT_TRUE(dialog->GetDlgItem(kPassword)->isEnabled());
    dialog->ClickButton(1);
    ASSERT_TRUE(dialog->IsEnded());
    EXPECT_EQ(Saved().standaloneSecurity, 2);
    EXPECT_EQ(Saved().reserved, (std::array<unsigned char, 4>{1, 2, 3, 4})) << "reserved bytes are carried over";
}

// Checks run in a fixed order, and each failure stops the save with one MB_OK box. The empty name
// comes first, even though the address is also bad. Then come the three-part address and the 300
// address, then the empty password, and last the write itself once the wifi folder is gone. Only
// the OK after the folder is recreated ends the dialog.
TEST_F(WiFiSettingsDlgTest, SaveChecksNameThenAddressThenPasswordThenFile) {
    auto dialog = Open();
    dialog->ClickButton(1011);
    dialog->ClickButton(1018);
    dialog->ClickButton(1014);
    Type(*dialog, kIp, QStringLiteral("192.168.1"));
    dialog->ClickButton(1);
    Type(*dialog, kSsid, QStringLiteral("Office"));
    dialog->ClickButton(1);
    EXPECT_EQ(WifiText(dialog->m_settings.clientSsid), u"Office") << "stored before the stop";
    Type(*dialog, kIp, QStringLiteral("300.1.1.1"));
    dialog->ClickButton(1);
    Type(*dialog, kIp, QStringLiteral("192.168.1.20"));
    dialog->ClickButton(1);
    Type(*dialog, kPassword, QStringLiteral("secret"));
    std::filesystem::remove_all("wifi");
    dialog->ClickButton(1);
    EXPECT_EQ(Messages(), (std::vector<QString>{
                              QStringLiteral("Error: Network name is empty"), QStringLiteral("Invalid IP address"),
                              QStringLiteral("Invalid IP address"), QStringLiteral("Error: password is empty"),
                              QStringLiteral("Error saving settings")}));
    EXPECT_FALSE(dialog->IsEnded());
    EXPECT_FALSE(card.Exists("wifi"));
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.type, MB_OK);

    std::filesystem::create_directory("wifi");
    dialog->ClickButton(1);
    ASSERT_TRUE(dialog->IsEnded());
    EXPECT_EQ(card.Read("wifi/wifisettings.dat").mid(272, 4), QByteArray("\x14\x01\xA8\xC0", 4));
    EXPECT_EQ(Saved().clientIpMode, 1);
    EXPECT_EQ(Saved().clientSecurity, 2);
    EXPECT_EQ(Saved().networkMode, 1);
}

// ParseIpAddress returns 0 on success, -1 for an empty box, -2 with fewer than four parts and -3
// when a part lies outside 0..255. Text after the fourth number, spaces and a plus sign are
// accepted, and address stays 0 whenever parsing fails.
TEST_F(WiFiSettingsDlgTest, AddressForms) {
    struct Case {
        const char* text;
        std::uint32_t address;
        int result;
    };
    auto dialog = Open();
    dialog->ClickButton(1011);
    dialog->ClickButton(1018);
    for (const Case& c :
         {Case{"10.0.0.1abc", 0x0A000001u, 0}, Case{" 10. +0.0.1", 0x0A000001u, 0}, Case{"192.168.1", 0, -2},
          Case{"", 0, -1}, Case{"256.0.0.1", 0, -3}, Case{"1.2.3.-4", 0, -3}}) {
        Type(*dialog, kIp, QString::fromLatin1(c.text));
        std::uint32_t address = 0;
        EXPECT_EQ(dialog->ParseIpAddress(address), c.result) << c.text;
        EXPECT_EQ(address, c.address) << c.text;
    }
}

TEST_F(WiFiSettingsDlgTest, AutomaticAddressingSavesZero) {
    WifiSettingsRecord record;
    record.networkMode = 1;
    record.clientIpAddress = 0x0A000001u;
    SetWifiText(record.clientSsid, QStringLiteral("Office"));
    Store(record);
    auto dialog = Open();
    dialog->ClickButton(1);
    ASSERT_TRUE(dialog->IsEnded());
    EXPECT_EQ(Saved().clientIpAddress, 0u);
}

// A name that cannot be written one byte per character is refused with a single box, before any
// file is written.
TEST_F(WiFiSettingsDlgTest, TextsOutsideLatin1AreRefusedOnSave) {
    auto dialog = Open();
    Type(*dialog, kSsid, QString::fromUtf16(u"事務所"));
    dialog->ClickButton(1);
    EXPECT_EQ(Messages(),
              std::vector<QString>{QStringLiteral("Error: Network name and password can only use Latin-1 characters")});
    EXPECT_FALSE(card.Exists("wifi/wifisettings.dat"));
}

// An unknown mode 7 is shown with the second mode radio checked and the client values, and OK
// writes 7 back unchanged.
TEST_F(WiFiSettingsDlgTest, UnknownModeIsShownAsClientAndKeptOnSave) {
    WifiSettingsRecord record;
    record.networkMode = 7;
    SetWifiText(record.clientSsid, QStringLiteral("Office"));
    Store(record);
    auto dialog = Open();
    EXPECT_EQ(dialog->CheckedRadioIndex(1010), 1);
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"Office");
    dialog->ClickButton(1);
    ASSERT_TRUE(dialog->IsEnded());
    EXPECT_EQ(Saved().networkMode, 7);

    // A click on Client is the user's choice: mode 1.
    auto again = Open();
    again->ClickButton(1011);
    again->ClickButton(1);
    ASSERT_TRUE(again->IsEnded());
    EXPECT_EQ(Saved().networkMode, 1);
}

TEST_F(WiFiSettingsDlgTest, TextsOutsideLatin1AreRefusedAtAModeSwitchToo) {
    // Both directions are tried: Standalone to Client, and Client back to Standalone after a first
    // switch.
    for (int target : {1011, 1010}) {
        auto dialog = Open();
        if (target == 1010)
            dialog->ClickButton(1011); // from Client back to Standalone
        Type(*dialog, kSsid, QString::fromUtf16(u"事務所"));
        // A refused switch raises the same message as a refused save.
        dialog->ClickButton(target);
        EXPECT_EQ(Messages().back(),
                  QStringLiteral("Error: Network name and password can only use Latin-1 characters"));
        EXPECT_EQ(dialog->GetDlgItemText(kSsid), QString::fromUtf16(u"事務所")) << "kept in the box";
        EXPECT_EQ(dialog->CheckedRadioIndex(1010), target == 1011 ? 0 : 1) << "the mode stays";
    }
}

// WPA (1013) is chosen first because the first security choice leaves 1021 disabled; each click on
// 1021 then toggles the echo mode.
TEST_F(WiFiSettingsDlgTest, ShowPasswordUnmasksAndMasksAgain) {
    auto dialog = Open();
    dialog->ClickButton(1013);
    auto* password = static_cast<QLineEdit*>(dialog->GetDlgItem(kPassword));
    dialog->ClickButton(1021);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    dialog->ClickButton(1021);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

// 1007 puts the serial-based defaults into the dialog without touching the file, and Cancel (2)
// ends with IDCANCEL, still without writing.
TEST_F(WiFiSettingsDlgTest, ResetRestoresTheDefaultsWithoutWriting) {
    WifiSettingsRecord record;
    record.networkMode = 1;
    Store(record);
    const QByteArray before = card.Read("wifi/wifisettings.dat");
    auto dialog = Open();
    dialog->ClickButton(1007);
    EXPECT_EQ(dialog->CheckedRadioIndex(1010), 0);
    EXPECT_EQ(dialog->GetDlgItemText(kSsid), u"BRELL-X-ABC123");
    EXPECT_EQ(card.Read("wifi/wifisettings.dat"), before);
    dialog->ClickButton(2);
    EXPECT_EQ(dialog->EndResult(), IDCANCEL);
    EXPECT_EQ(card.Read("wifi/wifisettings.dat"), before);
}

} // namespace
