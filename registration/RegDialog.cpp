/*
 * Runs the user registration form. The constructor maps OK to OnSend, DoDataExchange binds nine
 * edit controls to the string members with length limits, and OnInitDialog sets the title and
 * labels from the message catalog. OnSend refuses to close while a required field is empty.
 * Otherwise, when the caller set both m_pRequest and m_pResult, it posts the fields on the
 * caller's request object through SendRegistration, and the dialog then closes with OK.
 */
#include "registration/RegDialog.h"

#include "core/MessageCatalog.h"
#include "net/HttpRequest.h"
#include "net/ServerAddresses.h"
#include "platform/UiLanguage.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "res/DialogTemplates.h"

#include <cstring>

namespace {

// Each pair maps a control id to a message id. The ids 1033–1039 are the form's labels, and -1 is
// its static "P.C." label.
constexpr ControlTextPair kControlTexts[] = {
    {IDOK, 12}, {IDCANCEL, 13}, {1033, 14}, {1034, 15}, {1035, 17}, {1036, 18},
    {1037, 19}, {1038, 20},     {1039, 21}, {-1, 16},   {0, 0},
};

} // namespace

CRegDialog::CRegDialog() : CDialog(res::DialogTemplate(res::IDD_REGISTRATION)) {
    MapCommand(IDOK, [this] { OnSend(); });
}

void CRegDialog::DoDataExchange(platform::CDataExchange& dx) {
    struct Entry {
        int id;
        QString& value;
        int limit;
    };
    // Limits are in characters: 32 for names and address lines, 20 for phone and fax, 255 for
    // e-mail and 7 for the postal code.
    for (const Entry& entry :
         {Entry{1004, m_strName, 32}, Entry{1005, m_strCompany, 32}, Entry{1006, m_strAddress1, 32},
          Entry{1007, m_strAddress2, 32}, Entry{1008, m_strPhone, 20}, Entry{1009, m_strFax, 20},
          Entry{1010, m_strEmail, 255}, Entry{1011, m_strZip, 7}, Entry{1013, m_strDistributor, 32}}) {
        platform::DDX_Text(dx, entry.id, entry.value);
        platform::DDV_MaxChars(dx, entry.id, entry.limit);
    }
}

bool CRegDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(MessageString(11));
    ApplyControlTexts(*this, kControlTexts);
    return true;
}

void CRegDialog::OnSend() {
    UpdateData(true);
    // Only the empty string counts as empty; the postal code may be empty.
    for (const QString* value : {&m_strName, &m_strCompany, &m_strAddress1, &m_strAddress2, &m_strPhone, &m_strFax,
                                 &m_strEmail, &m_strDistributor}) {
        // Checks eight fields. m_strZip is left out, so a form with only the postal code empty is
        // still sent.
        if (value->isEmpty()) {
            platform::AfxMessageBox(MessageString(68), MB_OK);
            return;
        }
    }
    if (m_pRequest != nullptr && m_pResult != nullptr)
        SendRegistration();
    CDialog::OnOK();
}

void CRegDialog::SendRegistration() {
    CHttpRequest& request = *m_pRequest;
    request.SetUrl(server::ScriptUrl(server::kRegisterScript));
    UpdateData(true);
    request.ClearFields(); // the login fields of the preceding exchange are still there
    const std::pair<const char16_t*, const QString&> fields[] = {
        {u"name", m_strName},   {u"company", m_strCompany},   {u"distributor", m_strDistributor},
        {u"zip", m_strZip},     {u"address1", m_strAddress1}, {u"address2", m_strAddress2},
        {u"phone", m_strPhone}, {u"fax", m_strFax},           {u"email", m_strEmail},
    };
    for (const auto& [name, value] : fields) {
        // Every value travels as its UTF-8 bytes with the terminating zero byte, in hex.
        const QByteArray utf8 = value.toUtf8();
        // Example: "Ann" is 3 UTF-8 bytes, so the length passed is 4. A field left empty still
        // sends its single zero byte.
        request.AddHexField(QString::fromUtf16(name), reinterpret_cast<const unsigned char*>(utf8.constData()),
                            static_cast<int>(utf8.size()) + 1);
    }
    // No lang field is added for Japanese, so only the English form carries "lang=en".
    if (MessageLanguage() != platform::kLangJapanese)
        request.AddField(QStringLiteral("lang=en"));

    int result = kAccepted;
    // The first failing test sets the code. A failed exchange gives -1, an answer that is not
    // exactly 5 bytes gives -2, and 5 bytes other than " Done" (leading space) give -3.
    if (request.Perform() != 0)
        result = kExchangeFailed;
    else if (request.m_nResponseSize != 5)
        result = kWrongLength;
    else if (std::memcmp(request.m_pResponse, " Done", 5) != 0)
        result = kRefused;
    *m_pResult = result;
}
