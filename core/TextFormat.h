#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

// One argument of FormatText: a text or an integer.
struct FormatArg {
    FormatArg(const QString& text) : text(text), isText(true) {}
    FormatArg(const char16_t* text) : text(QString::fromUtf16(text)), isText(true) {}
    FormatArg(int value) : number(value) {}
    FormatArg(unsigned value) : number(value) {}
    FormatArg(long value) : number(value) {}
    FormatArg(unsigned long value) : number(static_cast<std::int64_t>(value)) {}
    FormatArg(long long value) : number(value) {}

    QString text;
    std::int64_t number = 0;
    bool isText = false;
};

// The printf formats of the catalog and the Parts: %s, %d, %u, %lu, %X with a zero-padded width
// (%02X), and %%. A missing argument formats as nothing.
QString FormatText(const QString& format, std::initializer_list<FormatArg> args);
