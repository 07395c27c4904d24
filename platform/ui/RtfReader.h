#pragma once

#include <QByteArray>

class QTextDocument;

namespace platform {

// A small RTF reader for the documents the program shows: groups, paragraphs and line breaks, bold,
// italic, underline, font sizes, the font table's character sets (bytes of \fcharset128 fonts are
// Shift-JIS, of other fonts Windows-1252), \'hh, \uN with \ucN, and ignorable destinations skipped.
// Replaces the document's content.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);

} // namespace platform
