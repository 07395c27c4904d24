#include "wifi/WifiSettings.h"

void ShowWifiSettings(const QString&) {
    // Not built yet: the Wi-Fi settings arrive with their own issue.
}
