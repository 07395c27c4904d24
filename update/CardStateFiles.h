#pragma once

#include <QString>

// Fills serial and password from the card's "pass.ini" when it provides them. Returns false, with
// nothing changed, when the file cannot be opened; the caller then moves nothing into the controls.
bool ReadPassIni(QString& serial, QString& password);
