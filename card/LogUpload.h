#pragma once

#include <QString>

#include <filesystem>

class CHttpRequest;

// What all levels of one log walk share: the request object of the preceding login (its cookies go
// along) and the failure flag, which once set stops every deletion and removal.
struct LogUploadWalk {
    explicit LogUploadWalk(CHttpRequest& request) : request(request) {}

    CHttpRequest& request;
    bool failed = false;
    std::filesystem::path root; // the log root, set when the walk enters it
};

// The device's log folder: "logs" in the folder that holds the program file (the card's root). Empty
// when the program's path is unknown: then no log goes out.
QString LogRoot(const QString& programPath);

// Uploads every file below the named folder (relative to the current directory, or absolute),
// announcing each subfolder first, and deletes what the server accepted as long as nothing failed.
// The files of a folder whose announcement the server refused are neither uploaded nor deleted.
// Symbolic links are neither followed, uploaded nor deleted. The current directory is restored.
void UploadLogDirectory(LogUploadWalk& walk, const QString& name, const QString& pattern);
