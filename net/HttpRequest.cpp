#include "net/HttpRequest.h"

#include "net/CurlLibrary.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

long SecondsSetting(const char* name, long fallback) {
    bool isNumber = false;
    const long seconds = qEnvironmentVariableIntValue(name, &isNumber);
    return isNumber && seconds > 0 ? seconds : fallback;
}

} // namespace

CHttpRequest::CHttpRequest() {
    Curl().globalInit(CURL_GLOBAL_ALL);
    m_hCurl = Curl().easyInit();
    Curl().setopt(m_hCurl, CURLOPT_WRITEFUNCTION, &CHttpRequest::WriteToResponse);
    Curl().setopt(m_hCurl, CURLOPT_WRITEDATA, this);
    Curl().setopt(m_hCurl, CURLOPT_USERAGENT, "brell-updater/1.0");
    // Cookie engine on, in memory only: no file is read or written.
    Curl().setopt(m_hCurl, CURLOPT_COOKIEFILE, "");
    // A silent server or a dead link ends the exchange as a cut connection does. No signals: the
    // time-outs run on a worker thread.
    Curl().setopt(m_hCurl, CURLOPT_NOSIGNAL, 1L);
    Curl().setopt(m_hCurl, CURLOPT_CONNECTTIMEOUT, SecondsSetting("QUELMAR_CONNECT_TIMEOUT", 30));
    Curl().setopt(m_hCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().setopt(m_hCurl, CURLOPT_LOW_SPEED_TIME, SecondsSetting("QUELMAR_STALL_TIMEOUT", 60));
    // https addresses are checked against the system's certificate authorities, plus the one in
    // QUELMAR_CA_FILE when set (a private server, tests).
    const QByteArray caFile = qgetenv("QUELMAR_CA_FILE");
    if (!caFile.isEmpty())
        Curl().setopt(m_hCurl, CURLOPT_CAINFO, caFile.constData()); // libcurl keeps its own copy
}

CHttpRequest::~CHttpRequest() {
    FreeForm();
    Curl().easyCleanup(m_hCurl);
    Curl().globalCleanup();
    ClearResponse();
}

size_t CHttpRequest::WriteToResponse(char* data, size_t size, size_t count, void* context) {
    auto* self = static_cast<CHttpRequest*>(context);
    const size_t n = size * count;
    if (self->m_sink)
        return self->m_sink(data, n) ? n : 0;
    const size_t newSize = self->m_nResponseSize + n;
    if (newSize > kMaxResponseSize)
        return 0; // any other count than n ends the transfer with an error
    auto* grown = static_cast<char*>(std::realloc(self->m_pResponse, newSize + 1));
    if (grown == nullptr)
        return 0; // out of memory: any other count than n ends the transfer with an error
    std::memcpy(grown + self->m_nResponseSize, data, n);
    grown[newSize] = '\0';
    self->m_pResponse = grown;
    self->m_nResponseSize = static_cast<std::uint32_t>(newSize);
    return n;
}

int CHttpRequest::TransferInfo(void* context, std::int64_t downloadTotal, std::int64_t downloadNow,
                               std::int64_t uploadTotal, std::int64_t uploadNow) {
    auto* self = static_cast<CHttpRequest*>(context);
    return self->m_progress(self->m_progressContext, static_cast<double>(downloadTotal),
                            static_cast<double>(downloadNow), static_cast<double>(uploadTotal),
                            static_cast<double>(uploadNow));
}

void CHttpRequest::SetUrlBytes(const char* bytes, size_t length) {
    // Never sent truncated: an address that does not fit makes the next Perform fail.
    m_urlTooLong = length >= kUrlSize;
    if (m_urlTooLong) {
        m_szUrl[0] = '\0';
        return;
    }
    std::memcpy(m_szUrl, bytes, length);
    m_szUrl[length] = '\0';
    Curl().setopt(m_hCurl, CURLOPT_URL, m_szUrl);
}

void CHttpRequest::SetUrl(const QString& address) {
    const QByteArray utf8 = address.toUtf8();
    SetUrlBytes(utf8.constData(), static_cast<size_t>(utf8.size()));
}

void CHttpRequest::SetUrl(const char* address) {
    SetUrlBytes(address, std::strlen(address));
}

void CHttpRequest::SetProxy(const QString& proxy) {
    const QByteArray utf8 = proxy.toUtf8();
    if (utf8.isEmpty() || utf8.size() >= 1024)
        return;
    Curl().setopt(m_hCurl, CURLOPT_PROXY, utf8.constData()); // libcurl keeps its own copy
}

void CHttpRequest::AddField(const QString& field) {
    if (!m_strFields.isEmpty())
        m_strFields += u'&';
    m_strFields += field;
}

void CHttpRequest::AddHexField(const QString& name, const unsigned char* bytes, int count) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    if (!m_strFields.isEmpty())
        m_strFields += u'&';
    m_strFields += name;
    m_strFields += u'=';
    for (int i = 0; i < count; ++i) {
        m_strFields += QChar(kHex[bytes[i] >> 4]);
        m_strFields += QChar(kHex[bytes[i] & 0x0F]);
    }
}

