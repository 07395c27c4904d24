/*
 * Answers --help and --version by looking for an exact match anywhere in the argument list. It
 * prints either the help in the catalog's language or the version line. Help wins when both are
 * given, and any other argument is left for the window.
 */
#include "app/InformationSwitches.h"

#include "core/ClientVersion.h"
#include "core/MessageCatalog.h"
#include "platform/UiLanguage.h"

#include <algorithm>

namespace {

const char kHelpEnglish[] =
    "Usage: quelmar [b] [e]\n"
    "Keeps the software on the Quelmar device's SD card up to date. Start it from the card's root folder.\n"
    "\n"
    "  b, /b, -b    update without a click and close the window afterwards; the exit status is 0 when\n"
    "               the card is up to date, 1 otherwise\n"
    "  e, /e, -e    what the tool passes to its successor after replacing itself\n"
    "  --help       show this text\n"
    "  --version    show the tool's version\n"
    "\n"
    "Settings (environment): QUELMAR_SERVER_URL the update server's address, QUELMAR_TRUSTED_KEYS the\n"
    "publisher keys trusted to sign a new tool, QUELMAR_CA_FILE an extra certificate authority for https.\n";

const char kHelpJapanese[] =
    "使い方: quelmar [b] [e]\n"
    "Quelmar 本体の SD カードのソフトウェアを最新に保ちます。カードのルートフォルダーから起動してください。\n"
    "\n"
    "  b, /b, -b    クリックなしでアップデートし、終了後にウィンドウを閉じます。カードが最新なら終了\n"
    "               コード 0、それ以外は 1 です\n"
    "  e, /e, -e    ツールが自身を置き換えた後、後継に渡す指定です\n"
    "  --help       この説明を表示します\n"
    "  --version    ツールのバージョンを表示します\n"
    "\n"
    "設定 (環境変数): QUELMAR_SERVER_URL アップデートサーバーのアドレス、QUELMAR_TRUSTED_KEYS 新しい\n"
    "ツールの署名として信頼する発行者の鍵、QUELMAR_CA_FILE https 用に追加で信頼する認証局。\n";

// Compares whole arguments exactly and case-sensitively, so "--HELP" or "--help=x" does not match.
bool Has(const std::vector<std::string>& arguments, const char* name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

} // namespace

bool AnswerInformationSwitches(const std::vector<std::string>& arguments, std::FILE* out) {
    // "-h" answers like "--help", though the help text lists only the long form.
    if (Has(arguments, "--help") || Has(arguments, "-h")) {
        // Any language other than Japanese gets the English text.
        std::fputs(MessageLanguage() == platform::kLangJapanese ? kHelpJapanese : kHelpEnglish, out);
        return true;
    }
    if (Has(arguments, "--version")) {
        // The version text is passed as UTF-8 bytes.
        std::fprintf(out, "quelmar %s\n", ClientVersionText().toUtf8().constData());
        return true;
    }
    // Nothing was printed, so the caller goes on to start the tool.
    return false;
}
