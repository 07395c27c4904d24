#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

typedef void CURL;
struct curl_mime;

// libcurl's progress signature: context, bytes to download, downloaded, to upload, uploaded.
using ProgressFunction = int (*)(void* context, double downloadTotal, double downloadNow, double uploadTotal,
                                 double uploadNow);

enum class FormPartKind {
    File,         // value: a file name relative to the current directory, sent as a file part
    CopyContents, // value: a zero-terminated text sent as the part's content
};

// Receives a response body chunk by chunk in place of memory; false ends the transfer as failed.
using BodySink = std::function<bool(const char* data, std::size_t size)>;

// One HTTP exchange after another on one libcurl handle, the response body in memory (at most
// kMaxResponseSize bytes) or handed to a sink. Cookies the server sets are kept for the object's life
// and sent with its later requests. Every exchange gives up when no connection is made within the
// connect time-out (30 s) or no byte moves for the stall time-out (60 s); QUELMAR_CONNECT_TIMEOUT and
// QUELMAR_STALL_TIMEOUT (seconds) change them. https addresses are verified against the system's
// certificate authorities and QUELMAR_CA_FILE.
class CHttpRequest {
public:
    CHttpRequest();
    ~CHttpRequest();
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // The address of the next exchange. One longer than 499 UTF-8 bytes is never sent: Perform fails.
    void SetUrl(const QString& address);
    void SetUrl(const char* address);
    // An empty proxy, or one of 1024 UTF-8 bytes or more, leaves the handle going direct.
    void SetProxy(const QString& proxy);

    // Appends a ready-made field text ("name=value", or several joined by "&"), "&" first if needed.
    void AddField(const QString& field);
    // Appends name, "=" and each byte as two upper-case hex digits.
    void AddHexField(const QString& name, const unsigned char* bytes, int count);
    void AddFormPart(const char* name, FormPartKind kind, const char* value);
    void ClearFields();

    void SetProgressFunction(ProgressFunction callback, void* context);
    // The body of the next exchange goes to the sink instead of memory; Perform forgets the sink.
    void SetBodySink(BodySink sink);

    // Runs one exchange: the fields as a url-encoded POST when there are any, otherwise the parts as a
    // multipart POST, otherwise a GET. Returns 0 when the exchange completed, whatever its HTTP status.
    // The parts are gone afterwards; the fields stay.
    int Perform();
    void ClearResponse();

    // HTTP status of the last completed exchange, 0 if none.
    long ResponseStatus() const;

    // The body of the last response, followed by a zero byte; null when nothing was received.
    char* m_pResponse = nullptr;
    std::uint32_t m_nResponseSize = 0;

    // A body in memory larger than this ends the exchange as failed: the largest answer the system
    // reads whole is a list of 65535 entries (18.6 MB); files go to a sink.
    static constexpr std::uint32_t kMaxResponseSize = 32 * 1024 * 1024;

private:
    static constexpr int kUrlSize = 500;
    static constexpr int kBodySize = 8192;

    static size_t WriteToResponse(char* data, size_t size, size_t count, void* self);
    static int TransferInfo(void* self, std::int64_t downloadTotal, std::int64_t downloadNow, std::int64_t uploadTotal,
                            std::int64_t uploadNow);
    void SetUrlBytes(const char* bytes, size_t length);
    void FreeForm();

    CURL* m_hCurl;
    QString m_strFields;
    char m_szUrl[kUrlSize] = {};
    bool m_urlTooLong = false;
    char m_szBody[kBodySize] = {};
    curl_mime* m_pForm = nullptr;
    ProgressFunction m_progress = nullptr;
    void* m_progressContext = nullptr;
    BodySink m_sink;
};
