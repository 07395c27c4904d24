/*
 * Drives CHttpRequest against a local FakeUpdateServer that records every request it receives,
 * then checks the recorded method, target, headers, body and multipart parts. Each test sets a
 * URL, queues raw fields or form parts, calls Perform (0 means the exchange completed) and reads
 * either the server's record or the object's response buffer and status. Fields persist across
 * Perform calls until ClearFields, while parts are sent once and then dropped, and cookies stay
 * with the object that received them. The last test covers FormValue, the separate
 * percent-encoder, because AddField sends its text as given.
 */
#include "net/HttpRequest.h"
#include "net/FormEncoding.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempCard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HttpRequestTest : public testing::Test {
protected:
    // Joins the server's base address and a relative path; the recorded target /script/update.php
    // shows that the base ends in a slash.
    std::string Url(const char* script) const { return server.BaseUrl() + script; }
    // Copies exactly m_nResponseSize bytes so embedded zero bytes survive, and maps a null buffer
    // (no body) to an empty string.
    static std::string Response(const CHttpRequest& request) {
        return request.m_pResponse ? std::string(request.m_pResponse, request.m_nResponseSize) : std::string();
    }

    // One fake server per test, so Requests() holds only that test's traffic, with the first entry
    // being the first Perform.
    FakeUpdateServer server;
};

TEST_F(HttpRequestTest, FieldsArePostedExactlyAsUrlEncodedBody) {
    CHttpRequest request;
    request.SetUrl(QString::fromStdString(Url("script/update.php")));
    // Fields are raw name=value text joined with '&' in the order added; the ampersands, equals
    // sign and space here go out unchanged.
    request.AddField(QStringLiteral("serial=A&B=C&pwd=p w"));
    request.AddField(QStringLiteral("notify=1"));
    const unsigned char bytes[] = {0x41, 0x00};
    // Hex fields write each byte as two hex digits: {0x41, 0x00} gives name=4100, and a length of
    // 0 gives the empty value zip=.
    request.AddHexField(QStringLiteral("name"), bytes, 2);
    request.AddHexField(QStringLiteral("zip"), bytes, 0);
    ASSERT_EQ(request.Perform(), 0);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Queued fields make the request a POST with a form-encoded content type; the empty-body test
    // shows a fresh object without fields sending a GET.
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/script/update.php");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, "serial=A&B=C&pwd=p w&notify=1&name=4100&zip=") << "no encoding at this level";
    EXPECT_EQ(requests[0].userAgent, "brell-updater/1.0");
}

TEST_F(HttpRequestTest, FieldsStayAcrossPerformUntilCleared) {
    CHttpRequest request;
    request.SetUrl(Url("script/get.php").c_str());
    request.AddField(QStringLiteral("f=0"));
    // Two Perform calls without ClearFields both send the same f=0 body, as requests[1] checks.
    ASSERT_EQ(request.Perform(), 0);
    ASSERT_EQ(request.Perform(), 0);
    request.ClearFields();
    request.AddField(QStringLiteral("f=-1"));
    ASSERT_EQ(request.Perform(), 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, "f=0");
    EXPECT_EQ(requests[1].body, "f=0");
    EXPECT_EQ(requests[2].body, "f=-1");
}

TEST_F(HttpRequestTest, PartsArePostedInOrderAndGoneAfterThePerform) {
    TempCard card;
    card.Write("a.txt", "log line\n");
    CHttpRequest request;
    request.SetUrl(Url("script/logupload.php").c_str());
    // A File part uploads the named file's bytes with its file name and a text/plain type; a
    // CopyContents part sends the given text itself as the value, with no file name.
    request.AddFormPart("file", FormPartKind::File, "a.txt");
    request.AddFormPart("name", FormPartKind::CopyContents, "a.txt");
    ASSERT_EQ(request.Perform(), 0);

    // The parts went out with the first Perform, so this second exchange carries only the new
    // field and is form-encoded again.
    request.SetUrl(Url("script/logsetdir.php").c_str());
    request.AddField(QStringLiteral("dir=2013"));
    ASSERT_EQ(request.Perform(), 0);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // rfind at position 0 is a starts-with test, since the boundary after the prefix varies.
    EXPECT_EQ(requests[0].contentType.rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[0].parts[0].name, "file");
    EXPECT_EQ(requests[0].parts[0].fileName, "a.txt");
    EXPECT_EQ(requests[0].parts[0].contentType, "text/plain");
    EXPECT_EQ(requests[0].parts[0].content, "log line\n");
    EXPECT_EQ(requests[0].parts[1].name, "name");
    EXPECT_EQ(requests[0].parts[1].fileName, "");
    EXPECT_EQ(requests[0].parts[1].content, "a.txt");
    EXPECT_EQ(requests[1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].body, "dir=2013");
    EXPECT_TRUE(requests[1].parts.empty());
}

