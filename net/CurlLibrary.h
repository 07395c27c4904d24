#pragma once

#include <curl/curl.h>

// The libcurl calls the request object makes, from a libcurl loaded when the first request object is
// made rather than at start-up: loading libcurl and what it depends on (TLS, Kerberos, LDAP...) costs
// more than the whole window's start. When it cannot be loaded, every call fails with
// CURLE_FAILED_INIT and no handle is made.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_global_cleanup) globalCleanup;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_setopt) setopt;
    decltype(&::curl_easy_perform) perform;
    decltype(&::curl_easy_getinfo) getinfo;
    decltype(&::curl_mime_init) mimeInit;
    decltype(&::curl_mime_addpart) mimeAddpart;
    decltype(&::curl_mime_name) mimeName;
    decltype(&::curl_mime_filedata) mimeFiledata;
    decltype(&::curl_mime_data) mimeData;
    decltype(&::curl_mime_free) mimeFree;
};

// Loads libcurl on the first call (safe from any thread).
const CurlLibrary& Curl();
