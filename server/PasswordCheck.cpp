/*
 * Keeps one process-wide checker: its semaphore limits how many Argon2id verifications run at
 * once, and its constructor hashes a random secret once, so that Verify can check an empty hash
 * against it.
 */
#include "server/PasswordCheck.h"

#include <sodium.h>

#include <algorithm>
#include <thread>

CPasswordCheck& CPasswordCheck::Instance() {
    static CPasswordCheck check;
    return check;
}

unsigned CPasswordCheck::MaxAtOnce() {
    // A one-core machine still gets 2 slots and 64 cores get 64; hardware_concurrency returns 0
    // when unknown, which also clamps to 2.
    return std::clamp(std::thread::hardware_concurrency(), 2u, 256u);
}

CPasswordCheck::CPasswordCheck() : m_slots(static_cast<std::ptrdiff_t>(MaxAtOnce())) {
    // The stand-in is hashed like every stored password, with a random password nobody knows.
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, reinterpret_cast<const char*>(secret), sizeof secret,
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) == 0)
        m_stand_in = hash;
}

bool CPasswordCheck::Verify(const std::string& hash, const std::string& password) {
    const std::string& checked = hash.empty() ? m_stand_in : hash;
    m_slots.acquire();
    const bool matches = crypto_pwhash_str_verify(checked.c_str(), password.c_str(), password.size()) == 0;
    m_slots.release();
    return matches && !hash.empty();
}
