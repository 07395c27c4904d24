/*
 * Looks at the requested card files ahead of the caller's loop on helper threads and hands each
 * result back by its index. Helpers claim indices from an atomic counter, store each result under
 * the mutex and wake every waiter, while Take blocks on the condition variable until its own index
 * is done. Once Written has recorded a file as replaced, Take looks at that file again instead of
 * using the earlier result. The destructor lets helpers finish their current file, then joins
 * them.
 */
#include "card/CardDigests.h"

#include "card/CardPath.h"
#include "card/FileDigest.h"
#include "platform/AtomicFile.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

// Names that a FAT card takes for the same file compare equal: case, separators, "." parts.
std::string SameFileKey(std::string_view name) {
    // Example: "DATA\.\f.bin" and "data/F.BIN" both become "data/f.bin" once "." parts are dropped
    // and case is folded.
    const QString path = QString::fromStdString(CardFilePath(name).lexically_normal().string());
    return path.toCaseFolded().toStdString();
}

} // namespace

CCardDigests::CCardDigests(std::vector<Request> requests, unsigned threads)
    : m_requests(std::move(requests)), m_results(m_requests.size()), m_done(m_requests.size(), false) {
    // At least one helper starts even when threads is 0; otherwise Take would wait forever.
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        m_helpers.emplace_back([this] { Help(); });
}

CCardDigests::~CCardDigests() {
    m_stop = true;
    for (std::thread& helper : m_helpers)
        helper.join();
}

void CCardDigests::Help() {
    // Each fetch-and-increment hands an index to exactly one helper; m_stop ends the loop after
    // the current file.
    for (std::size_t i = m_next++; i < m_requests.size() && !m_stop; i = m_next++) {
        const Result result = Look(m_requests[i]);
        std::lock_guard lock(m_mutex);
        m_results[i] = result;
        m_done[i] = true;
        m_ready.notify_all();
    }
}

CCardDigests::Result CCardDigests::Take(std::size_t i) {
    const Request& request = m_requests.at(i);
    {
        std::unique_lock lock(m_mutex);
        if (m_written.empty() || !m_written.contains(SameFileKey(request.name))) {
            m_ready.wait(lock, [&] { return m_done[i]; });
            return m_results[i];
        }
    }
    return Look(request);
}

void CCardDigests::Written(std::string_view name) {
    const std::string key = SameFileKey(name);
    std::lock_guard lock(m_mutex);
    m_written.insert(key);
}

CCardDigests::Result CCardDigests::Look(const Request& request) {
    Result result;
    if (request.name.empty())
        return result;
    const platform::CFileHandle file = platform::OpenRegularFile(CardFilePath(request.name));
    struct stat info;
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0)
        return result;
    result.regular = true;
    result.size = static_cast<std::uint64_t>(info.st_size);
    // The content is read only when it is wanted and the size matches; otherwise digested stays
    // false.
    if (request.wanted && result.size == request.size)
        result.digested = ComputeMd5(file.Get(), result.digest);
    return result;
}
