#pragma once

#include <cstddef>

typedef struct evp_md_ctx_st EVP_MD_CTX;

// MD5 of bytes fed piece by piece.
class CMd5 {
public:
    CMd5();
    ~CMd5();
    CMd5(const CMd5&) = delete;
    CMd5& operator=(const CMd5&) = delete;

    void Update(const void* data, std::size_t size);
    // False when the digest could not be computed.
    bool Final(unsigned char digest[16]);

private:
    EVP_MD_CTX* m_context;
    bool m_ok;
};

// MD5 of what an open file holds from its current position to its end.
bool ComputeMd5(int fd, unsigned char digest[16]);

// MD5 of a card file's whole content. utf8Path is relative to the card root, with backslashes; only a
// regular file reached without a symbolic link is read. Returns true and writes the 16 digest bytes
// when the whole file could be read; otherwise false with digest untouched.
bool ComputeFileMd5(const char* utf8Path, unsigned char digest[16]);
