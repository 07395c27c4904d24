#pragma once

#include <QString>

// The update server: one base URL (an "http://" address ending in "/") and the scripts below it.
namespace server {

inline constexpr char16_t kUpdateScript[] = u"script/update.php";
inline constexpr char16_t kGetScript[] = u"script/get.php";
inline constexpr char16_t kRegisterScript[] = u"script/register.php";
inline constexpr char16_t kManualScript[] = u"script/manual.php";
inline constexpr char16_t kLogSetDirScript[] = u"script/logsetdir.php";
inline constexpr char16_t kLogUploadScript[] = u"script/logupload.php";

// The build's setting, overridden at run time by the environment variable QUELMAR_SERVER_URL.
QString BaseUrl();

// The base URL followed by the script path.
QString ScriptUrl(const char16_t* script);

} // namespace server
