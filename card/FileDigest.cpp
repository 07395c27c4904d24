/*
 * Computes MD5 through OpenSSL's EVP interface. CMd5 wraps one digest context, and a failed step
 * clears m_ok for good, so Final reports the failure. ComputeMd5 feeds a descriptor through it in
 * 256 KiB reads. ComputeFileMd5 opens a card path with OpenRegularFile and hashes the file from
 * its start.
 */
#include "card/FileDigest.h"

#include "card/CardPath.h"
#include "platform/AtomicFile.h"

#include <QString>

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxPathUnits = 1023; // the path buffer holds 1024 UTF-16 code units with the terminator
constexpr std::size_t kReadBlock = 256 * 1024;

} // namespace

CMd5::CMd5() : m_context(EVP_MD_CTX_new()) {
    m_ok = m_context != nullptr && EVP_DigestInit_ex(m_context, EVP_md5(), nullptr) == 1;
}

CMd5::~CMd5() {
    EVP_MD_CTX_free(m_context);
}

void CMd5::Update(const void* data, std::size_t size) {
    // Once m_ok is false, later pieces are not passed to OpenSSL.
    m_ok = m_ok && EVP_DigestUpdate(m_context, data, size) == 1;
}

bool CMd5::Final(unsigned char digest[16]) {
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ok || EVP_DigestFinal_ex(m_context, result, &length) != 1 || length != 16)
        return false;
    std::memcpy(digest, result, 16);
    return true;
}

bool ComputeMd5(int fd, unsigned char digest[16]) {
    CMd5 md5;
    std::vector<unsigned char> block(kReadBlock);
    for (;;) {
        const ssize_t count = ::read(fd, block.data(), block.size());
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        md5.Update(block.data(), static_cast<std::size_t>(count));
    }
    return md5.Final(digest);
}

bool ComputeFileMd5(const char* utf8Path, unsigned char digest[16]) {
    const QString path = QString::fromUtf8(utf8Path);
    // A path of more than 1023 UTF-16 units is refused before anything is opened; 1024 units gives
    // false.
    if (path.size() > kMaxPathUnits)
        return false;
    const platform::CFileHandle file = platform::OpenRegularFile(CardFilePath(path));
    return file.IsOpen() && ComputeMd5(file.Get(), digest);
}
