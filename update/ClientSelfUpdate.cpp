#include "update/ClientSelfUpdate.h"

bool DownloadClient(UpdateJob&, CHttpRequest&, const QByteArray&) {
    // Not built yet: the self-update arrives with its own issue.
    return false;
}

void CleanUpClient() {
    // Not built yet: the self-update arrives with its own issue.
}

void StartNewClient() {
    // Not built yet: the self-update arrives with its own issue.
}
