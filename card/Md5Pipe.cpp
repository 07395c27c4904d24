/*
 * Hashes a byte stream on a worker thread. Update copies bytes into the current block, and each
 * full block is queued in m_full under m_mutex for Hash, which digests blocks in queue order and
 * returns each cleared buffer to m_free. HandOver reuses a free buffer, or creates one while
 * m_blocks is below kBlocks, and otherwise waits, so no more than kBlocks blocks exist. Final
 * queues the partial block, closes the queue and joins the thread before reading the digest.
 */
#include "card/Md5Pipe.h"

#include <algorithm>
#include <cstring>

CMd5Pipe::CMd5Pipe() {
    m_current.reserve(kBlockSize);
    m_thread = std::thread([this] { Hash(); });
}

CMd5Pipe::~CMd5Pipe() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CMd5Pipe::Hash() {
    for (;;) {
        std::vector<char> block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_full.empty() || m_closed; });
            // This is reached only once the queue is closed and empty, so blocks queued before
            // closing are still hashed.
            if (m_full.empty())
                return;
            block = std::move(m_full.front());
            m_full.pop_front();
        }
        m_md5.Update(block.data(), block.size());
        block.clear();
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(block));
        m_changed.notify_all();
    }
}

void CMd5Pipe::HandOver() {
    std::unique_lock lock(m_mutex);
    m_full.push_back(std::move(m_current));
    m_changed.notify_all();
    // A new current block: a free one, or a new one while the bound allows, or wait for the thread.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_blocks < kBlocks; });
    if (!m_free.empty()) {
        m_current = std::move(m_free.back());
        m_free.pop_back();
    } else {
        ++m_blocks;
        m_current = std::vector<char>();
        m_current.reserve(kBlockSize);
    }
}

void CMd5Pipe::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Example: with 1048000 bytes held and 1000 fed, 576 bytes complete the block and go to
        // the thread, and 424 start the next block.
        const std::size_t count = std::min(size, kBlockSize - m_current.size());
        m_current.insert(m_current.end(), bytes, bytes + count);
        bytes += count;
        size -= count;
        if (m_current.size() == kBlockSize)
            HandOver();
    }
}

bool CMd5Pipe::Final(unsigned char digest[16]) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_current.empty())
            m_full.push_back(std::move(m_current));
        m_current.clear();
        m_closed = true;
    }
    m_changed.notify_all();
    // Joining first means the thread no longer touches m_md5 when the digest is read.
    if (m_thread.joinable())
        m_thread.join();
    return m_md5.Final(digest);
}
