/*
 * Builds the update server's addresses: a non-empty QUELMAR_SERVER_URL replaces the built-in base,
 * and script paths are appended to it.
 */
#include "net/ServerAddresses.h"

#include <QtGlobal>

namespace server {

QString BaseUrl() {
    const QString fromEnvironment = qEnvironmentVariable("QUELMAR_SERVER_URL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(QUELMAR_DEFAULT_SERVER_URL);
}

QString ScriptUrl(const char16_t* script) {
    return BaseUrl() + QString::fromUtf16(script);
}

} // namespace server
