#include "update/CardStateFiles.h"

bool ReadPassIni(QString&, QString&) {
    // Not built yet: the card state files arrive with their own issue.
    return false;
}
