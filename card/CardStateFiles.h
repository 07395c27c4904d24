#pragma once

#include "card/FileEntry.h"

#include <QString>

// Fills serial and password from the card's "pass.ini" when it provides them; a value it cannot give
// leaves its field as it was. Returns false, with nothing changed, when the file cannot be opened.
bool ReadPassIni(QString& serial, QString& password);

// Replaces "pass.ini": the serial number in plain text, the password protected for the current user
// (left out when protection fails). CR CR LF line ends. False when the file could not be written.
bool WritePassIni(const QString& serial, const QString& password);

// Replaces "ver.dat" with the entries in order, sizes little-endian. False when it could not be written.
bool WriteVerDat(const FileEntry* entries, int count);