TEST_F(HttpRequestTest, FieldsWinOverPartsWhichAreDiscarded) {
    CHttpRequest request;
    request.SetUrl(Url("script/logupload.php").c_str());
    // A part and a field are both pending; the field is sent and the part is dropped, as
    // requests[0] shows.
    request.AddFormPart("name", FormPartKind::CopyContents, "x");
    request.AddField(QStringLiteral("dir=a"));
    ASSERT_EQ(request.Perform(), 0);
    request.ClearFields();
    request.SetUrl(Url("script/again.php").c_str());
    ASSERT_EQ(request.Perform(), 0) << "nothing pending: the handle sends what it last had, never the freed parts";
    const auto requests = server.Requests();
    // Only the first exchange is checked; the second one's content comes from whatever the handle
    // last held.
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "dir=a");
    EXPECT_TRUE(requests[0].parts.empty());
}

TEST_F(HttpRequestTest, CookiesOfOneAnswerGoWithTheNextRequest) {
    // The fake answers update.php with a cookie that carries an attribute; only the name=value
    // pair should come back on the next request.
    server.Respond("update.php", FakeUpdateServer::Response{200, "L", {{"Set-Cookie", "session=abc123; HttpOnly"}}});
    CHttpRequest request;
    request.SetUrl(Url("script/update.php").c_str());
    request.AddField(QStringLiteral("serial=1"));
    ASSERT_EQ(request.Perform(), 0);
    request.ClearFields();
    request.SetUrl(Url("script/get.php").c_str());
    request.AddField(QStringLiteral("f=0"));
    ASSERT_EQ(request.Perform(), 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].cookie, "");
    EXPECT_EQ(requests[1].cookie, "session=abc123");

    // A fresh object with no fields, so it sends a GET, and the cookie record of that request is
    // checked.
    CHttpRequest other;
    other.SetUrl(Url("client.bin").c_str());
    ASSERT_EQ(other.Perform(), 0);
    EXPECT_EQ(server.Requests().back().cookie, "") << "another object carries none of them";
}

TEST_F(HttpRequestTest, ErrorStatusIsACompletedExchangeWithItsPage) {
    server.Respond("update.php", FakeUpdateServer::Response{500, "<html>oops</html>", {}});
    CHttpRequest request;
    request.SetUrl(Url("script/update.php").c_str());
    request.AddField(QStringLiteral("a=1"));
    // A 500 status still counts as a completed exchange, so Perform returns 0 and the error page
    // is kept as the response.
    ASSERT_EQ(request.Perform(), 0);
    EXPECT_EQ(Response(request), "<html>oops</html>");
    // The buffer holds one extra zero byte after the body, so reading at index m_nResponseSize
    // stays inside it and the body can be used as a C string.
    EXPECT_EQ(request.m_pResponse[request.m_nResponseSize], '\0');
    EXPECT_EQ(request.ResponseStatus(), 500);
}

TEST_F(HttpRequestTest, EmptyBodyGivesANullBufferAndAFreshObjectSendsAGet) {
    CHttpRequest request;
    request.SetUrl(Url("manual_en.pdf").c_str());
    ASSERT_EQ(request.Perform(), 0);
    // No body means no allocation: the pointer stays null instead of pointing at an empty
    // zero-terminated buffer.
    EXPECT_EQ(request.m_pResponse, nullptr);
    EXPECT_EQ(request.m_nResponseSize, 0u);
    EXPECT_EQ(server.Requests().at(0).method, "GET");
}

TEST_F(HttpRequestTest, BinaryBodyArrivesWholeWithATrailingZero) {
    // i * 7 cast to char cycles through all 256 byte values, zeros included, so stopping at a zero
    // byte or converting the text would change the body.
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    server.Respond("big.bin", FakeUpdateServer::Response{200, body, {}});
    CHttpRequest request;
    int calls = 0;
    // The callback gets the context pointer passed after it and counts its calls; it returns 0
    // each time and ignores the four progress values.
    request.SetProgressFunction(
        [](void* context, double, double, double, double) {
            ++*static_cast<int*>(context);
            return 0;
        },
        &calls);
    request.SetUrl(Url("big.bin").c_str());
    ASSERT_EQ(request.Perform(), 0);
    EXPECT_EQ(Response(request), body);
    EXPECT_EQ(request.m_pResponse[request.m_nResponseSize], '\0');
    EXPECT_GT(calls, 0);
}

