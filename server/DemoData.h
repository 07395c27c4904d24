#pragma once

#include "server/DataFolder.h"

#include <string>

// Creates the folders and the database of a data folder; false with a reason when it cannot.
bool InitDataFolder(const DataFolder& data, std::string* error);

// The demo data set: a few dozen device files in folders (Reports\table.css among them, one file
// compared by revision), an English manual, and the device DEMO00001 (password "demo-pass") whose
// owner is registered and confirmed.
bool MakeDemoData(const DataFolder& data, std::string* error);
