/*
 * Holds an English and a Japanese text table keyed by message id, and picks one from the user's UI
 * language once, during static initialisation, into g_catalog. MessageText scans the chosen table
 * for an id, and MessageLanguage returns the LANGID that picked it; a test can replace the choice.
 * Both tables carry the same ids and end at a row with id 0. Id 48 is absent from both, so it
 * resolves to the empty string.
 */
#include "core/MessageCatalog.h"

#include "platform/UiLanguage.h"

namespace {

// clang-format off
const MessageEntry kEnglish[] = {
    {1, u"%s software update ( v %s )"},
    {2, u"Exit"},
    {3, u"Start update"},
    {4, u"Status"},
    {5, u"Serial number"},
    {6, u"Password"},
    {7, u"Receive update news"},
    {8, u"Change user info"},
    {9, u"Download user manual"},
    {10, u"WiFi settings"},
    {11, u"User registration"},
    {12, u"OK"},
    {13, u"Cancel"},
    {14, u"Name"},
    {15, u"Company"},
    {16, u"P.C."},
    {17, u"Address"},
    {18, u"Phone"},
    {19, u"Fax"},
    {20, u"Email"},
    {21, u"Distributor"},
    {22, u"Operation mode"},
    {23, u"Client"},
    {24, u"Standalone"},
    {25, u"Security"},
    {26, u"Open"},
    {27, u"WPA"},
    {28, u"WPA2"},
    {29, u"SSID"},
    {30, u"IP Address"},
    {31, u"Automatic (DHCP)"},
    {32, u"Manual"},
    {33, u"Reset to defaults"},
    {34, u"Show password"},
    {35, u"MAC Address"},
    {36, u"Save"},
    {37, u"Cancel"},
    {38, u"This program must be copied to your SD Card"},
    {39, u"Need User ID and Password"},
    {40, u"Connecting to server.. \r\n"},
    {41, u"Cannot connect to server"},
    {42, u"Invalid Response from server"},
    {43, u"A confirmation email was sent to your address, but you have not confirmed yet. Do you want to try registration again?"},
    {44, u"User registration cannot be completed, please check your internet connection and try again"},
    {45, u"Could not complete user registration"},
    {46, u"Please check your email for confirmation message and try again"},
    {47, u"User registration is required before software update"},
    {49, u"Incorrect serial number or password"},
    {50, u"Your software is up to date. No update is required at this time"},
    {51, u"Response from server is incomplete. Please check your internet settings"},
    {52, u"Downloading client udate... \r\n"},
    {53, u"Error downloading data"},
    {54, u"Memory Error"},
    {55, u"Download cannot be completed (1)"},
    {56, u"Download cannot be completed (2)"},
    {57, u"Download cannot be completed (3)"},
    {58, u"Cannot create file (%d)"},
    {59, u" - %d bytes:"},
    {60, u" OK\r\n\r\n"},
    {61, u"Update failed"},
    {62, u"No update needed"},
    {63, u"Update complete"},
    {64, u"Downloading file: "},
    {65, u"Uploading log files..."},
    {66, u"Downloading user manual..."},
    {67, u"File cannot be saved"},
    {68, u"Please fill all the fields"},
    {69, u"An application update is needed. Please click on \"Update\" button first"},
    {70, u"Files"},
    {71, u"Privacy policy"},
    {72, u"Accept"},
    {73, u"Deny"},
    {0, u""},
};

// It has the same ids as kEnglish. Some rows repeat the English text, so those messages appear in
// English under this table too.
const MessageEntry kJapanese[] = {
    {1, u"%s  ｱｯﾌﾟﾃﾞｰﾄ ( v %s )"},
    {2, u"終了"},
    {3, u"アップデートチェック"},
    {4, u"診断ソフトダウンロード:"},
    {5, u"本体シリアルNO"},
    {6, u"パスワード"},
    {7, u"アップデート案内"},
    {8, u"登録内容変更"},
    {9, u"取扱説明書"},
    {10, u"WiFiの設定"},
    {11, u"ユーザー登録"},
    {12, u"送信"},
    {13, u"中止"},
    {14, u"お名前"},
    {15, u"会社名"},
    {16, u"  〒"},
    {17, u"住所"},
    {18, u"電話"},
    {19, u"ファックス"},
    {20, u"メールアドレス"},
    {21, u"購入店名"},
    {22, u"モード"},
    {23, u"クライアント"},
    {24, u"スタンドアロン"},
    {25, u"セキュリティ"},
    {26, u"なし"},
    {27, u"WPA"},
    {28, u"WPA2"},
    {29, u"SSID"},
    {30, u"IP アドレス"},
    {31, u"自動"},
    {32, u"手動"},
    {33, u"設定リセット"},
    {34, u"パスワードを表示"},
    {35, u"MAC アドレス"},
    {36, u"保存"},
    {37, u"キャンセル"},
    {38, u"This program must be copied to your SD Card"},
    {39, u"IDとパスワードを確認してください。"},
    {40, u"サーバーに接続しています... \r\n"},
    {41, u"サーバーからの応答がありません。"},
    {42, u"再試行してください。"},
    {43, u"認証確認がとれていません。もう一度登録しますか？"},
    {44, u"送信できませんでした！メールアドレスを確認して下さい。"},
    {45, u"登録できませんでした"},
    {46, u"メールを確認して認証を行ってください。"},
    {47, u"アップデートするためには認証作業が必要です。"},
    {49, u"本体とカードが一致しません。"},
    {50, u"現在のソフトは最新です。"},
    {51, u"インターネット接続を確認してください。"},
    {52, u"Downloading client udate... \r\n"},
    {53, u"Error downloading data"},
    {54, u"Memory Error"},
    {55, u"ダウンロード失敗 (1)"},
    {56, u"ダウンロード失敗 (2)"},
    {57, u"ダウンロード失敗 (3)"},
    {58, u"SDカードに書込みできません。 (%d)"},
    {59, u" - %d bytes:"},
    {60, u" OK\r\n\r\n"},
    {61, u"Update failed"},
    {62, u"No update needed"},
    {63, u"アップデート完了"},
    {64, u"ダウンロードソフト: "},
    {65, u"Uploading log files..."},
    {66, u"取扱説明書ダウンロード..."},
    {67, u"File cannot be saved"},
    {68, u"未入力欄があります。"},
    {69, u"新しいアプリケーションに変わっています\n\"アップデートチェック\"を行ってから\n\"登録内容変更\"へお進みください"},
    {70, u"ファイル"},
    {71, u"ユーザー登録につきまして"},
    {72, u"同意する"},
    {73, u"同意しない"},
    {0, u""},
};
// clang-format on

struct CatalogChoice {
    // The language is kept apart from the table, because every language other than Japanese maps
    // to the English table, yet MessageLanguage still reports the actual LANGID.
    LANGID language;
    // Points at the first row of the chosen table; MessageText walks it up to the id-0 row.
    const MessageEntry* table;
};

// Returns the language paired with its table, so both are assigned to g_catalog together.
CatalogChoice Choose(LANGID language) {
    // The whole LANGID counts: only Japanese as spoken in Japan selects the Japanese table.
    return {language, language == platform::kLangJapanese ? kJapanese : kEnglish};
}

// Chosen during static initialisation, before the application object runs; never changed afterwards.
CatalogChoice g_catalog = Choose(platform::GetUserDefaultUILanguage());

} // namespace

const char16_t* MessageText(int id) {
    // The sentinel stops the loop before its id is compared, so asking for id 0 also yields the
    // empty string.
    for (const MessageEntry* entry = g_catalog.table; entry->id != 0; ++entry) {
        if (entry->id == id)
            return entry->text;
    }
    // This is a string literal, so the pointer stays valid for the program's lifetime, like each
    // table text.
    return u"";
}

// Returns the LANGID passed to Choose, not the table's language: a user with any other language
// gets the English table but their own LANGID here.
LANGID MessageLanguage() {
    return g_catalog.language;
}

// Replaces the choice for every later lookup. Texts returned before still point into the static
// tables and stay valid.
void OverrideMessageLanguageForTests(LANGID language) {
    g_catalog = Choose(language);
}
