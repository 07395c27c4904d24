#pragma once

#include "card/FileDigest.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// MD5 of bytes fed piece by piece, computed on a thread of its own while the caller goes on with the
// next piece (a download hashes as fast as it arrives). The bytes wait in a few blocks of 1 MiB: when
// they are all taken, Update waits for the thread, so memory stays bounded.
class CMd5Pipe {
public:
    CMd5Pipe();
    ~CMd5Pipe();
    CMd5Pipe(const CMd5Pipe&) = delete;
    CMd5Pipe& operator=(const CMd5Pipe&) = delete;

    void Update(const void* data, std::size_t size);
    // Waits for every byte fed; false when the digest could not be computed.
    bool Final(unsigned char digest[16]);

    static constexpr std::size_t kBlockSize = 1024 * 1024;
    static constexpr std::size_t kBlocks = 4;

private:
    void Hash();
    void HandOver(); // the current block goes to the thread

    CMd5 m_md5;
    std::vector<char> m_current;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<char>> m_full; // waiting for the thread, in order
    std::vector<std::vector<char>> m_free;
    std::size_t m_blocks = 1; // blocks in use or waiting, the current one included
    bool m_closed = false;
    std::thread m_thread;
};
