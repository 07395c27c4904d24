/*
 * Runs the Change user info flow. It checks that serial and password are filled, has the user
 * accept the privacy policy, then logs in to the update script with one HTTP request and branches
 * on the answer's first byte. A login answer opens the registration form on that same request
 * object. The form reports back through a local result code, which picks the closing message.
 */
#include "registration/ChangeUserInfo.h"

#include "core/MessageCatalog.h"
#include "net/HttpRequest.h"
#include "net/ProxyDiscovery.h"
#include "net/ServerAddresses.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "registration/AgreeDialog.h"
#include "registration/RegDialog.h"
#include "update/LoginForm.h"

namespace {

const QByteArray kClientUpdatePrefix = QByteArrayLiteral("Client Update: http://");

void Box(int textId, unsigned type) {
    platform::AfxMessageBox(MessageString(textId), type);
}

} // namespace

void OnChangeUserInfo(platform::CDialog& window, const QString& serial, const QString& password, const bool& notify,
                      QString& status) {
    CHttpRequest request;
    window.UpdateData(true);
    if (serial.isEmpty() || password.isEmpty()) {
        Box(39, MB_OK);
        return;
    }
    window.UpdateData(true);
    {
        CAgreeDialog agreement;
        if (agreement.DoModal() != IDOK) {
            Box(45, MB_ICONWARNING);
            return;
        }
    }
    status = MessageString(40);
    window.UpdateData(false);

    QString proxy;
    if (DiscoverProxy(proxy))
        request.SetProxy(proxy);
    request.AddField(LoginFormText(serial, password, notify, false)); // no batch form here
    request.SetUrl(server::ScriptUrl(server::kUpdateScript));
    if (request.Perform() != 0) {
        Box(41, MB_OK);
        return;
    }
    // An answer of 0 or 1 byte gets the same message 42 as an unknown first byte.
    if (request.m_nResponseSize < 2) {
        Box(42, MB_OK);
        return;
    }
    const QByteArray answer(request.m_pResponse, request.m_nResponseSize);
    // 'C' and 'I' end with a message. 'P' goes on only if the user answers Yes to message 43. 'L'
    // and 'U' go straight to the form. Any other byte ends with a warning.
    switch (answer[0]) {
    case 'C':
        // No download here: the user is sent to the update button.
        Box(answer.startsWith(kClientUpdatePrefix) ? 69 : 42, MB_OK);
        return;
    case 'I':
        Box(49, MB_OK);
        return;
    case 'P':
        if (platform::AfxMessageBox(MessageString(43), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        break;
    case 'L':
    case 'U':
        break;
    default:
        Box(42, MB_ICONWARNING);
        return;
    }

    // The form posts on this request object, after the login and with its cookies.
    int result = 0;
    CRegDialog form;
    form.m_pRequest = &request;
    form.m_pResult = &result;
    // Cancel gives message 47. OK with a nonzero code from SendRegistration gives 44. A zero code
    // (kAccepted) gives 46.
    if (form.DoModal() != IDOK)
        Box(47, MB_ICONERROR);
    else if (result != 0)
        Box(44, MB_ICONWARNING);
    else
        Box(46, MB_ICONINFORMATION);
}
