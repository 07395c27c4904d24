/*
 * Tests the registration form against a fake update server: the encoded POST it sends, the codes
 * it leaves in its result, the checks on empty fields, the entry limits and whether the login's
 * cookies are kept. The fixture points the form at the server through QUELMAR_SERVER_URL and
 * records message boxes. Run hands the form the shared CHttpRequest and result, then acts as the
 * user once the modal loop has started. Fields are addressed by control id; FillAll gives a value
 * to every required one and leaves 1011 (the postal code) empty.
 */
#include "registration/RegDialog.h"
#include "core/MessageCatalog.h"
#include "net/HttpRequest.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Response = FakeUpdateServer::Response;

class RegDialogTest : public testing::Test {
protected:
    // The server's address is only known once it is running, so it goes into the environment
    // before each test opens the form.
    void SetUp() override { setenv("QUELMAR_SERVER_URL", server.BaseUrl().c_str(), 1); }
    // One test switches the message catalog to 1041; resetting it here keeps the following tests
    // in English.
    void TearDown() override { OverrideMessageLanguageForTests(1033); }

    static void Type(CRegDialog& dialog, int id, const QString& text) {
        static_cast<QLineEdit*>(dialog.GetDlgItem(id))->setText(text);
    }
    static void FillAll(CRegDialog& dialog) {
        Type(dialog, 1004, QStringLiteral("abc"));
        Type(dialog, 1005, QStringLiteral("Co"));
        Type(dialog, 1013, QStringLiteral("D"));
        Type(dialog, 1006, QStringLiteral("A1"));
        Type(dialog, 1007, QStringLiteral("A2"));
        Type(dialog, 1008, QStringLiteral("1"));
        Type(dialog, 1009, QStringLiteral("2"));
        Type(dialog, 1010, QStringLiteral("e@x"));
    }
    // Runs the form on request with result, doing what the user does; returns DoModal's code.
    int Run(const std::function<void(CRegDialog&)>& user) {
        CRegDialog dialog;
        // Both pointers point into the fixture, so a test can prime the request before the form
        // runs and read the result afterwards.
        dialog.m_pRequest = &request;
        dialog.m_pResult = &result;
        QTimer::singleShot(0, &dialog, [&] { user(dialog); });
        return dialog.DoModal();
    }

    FakeUpdateServer server;
    MessageBoxRecorder boxes;
    CHttpRequest request;
    int result = 0;
};

