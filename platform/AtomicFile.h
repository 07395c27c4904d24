#pragma once

#include <cstddef>
#include <filesystem>

namespace platform {

// Writes the whole file under a temporary name in its folder, then renames it over the old one, so
// the real name holds either the old or the new content, never a half. Renaming replaces a symbolic
// link itself: the write never goes through a link. False when anything failed (nothing changed).
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);

} // namespace platform
