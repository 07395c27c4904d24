#pragma once

#include "core/UpdateJob.h"

#include <QByteArray>

class CHttpRequest;

// On the answer "Client Update: <address>": streams the new client into a file next to this one,
// checks its signature (block by block) and that its signed version is higher than this client's, and
// asks the window to restart with it. True when the restart was asked for.
bool DownloadClient(UpdateJob& job, CHttpRequest& clientRequest, const QByteArray& address);

// At start with switch "e": hands the client's file name over from the old client to this one.
void CleanUpClient();
// The same for the program file at programPath (the running one in CleanUpClient).
void CleanUpClientAt(const QString& programPath);

// On the restart request: starts the downloaded client with the single argument "/e".
void StartNewClient();