void CHttpRequest::AddFormPart(const char* name, FormPartKind kind, const char* value) {
    if (m_pForm == nullptr)
        m_pForm = Curl().mimeInit(m_hCurl);
    curl_mimepart* part = Curl().mimeAddpart(m_pForm);
    Curl().mimeName(part, name);
    if (kind == FormPartKind::File)
        Curl().mimeFiledata(part, value); // the part carries the file's name and a type from its extension
    else
        Curl().mimeData(part, value, CURL_ZERO_TERMINATED);
}

void CHttpRequest::ClearFields() {
    m_strFields.clear();
}

void CHttpRequest::SetProgressFunction(ProgressFunction callback, void* context) {
    m_progress = callback;
    m_progressContext = context;
    Curl().setopt(m_hCurl, CURLOPT_XFERINFOFUNCTION, &CHttpRequest::TransferInfo);
    Curl().setopt(m_hCurl, CURLOPT_XFERINFODATA, this);
    Curl().setopt(m_hCurl, CURLOPT_NOPROGRESS, 0L);
}

void CHttpRequest::SetBodySink(BodySink sink) {
    m_sink = std::move(sink);
}

void CHttpRequest::FreeForm() {
    Curl().mimeFree(m_pForm);
    m_pForm = nullptr;
}

int CHttpRequest::Perform() {
    CURLcode refused = CURLE_OK;
    if (!m_strFields.isEmpty()) {
        const QByteArray body = m_strFields.toUtf8();
        if (body.size() < kBodySize) {
            std::memcpy(m_szBody, body.constData(), static_cast<size_t>(body.size()) + 1);
            Curl().setopt(m_hCurl, CURLOPT_POSTFIELDS, m_szBody);
        } else {
            refused = CURLE_FILESIZE_EXCEEDED; // a form that does not fit is never sent truncated
        }
    } else if (m_pForm != nullptr) {
        Curl().setopt(m_hCurl, CURLOPT_MIMEPOST, m_pForm);
    }
    ClearResponse();

    CURLcode result = refused;
    if (result == CURLE_OK && m_urlTooLong)
        result = CURLE_URL_MALFORMAT;
    if (result == CURLE_OK)
        result = Curl().perform(m_hCurl);

    // Parts and the sink never outlive an exchange, sent or not.
    FreeForm();
    m_sink = nullptr;
    return static_cast<int>(result);
}

void CHttpRequest::ClearResponse() {
    std::free(m_pResponse);
    m_pResponse = nullptr;
    m_nResponseSize = 0;
}

long CHttpRequest::ResponseStatus() const {
    long status = 0;
    Curl().getinfo(m_hCurl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}
