/*
 * Loads libcurl.so.4 at run time and builds a table of its entry points, or a table of stubs when
 * the library or any symbol is missing. Curl builds one shared table on first use, and every call
 * site goes through it, so the program does not link against libcurl.
 */
#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// What the calls do without libcurl.
CURLcode NoGlobalInit(long) {
    return CURLE_FAILED_INIT;
}
void NoGlobalCleanup() {
}
CURL* NoEasyInit() {
    return nullptr;
}
void NoEasyCleanup(CURL*) {
}
CURLcode NoSetopt(CURL*, CURLoption, ...) {
    return CURLE_FAILED_INIT;
}
CURLcode NoPerform(CURL*) {
    return CURLE_FAILED_INIT;
}
CURLcode NoGetinfo(CURL*, CURLINFO, ...) {
    return CURLE_FAILED_INIT;
}
curl_mime* NoMimeInit(CURL*) {
    return nullptr;
}
curl_mimepart* NoMimeAddpart(curl_mime*) {
    return nullptr;
}
CURLcode NoMimeText(curl_mimepart*, const char*) {
    return CURLE_FAILED_INIT;
}
CURLcode NoMimeData(curl_mimepart*, const char*, size_t) {
    return CURLE_FAILED_INIT;
}
void NoMimeFree(curl_mime*) {
}

// The stubs fill the fields in declaration order; mimeName and mimeFiledata share NoMimeText,
// since both take a part and a text.
constexpr CurlLibrary kMissing = {NoGlobalInit, NoGlobalCleanup, NoEasyInit, NoEasyCleanup, NoSetopt,
                                  NoPerform,    NoGetinfo,       NoMimeInit, NoMimeAddpart, NoMimeText,
                                  NoMimeText,   NoMimeData,      NoMimeFree};

// When the library or symbol is missing, function is left as it was, so the field keeps its stub.
template <class Function> bool Resolve(void* library, const char* name, Function& function) {
    void* symbol = library != nullptr ? ::dlsym(library, name) : nullptr;
    if (symbol != nullptr)
        function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

CurlLibrary Load() {
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    CurlLibrary curl = kMissing;
    // The && chain stops at the first missing name.
    const bool complete =
        Resolve(library, "curl_global_init", curl.globalInit) &&
        Resolve(library, "curl_global_cleanup", curl.globalCleanup) &&
        Resolve(library, "curl_easy_init", curl.easyInit) && Resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
        Resolve(library, "curl_easy_setopt", curl.setopt) && Resolve(library, "curl_easy_perform", curl.perform) &&
        Resolve(library, "curl_easy_getinfo", curl.getinfo) && Resolve(library, "curl_mime_init", curl.mimeInit) &&
        Resolve(library, "curl_mime_addpart", curl.mimeAddpart) && Resolve(library, "curl_mime_name", curl.mimeName) &&
        Resolve(library, "curl_mime_filedata", curl.mimeFiledata) &&
        Resolve(library, "curl_mime_data", curl.mimeData) && Resolve(library, "curl_mime_free", curl.mimeFree);
    // On failure kMissing replaces the fields already resolved, so real entry points are never
    // mixed with stubs.
    return complete ? curl : kMissing; // the library stays loaded for the process's life
}

} // namespace

const CurlLibrary& Curl() {
    // A function-local static is initialised once even when threads race, so the load runs at most
    // once.
    static const CurlLibrary curl = Load();
    return curl;
}
