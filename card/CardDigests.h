#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The card's copies of the listed files, looked at ahead of the file loop on helper threads, so that
// the check runs on every core while the loop goes on in the list's order. Each file is opened once
// (a regular file reached without a link) and read once, for its MD5, only when its size is the
// listed one and its digest is wanted.
class CCardDigests {
public:
    struct Request {
        std::string name;   // card path with backslashes; empty: nothing to look at
        std::uint64_t size; // the listed size
        bool wanted;        // whether the digest matters when the size is right
    };
    struct Result {
        bool regular = false; // a regular file exists under the name
        std::uint64_t size = 0;
        bool digested = false;
        unsigned char digest[16] = {};
    };

    CCardDigests(std::vector<Request> requests, unsigned threads);
    ~CCardDigests();
    CCardDigests(const CCardDigests&) = delete;
    CCardDigests& operator=(const CCardDigests&) = delete;

    // The result for request i, once a helper has it. A file the caller wrote since (under any name
    // that is the same card file) is looked at again, on the calling thread.
    Result Take(std::size_t i);
    // The caller replaced this card file.
    void Written(std::string_view name);

    // The result for one request, on the calling thread.
    static Result Look(const Request& request);

private:
    void Help();

    const std::vector<Request> m_requests;
    std::vector<Result> m_results;
    std::vector<bool> m_done;
    std::set<std::string> m_written; // card files replaced, in a form where aliases compare equal
    std::atomic<std::size_t> m_next = 0;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::thread> m_helpers;
};
