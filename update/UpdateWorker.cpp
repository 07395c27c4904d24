#include "update/UpdateWorker.h"

int RunUpdate(UpdateJob&) {
    // Not built yet: the update worker arrives with its own issue.
    return 0;
}
