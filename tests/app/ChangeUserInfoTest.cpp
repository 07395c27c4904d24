/*
 * Tests the flow behind button 1007 of the update window against a fake update server. SetUp
 * points QUELMAR_SERVER_URL at that server, creates the window and fills the serial and password
 * fields. Each test then scripts the answers to update.php and register.php and clicks 1007. It
 * checks the requests that reached the server, the message boxes the recorder caught and how often
 * the agreement and registration dialogs appeared. ModalDriver answers those dialogs, since
 * ClickButton only returns once the flow has ended.
 */
#include "app/QuelmarUpDlg.h"
#include "core/MessageCatalog.h"
#include "registration/AgreeDialog.h"
#include "registration/RegDialog.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Response = FakeUpdateServer::Response;

// Answers the modal dialogs of the flow as a user would, from the window thread's own loop.
class ModalDriver {
public:
    // The button each dialog is clicked with. Tests set IDCANCEL to refuse the agreement or the
    // form.
    int agreement = IDOK;
    int registration = IDOK;
    int agreementsShown = 0;
    int formsShown = 0;

    // The timer polls every 5 ms and must keep firing while a modal dialog runs its own event
    // loop. Otherwise the dialog would never be answered and ClickButton would never return.
    ModalDriver() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Act(); });
        m_timer.start(5);
    }

private:
    void Act() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* agree = dynamic_cast<CAgreeDialog*>(modal)) {
            ++agreementsShown;
            agree->ClickButton(agreement);
        } else if (auto* form = dynamic_cast<CRegDialog*>(modal)) {
            ++formsShown;
            // Every listed edit gets "x" before the form's button is clicked.
            for (int id : {1004, 1005, 1013, 1006, 1007, 1008, 1009, 1010})
                static_cast<QLineEdit*>(form->GetDlgItem(id))->setText(QStringLiteral("x"));
            form->ClickButton(registration);
        }
    }
    QTimer m_timer;
};

class ChangeUserInfoTest : public testing::Test {
protected:
    void SetUp() override {
        // The third argument 1 overwrites any value already in the environment. The window is
        // created only after this is set.
        setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1);
        window.Create();
        static_cast<QLineEdit*>(window.GetDlgItem(1002))->setText(QStringLiteral("AB1234"));
        static_cast<QLineEdit*>(window.GetDlgItem(1003))->setText(QStringLiteral("pw"));
    }
    std::vector<std::pair<QString, unsigned>> Boxes() const {
        std::vector<std::pair<QString, unsigned>> boxes;
        for (const auto& box : recorder.Boxes())
            boxes.emplace_back(box.text, box.type);
        return boxes;
    }

    // Members are built in this order and destroyed in reverse, so the window and the driver go
    // before the recorder and the server they use.
    FakeUpdateServer server;
    MessageBoxRecorder recorder;
    ModalDriver driver;
    CQuelmarUpDlg window;
};

TEST_F(ChangeUserInfoTest, RegisteredUserSendsNewDataAfterTheLogin) {
    server.Respond("update.php", Response{200, std::string("L\0\0\0", 4), {{"Set-Cookie", "session=u1"}}});
    server.Respond("register.php", Response{200, " Done", {}});
    window.ClickButton(1007);
    EXPECT_EQ(Boxes(), (std::vector<std::pair<QString, unsigned>>{{MessageString(46), MB_ICONINFORMATION}}));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The login goes to update.php first. register.php follows with the cookie from its Set-Cookie
    // header.
    EXPECT_EQ(requests[0].body, "serial=AB1234&pwd=pw&notify=1&clientversion=310") << "no batch field here";
    EXPECT_EQ(requests[1].target, "/script/register.php");
    EXPECT_EQ(requests[1].cookie, "session=u1");
    EXPECT_EQ(window.GetDlgItemText(1001), u"Connecting to server.. \r\n");
    EXPECT_EQ(driver.agreementsShown, 1);
}

TEST_F(ChangeUserInfoTest, NotifyGoesOnlyWhenTicked) {
    server.Respond("update.php", Response{200, "U?", {}});
    driver.registration = IDCANCEL;
    static_cast<QCheckBox*>(window.GetDlgItem(1006))->setChecked(false);
    window.ClickButton(1007);
    EXPECT_EQ(server.Requests().at(0).body, "serial=AB1234&pwd=pw&clientversion=310");
    EXPECT_EQ(Boxes(), (std::vector<std::pair<QString, unsigned>>{{MessageString(47), MB_ICONERROR}}));
}

TEST_F(ChangeUserInfoTest, EveryAnswerEndsWithItsOneMessage) {
    struct Case {
        std::string answer;
        std::vector<int> yesNo;
        std::vector<std::pair<QString, unsigned>> boxes;
        int forms;
    };
    const QString question = MessageString(43);
    const std::vector<Case> cases = {
        {"I?", {}, {{MessageString(49), MB_OK}}, 0},
        {"Client Update: http://x/quelmar", {}, {{MessageString(69), MB_OK}}, 0},
        {"Client Update: ftp", {}, {{MessageString(42), MB_OK}}, 0},
        {"C", {}, {{MessageString(42), MB_OK}}, 0},
        {"", {}, {{MessageString(42), MB_OK}}, 0},
        {"Z?", {}, {{MessageString(42), MB_ICONWARNING}}, 0},
        {"P?", {IDNO}, {{question, MB_YESNO | MB_ICONQUESTION}}, 0},
        {"P?", {IDYES}, {{question, MB_YESNO | MB_ICONQUESTION}, {MessageString(44), MB_ICONWARNING}}, 1},
    };
    // The recorder and driver.formsShown accumulate across cases. seen holds the box count already
    // checked and forms the running total of forms expected. For example, after "P?" with IDYES,
    // the queued IDYES answers the question, one form opens and forms goes from 0 to 1.
    int forms = 0;
    size_t seen = 0;
    for (const Case& c : cases) {
        server.Respond("update.php", Response{200, c.answer, {}});
        server.Respond("register.php", Response{200, "refused", {}});
        for (int answer : c.yesNo)
            recorder.QueueAnswer(answer);
        window.ClickButton(1007);
        const auto boxes = Boxes();
        // Only the boxes this case added are compared.
        EXPECT_EQ(std::vector(boxes.begin() + static_cast<long>(seen), boxes.end()), c.boxes) << c.answer;
        seen = boxes.size();
        forms += c.forms;
        EXPECT_EQ(driver.formsShown, forms) << c.answer;
    }
}

TEST_F(ChangeUserInfoTest, NothingIsSentWithoutLoginDataOrAgreement) {
    // With an empty password the click shows message 39 and never reaches the agreement, so no
    // request is sent.
    static_cast<QLineEdit*>(window.GetDlgItem(1003))->clear();
    window.ClickButton(1007);
    EXPECT_EQ(driver.agreementsShown, 0);
    static_cast<QLineEdit*>(window.GetDlgItem(1003))->setText(QStringLiteral("pw"));
    driver.agreement = IDCANCEL;
    window.ClickButton(1007);
    EXPECT_EQ(Boxes(), (std::vector<std::pair<QString, unsigned>>{{MessageString(39), MB_OK},
                                                                  {MessageString(45), MB_ICONWARNING}}));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(window.GetDlgItemText(1001), u"") << "the status log changes only once the agreement is given";
}

} // namespace
