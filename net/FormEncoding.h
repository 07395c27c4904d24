#pragma once

#include <QString>

// A value for an application/x-www-form-urlencoded body: its UTF-8 bytes, letters, digits and "-._~"
// unchanged, every other byte as %XX. So "&", "=", "+" and "%" in a password reach the server intact.
QString FormValue(const QString& value);
