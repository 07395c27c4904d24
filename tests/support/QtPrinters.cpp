/*
 * gtest PrintTo overloads. QString prints as quoted UTF-8. QByteArray prints as quoted text, with
 * non-printable bytes and backslashes written as \x and two hex digits.
 */
#include "tests/support/QtPrinters.h"

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toUtf8().toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"';
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A backslash is escaped too, so a literal "\x" in the data cannot pass for an escape.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            *out << c;
        else
            *out << "\\x"
                 << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 15];
    }
    *out << '"';
}
