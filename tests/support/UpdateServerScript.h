#pragma once

#include "tests/support/FakeUpdateServer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A catalog of device files served the way the update server does: "L" and the list on update.php,
// "BF" and the file on get.php.
struct ServedFile {
    ServedFile(std::string name, std::string content, unsigned char byRevision = 0, std::string revision = {},
               std::string listedDigest = {})
        : name(std::move(name)), content(std::move(content)), byRevision(byRevision), revision(std::move(revision)),
          listedDigest(std::move(listedDigest)) {}

    std::string name; // card path with backslashes
    std::string content;
    unsigned char byRevision = 0;
    std::string revision;                  // up to 15 bytes
    std::string listedDigest;              // 16 bytes; the content's MD5 when empty
    std::uint32_t listedSize = UINT32_MAX; // the content's size when not set
};

std::string Md5(const std::string& content);
// One 284-byte entry (size big-endian, or little-endian for "ver.dat").
std::string EncodeEntry(const ServedFile& file, bool littleEndian = false, const std::string& digest = {});
std::string ListAnswer(const std::vector<ServedFile>& files);

// Answers update.php with the list and get.php with "BF" and the file at the posted position.
void ServeCatalog(FakeUpdateServer& server, const std::vector<ServedFile>& files);
