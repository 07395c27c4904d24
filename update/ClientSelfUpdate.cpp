#include "update/ClientSelfUpdate.h"

void CleanUpClient() {
    // Not built yet: the self-update arrives with its own issue.
}

void StartNewClient() {
    // Not built yet: the self-update arrives with its own issue.
}
