#pragma once

#include <optional>
#include <string>
#include <string_view>

// Names that come from devices, checked before they touch the file system: one plain name (no
// separators, not "." or "..", no control characters, no colon, at most 255 bytes).
bool IsSafeName(std::string_view name);

// A "/"-separated folder path of safe names (at most 16 deep); nothing when any part is unsafe.
std::optional<std::string> SafeRelativeFolder(std::string_view path);

// A serial number usable as a folder name: letters, digits, "-" and "_".
bool IsSafeSerial(std::string_view serial);
