#pragma once

#include <QString>

#include <filesystem>

// After an update brought a new Reports\table.css: copies it over every table.css in the folders below
// Reports (any depth, exact-case name, links not followed) and into AppData\Farrow\Reports.
// Reports nothing.
void InstallReportStyleSheet();

// Walks one folder below the source folder; copies source\table.css over the folder's table.css.
void PropagateStyleSheet(const std::filesystem::path& source, const QString& name);

// Creates the folders of a card path (backslashes; at most its first 248 characters are looked at).
// Returns true at the first folder that cannot be created, false when all exist or were created. An
// existing file of a folder's name counts as there; the file's creation then fails instead.
bool CreateParentDirectories(const QString& path);