TEST_F(HttpRequestTest, OverlongAddressOrFormNeverReachesTheServer) {
    CHttpRequest longUrl;
    // Appending 500 characters to the base address gives a URL the object rejects before
    // connecting, so the server records nothing.
    longUrl.SetUrl((Url("") + std::string(500, 'a')).c_str());
    EXPECT_NE(longUrl.Perform(), 0);

    CHttpRequest longForm;
    longForm.SetUrl(QString::fromStdString(Url("script/register.php")));
    longForm.AddField(QStringLiteral("name=") + QString(8187, u'x')); // 8192 bytes: one too many
    EXPECT_NE(longForm.Perform(), 0);

    CHttpRequest fits;
    fits.SetUrl(QString::fromStdString(Url("script/register.php")));
    // 5 + 8186 = 8191 bytes is the longest form body accepted; one byte more fails, as above.
    fits.AddField(QStringLiteral("name=") + QString(8186, u'x'));
    EXPECT_EQ(fits.Perform(), 0);
    const auto requests = server.Requests();
    // Only the fitting request arrived, which shows that both rejected ones failed before sending
    // anything.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body.size(), 8191u);
}

TEST_F(HttpRequestTest, RequestGoesThroughTheProxy) {
    CHttpRequest request;
    // The proxy is the fake server itself, so the unresolvable host is never contacted and the
    // server records the absolute URL as the target.
    request.SetProxy(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    request.SetUrl("http://updates.example.invalid/script/update.php");
    request.AddField(QStringLiteral("serial=1"));
    ASSERT_EQ(request.Perform(), 0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "http://updates.example.invalid/script/update.php");
}

TEST_F(HttpRequestTest, ProxyTooLongOrEmptyIsIgnored) {
    // An empty string and a 1024-character one ("p" plus 1023) are both dropped, so the request
    // goes straight to the server.
    for (const QString& proxy : {QString(), QStringLiteral("p") + QString(1023, u'x')}) {
        CHttpRequest request;
        request.SetProxy(proxy);
        request.SetUrl(Url("script/update.php").c_str());
        ASSERT_EQ(request.Perform(), 0) << "the exchange went direct";
    }
    // A direct request records only the path as its target, unlike the absolute URL of the proxied
    // one.
    EXPECT_EQ(server.Requests().back().target, "/script/update.php");
}

TEST_F(HttpRequestTest, BrokenTransferFails) {
    // The body is delivered in the CutWithLength mode, and Perform must return nonzero for it
    // instead of reporting a completed exchange.
    server.Respond("get.php", FakeUpdateServer::Response{
                                  200, std::string(100000, 'B'), {}, FakeUpdateServer::Delivery::CutWithLength});
    CHttpRequest request;
    request.SetUrl(Url("script/get.php").c_str());
    request.AddField(QStringLiteral("f=0"));
    EXPECT_NE(request.Perform(), 0);
}

TEST_F(HttpRequestTest, NoServerFails) {
    CHttpRequest request;
    // Port 1 on the loopback address is expected to have no listener, so the connection fails and
    // Perform returns nonzero.
    request.SetUrl("http://127.0.0.1:1/script/update.php");
    EXPECT_NE(request.Perform(), 0);
}

// FormValue percent-encodes every character except letters, digits and -._~, writes non-ASCII text
// as its UTF-8 bytes in upper-case hex, and encodes a space as %20 rather than '+'.
TEST(FormValueTest, EncodesEverythingButUnreservedCharacters) {
    EXPECT_EQ(FormValue(QStringLiteral("ABCxyz019-._~")), u"ABCxyz019-._~");
    EXPECT_EQ(FormValue(QStringLiteral("a&b=c+d%e f")), u"a%26b%3Dc%2Bd%25e%20f");
    // One CJK character takes three UTF-8 bytes, hence three escapes.
    EXPECT_EQ(FormValue(QString::fromUtf16(u"大")), u"%E5%A4%A7");
}

} // namespace
