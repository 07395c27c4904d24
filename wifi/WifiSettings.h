#pragma once

#include <QString>

// Opens the Wi-Fi settings dialog, modal, for the device with that serial number.
void ShowWifiSettings(const QString& serial);
