#pragma once

#include "platform/ui/DialogTemplate.h"

namespace res {

constexpr int IDD_QUELMARUP_DIALOG = 102;
constexpr int IDD_REGISTRATION = 129;
constexpr int IDD_WIFI_SETTINGS = 130;
constexpr int IDD_AGREEMENT = 131;
constexpr int IDR_MAINFRAME = 128;

// The template with that id; every id the program uses exists.
const platform::DialogTemplate& DialogTemplate(int id);

} // namespace res
