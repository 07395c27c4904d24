#pragma once

#include <semaphore>
#include <string>

// Argon2id password checks, a few at a time: each takes its memory (64 MiB), so a crowd of logins
// waits in line instead of raising the server's memory with every thread. A login for a serial number
// that does not exist pays the same check against a hash made for that purpose, so that the answer's
// time does not tell which serial numbers exist.
class CPasswordCheck {
public:
    static CPasswordCheck& Instance();

    // True when the password matches the stored hash. An empty hash never matches, at the same cost.
    bool Verify(const std::string& hash, const std::string& password);

    // How many checks run at once: one per core, at least two.
    static unsigned MaxAtOnce();

private:
    CPasswordCheck();

    std::string m_stand_in; // the hash an unknown serial number is checked against
    std::counting_semaphore<256> m_slots;
};
