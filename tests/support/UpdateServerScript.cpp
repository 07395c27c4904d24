/*
 * Builds the answers a fake update server gives for a catalog of device files. ServeCatalog is the
 * entry point: it fixes the login answer (ListAnswer, which is made of EncodeEntry records) and
 * installs a handler that returns a file's content by its posted list position. EncodeEntry uses
 * Md5 unless a digest is passed in or listed.
 */
#include "tests/support/UpdateServerScript.h"

#include <openssl/evp.h>

#include <cstring>

std::string Md5(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(content.data(), content.size(), digest, &length, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string EncodeEntry(const ServedFile& file, bool littleEndian, const std::string& digest) {
    // Fixed layout: name in bytes 0–247, size in 248–251, revision in 252–266, the flag byte at
    // 267 and the digest in 268–283. Unused bytes stay zero.
    std::string entry(284, '\0');
    std::memcpy(entry.data(), file.name.data(), std::min<size_t>(file.name.size(), 248));
    const std::uint32_t size =
        file.listedSize != UINT32_MAX ? file.listedSize : static_cast<std::uint32_t>(file.content.size());
    // Big-endian takes shift 24 first. For a size of 1000 (0x3E8) that gives 00 00 03 E8, and
    // little-endian gives E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        entry[248 + i] = static_cast<char>(size >> (littleEndian ? 8 * i : 24 - 8 * i));
    std::memcpy(entry.data() + 252, file.revision.data(), std::min<size_t>(file.revision.size(), 15));
    entry[267] = static_cast<char>(file.byRevision);
    // An explicit digest wins, then the listed one, then the real MD5 of the content. This lets
    // tests record one digest and list another.
    const std::string md5 = !digest.empty()              ? digest
                            : !file.listedDigest.empty() ? file.listedDigest
                                                         : Md5(file.content);
    std::memcpy(entry.data() + 268, md5.data(), 16);
    return entry;
}

std::string ListAnswer(const std::vector<ServedFile>& files) {
    std::string answer = "L";
    answer += '\0';
    // The entry count follows "L" and a zero byte as two bytes, high byte first, so the header is
    // 4 bytes. One entry makes a 288-byte answer.
    answer += static_cast<char>(files.size() >> 8);
    answer += static_cast<char>(files.size() & 0xFF);
    for (const ServedFile& file : files)
        answer += EncodeEntry(file);
    return answer;
}

void ServeCatalog(FakeUpdateServer& server, const std::vector<ServedFile>& files) {
    // The cookie lets tests check that later requests carry the login's session.
    server.Respond("update.php", FakeUpdateServer::Response{200, ListAnswer(files), {{"Set-Cookie", "session=job1"}}});
    // files is captured by value, so the handler keeps serving after the caller's vector is gone.
    server.SetHandler([files](const FakeUpdateServer::Request& request) {
        FakeUpdateServer::Response response;
        // Only get.php requests whose body starts with "f=" are served. rfind at position 0 is a
        // prefix test.
        if (request.target.find("get.php") != std::string::npos && request.body.rfind("f=", 0) == 0) {
            const int position = std::stoi(request.body.substr(2));
            // The closing "f=-1" and any position past the end get a default-constructed Response
            // with no body.
            if (position >= 0 && position < static_cast<int>(files.size()))
                response.body = "BF" + files[static_cast<size_t>(position)].content;
        }
        return response;
    });
}
