/*
 * Expands printf-style conversions in a format text, taking one argument per conversion from left
 * to right.
 */
#include "core/TextFormat.h"

#include <vector>

QString FormatText(const QString& format, std::initializer_list<FormatArg> args) {
    const std::vector<FormatArg> values(args);
    size_t next = 0;
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A lone "%" at the very end of the format is copied as it stands.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        ++i;
        if (format[i] == u'%') {
            out += u'%';
            continue;
        }
        // The leading zero is also read as the first width digit, so "%02X" gives zeroPad true and
        // width 2.
        const bool zeroPad = format[i] == u'0';
        int width = 0;
        while (i < format.size() && format[i].isDigit())
            width = width * 10 + format[i++].digitValue();
        while (i < format.size() && format[i] == u'l')
            ++i;
        // A conversion cut off by the end of the format ends the output there.
        if (i >= format.size())
            break;
        const QChar conversion = format[i];
        // Once the arguments run out, each further conversion gives an empty piece, still padded
        // to its width.
        const FormatArg* arg = next < values.size() ? &values[next++] : nullptr;
        QString piece;
        if (arg == nullptr)
            piece.clear();
        else if (conversion == u's')
            piece = arg->text;
        else if (conversion == u'u')
            piece = QString::number(static_cast<std::uint32_t>(arg->number));
        else if (conversion == u'X')
            piece = QString::number(static_cast<std::uint64_t>(arg->number), 16).toUpper();
        else if (conversion == u'x')
            piece = QString::number(static_cast<std::uint64_t>(arg->number), 16);
        else
            piece = QString::number(arg->number);
        // rightJustified never shortens: "%02X" with {10} gives "a", then "A", then "0A".
        out += piece.rightJustified(width, zeroPad ? u'0' : u' ');
    }
    return out;
}
