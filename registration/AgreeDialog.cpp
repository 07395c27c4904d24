/*
 * Shows the privacy-policy agreement. On init it picks the Japanese or English RTF chunk list by
 * the user's UI language, sets the title and button texts from the message catalog, and streams
 * the chunks into the rich edit control through PolicyStreamCallback. The callback and
 * OnInitDialog share one static chunk index, which OnInitDialog resets before streaming so that
 * each showing starts at the first chunk.
 */
#include "registration/AgreeDialog.h"

#include "core/MessageCatalog.h"
#include "platform/UiLanguage.h"
#include "platform/ui/RichEdit.h"
#include "res/DialogTemplates.h"
#include "res/PolicyDocuments.h"

#include <QTextEdit>

#include <cstring>

namespace {

constexpr int IDC_POLICY = 1029;

} // namespace

CAgreeDialog::CAgreeDialog() : CDialog(res::DialogTemplate(res::IDD_AGREEMENT)) {
}

int& CAgreeDialog::ChunkIndex() {
    static int index = 0;
    return index;
}

unsigned long CAgreeDialog::PolicyStreamCallback(void* cookie, unsigned char* buffer, long size, long* delivered) {
    const auto* chunks = static_cast<const char* const*>(cookie);
    long count = 0;
    // Example: with size 100 and chunks of 40, 50 and 30 bytes, one call delivers 90 bytes and
    // leaves the index on the third chunk for the next call. Once the index reaches the null
    // entry, a call delivers 0 bytes.
    for (int& index = ChunkIndex(); chunks[index] != nullptr; ++index) {
        const long length = static_cast<long>(std::strlen(chunks[index]));
        if (length > size - count)
            break; // chunks are never split
        std::memcpy(buffer + count, chunks[index], static_cast<size_t>(length));
        count += length;
    }
    *delivered = count;
    return 0;
}

bool CAgreeDialog::OnInitDialog() {
    // No data exchange here: the base initialisation is not run.
    ChunkIndex() = 0;
    const bool japanese = platform::GetUserDefaultUILanguage() == platform::kLangJapanese;
    const char* const* document = japanese ? kPolicyJapanese : kPolicyEnglish;
    SetWindowText(MessageString(71));
    platform::StreamInRtf(*static_cast<QTextEdit*>(GetDlgItem(IDC_POLICY)), &CAgreeDialog::PolicyStreamCallback,
                          const_cast<char**>(document));
    SetDlgItemText(IDOK, MessageString(72));
    SetDlgItemText(IDCANCEL, MessageString(73));
    return true;
}
