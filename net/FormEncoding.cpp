/*
 * Percent-encodes a text's UTF-8 bytes for a form body.
 */
#include "net/FormEncoding.h"

#include <QUrl>

QString FormValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