TEST_F(RegDialogTest, PostsNineHexFieldsWithTheirZeroBytesAndTheLanguage) {
    // The body checked below holds only the form fields, so fields left in the request by an
    // earlier exchange must not be sent with them.
    request.AddField(QStringLiteral("serial=1&pwd=2")); // what the preceding login left
    server.Respond("register.php", Response{200, " Done", {}});
    EXPECT_EQ(Run([](CRegDialog& d) {
                  FillAll(d);
                  d.ClickButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(result, 0);
    const auto posts = server.RequestsTo("script/register.php");
    ASSERT_EQ(posts.size(), 1u);
    // Each value is sent as the hex of its bytes followed by 00: "abc" gives 616263 and then 00,
    // and the empty postal code becomes just 00.
    EXPECT_EQ(posts[0].body, "name=61626300&company=436F00&distributor=4400&zip=00&address1=413100&address2=413200"
                             "&phone=3100&fax=3200&email=65407800&lang=en");
}

TEST_F(RegDialogTest, JapaneseCatalogSendsNoLanguageAndUtf8Bytes) {
    OverrideMessageLanguageForTests(1041);
    server.Respond("register.php", Response{200, " Done", {}});
    Run([](CRegDialog& d) {
        FillAll(d);
        Type(d, 1004, QString::fromUtf16(u"大"));
        Type(d, 1011, QStringLiteral("1234567"));
        d.ClickButton(IDOK);
    });
    const std::string body = server.RequestsTo("register.php").at(0).body;
    // The catalog language is taken from the override, and a Japanese catalog drops the lang
    // field; the name is the UTF-8 bytes of one character (E5A4A7) plus 00, and "1234567" becomes
    // 31 to 37 followed by 00.
    EXPECT_EQ(body.substr(0, 14), "name=E5A4A700&");
    EXPECT_NE(body.find("&zip=3132333435363700&"), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 15), "&email=65407800") << "the e-mail field is the last";
}

TEST_F(RegDialogTest, OnlyTheExactAnswerCounts) {
    struct Case {
        const char* answer;
        int code;
    };
    // Only the exact " Done" gives 0: with no leading space, with a trailing newline, or empty,
    // the result is -2, and " done" in lower case gives -3; every answer still closes the form
    // with IDOK.
    for (const Case& c : {Case{" Done", 0}, Case{"Done", -2}, Case{" Done\n", -2}, Case{" done", -3}, Case{"", -2}}) {
        server.Respond("register.php", Response{200, c.answer, {}});
        // Setting result to 99 first shows that each run writes a code of its own rather than
        // keeping the last one.
        result = 99;
        EXPECT_EQ(Run([](CRegDialog& d) {
                      FillAll(d);
                      d.ClickButton(IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(result, c.code) << '"' << c.answer << '"';
    }
}

TEST_F(RegDialogTest, FailedExchangeStillEndsWithOk) {
    // Port 1 on the loopback address refuses connections, so the exchange fails: the form still
    // returns IDOK, and -1 in the result reports the failure.
    setenv("QUELMAR_SERVER_URL", "http://127.0.0.1:1/", 1);
    EXPECT_EQ(Run([](CRegDialog& d) {
                  FillAll(d);
                  d.ClickButton(IDOK);
              }),
              IDOK);
    EXPECT_EQ(result, -1);
}

TEST_F(RegDialogTest, EmptyRequiredEntryKeepsTheFormOpenAndSendsNothing) {
    // Every control except 1011 is required; emptying any one of them shows a box and keeps the
    // form open, which is why each run ends with a cancel.
    for (int id : {1004, 1005, 1013, 1006, 1007, 1008, 1009, 1010}) {
        bool stillOpen = false;
        Run([&](CRegDialog& d) {
            FillAll(d);
            Type(d, id, QString());
            d.ClickButton(IDOK);
            stillOpen = !d.IsEnded();
            d.ClickButton(IDCANCEL);
        });
        EXPECT_TRUE(stillOpen) << id;
    }
    EXPECT_TRUE(server.Requests().empty());
    // One box for each of the eight emptied fields, all with the same text and an OK button.
    ASSERT_EQ(boxes.Boxes().size(), 8u);
    EXPECT_EQ(boxes.Boxes()[0].text, u"Please fill all the fields");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
    EXPECT_EQ(result, 0);
}

TEST_F(RegDialogTest, BlanksAndAnEmptyPostalCodeAreAccepted) {
    server.Respond("register.php", Response{200, " Done", {}});
    Run([](CRegDialog& d) {
        FillAll(d);
        Type(d, 1005, QStringLiteral("  "));
        d.ClickButton(IDOK);
    });
    // A value made only of spaces counts as filled and is sent as is: two spaces give 2020 and
    // then 00.
    EXPECT_NE(server.RequestsTo("register.php").at(0).body.find("company=202000&"), std::string::npos);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(RegDialogTest, EntriesRefuseCharactersBeyondTheirLimits) {
    CRegDialog dialog;
    dialog.Create();
    // Create builds the controls without a modal loop, so their limits and labels can be read
    // directly.
    for (auto [id, limit] : {std::pair{1004, 32},
                             {1005, 32},
                             {1013, 32},
                             {1006, 32},
                             {1007, 32},
                             {1008, 20},
                             {1009, 20},
                             {1010, 255},
                             {1011, 7}})
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(id))->maxLength(), limit) << id;
    EXPECT_EQ(dialog.windowTitle(), u"User registration");
    EXPECT_EQ(dialog.GetDlgItemText(-1), u"P.C.");
    EXPECT_EQ(dialog.GetDlgItemText(1039), u"Distributor");
}

TEST_F(RegDialogTest, CancelSendsNothing) {
    EXPECT_EQ(Run([](CRegDialog& d) {
                  FillAll(d);
                  d.ClickButton(IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(result, 0);
}

TEST_F(RegDialogTest, PostFollowsTheLoginWithItsCookies) {
    // The register post must carry the cookie that this login's answer set, so both exchanges must
    // go through the same CHttpRequest.
    server.Respond("update.php", Response{200, "U", {{"Set-Cookie", "session=s1"}}});
    server.Respond("register.php", Response{200, " Done", {}});
    request.SetUrl((server.BaseUrl() + "script/update.php").c_str());
    request.AddField(QStringLiteral("serial=1"));
    ASSERT_EQ(request.Perform(), 0);
    Run([](CRegDialog& d) {
        FillAll(d);
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(server.RequestsTo("register.php").at(0).cookie, "session=s1");
}

} // namespace
