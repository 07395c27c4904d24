#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// So that failed expectations show the text, not bytes.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
