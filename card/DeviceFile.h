#pragma once

#include <cstddef>
#include <string_view>

// A name from the server's list that is a plain path below the card's root: not empty, not beginning
// with a backslash or slash, no drive colon, no ".." component, no control character.
bool IsPlainCardPath(std::string_view name);

// True when a folder on the name's path exists as a symbolic link: nothing is created through it.
bool PassesThroughLink(std::string_view name);

// Writes a downloaded file under a temporary name in its folder and renames it over the old one. A
// folder on its path that is a symbolic link counts as a file that cannot be created: the write never
// goes through a link. False when the file could not be written (the old one is then untouched).
bool WriteDeviceFile(std::string_view name, const char* data, std::size_t size);
