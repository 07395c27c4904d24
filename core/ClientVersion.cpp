/*
 * Returns the version the build defines, as text and as a number.
 */
#include "core/ClientVersion.h"

QString ClientVersionText() {
    return QStringLiteral(QUELMAR_CLIENT_VERSION_TEXT);
}

int ClientVersionNumber() {
    return QUELMAR_CLIENT_VERSION_NUMBER;
}
