#include "card/FileDigest.h"

#include "card/CardPath.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

constexpr int kMaxPathUnits = 1023; // the path buffer holds 1024 UTF-16 code units with the terminator
constexpr size_t kReadBlock = 64 * 1024;

} // namespace

bool ComputeFileMd5(const char* utf8Path, unsigned char digest[16]) {
    const QString path = QString::fromUtf8(utf8Path);
    if (path.size() > kMaxPathUnits)
        return false;

    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return false;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(CardFilePath(path).c_str(), "rb"));
    if (!file)
        return false;
    std::vector<unsigned char> block(kReadBlock);
    size_t count = 0;
    while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        if (EVP_DigestUpdate(context.get(), block.data(), count) != 1)
            return false;
    }
    if (std::ferror(file.get()))
        return false;

    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), result, &length) != 1 || length != 16)
        return false;
    std::memcpy(digest, result, 16);
    return true;
}
