/*
 * Turns every backslash of a card path into a slash and builds the path from its UTF-8 bytes; the
 * string_view overload decodes UTF-8 first.
 */
#include "card/CardPath.h"

std::filesystem::path CardFilePath(const QString& cardPath) {
    QString path = cardPath;
    path.replace(u'\\', u'/');
    const QByteArray utf8 = path.toUtf8();
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), static_cast<size_t>(utf8.size())));
}

std::filesystem::path CardFilePath(std::string_view utf8CardPath) {
    return CardFilePath(QString::fromUtf8(utf8CardPath.data(), static_cast<qsizetype>(utf8CardPath.size())));
}
