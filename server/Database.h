#pragma once

#include "server/Storage.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The server's state: devices with their Argon2id password hashes, the owners' registrations, and login
// sessions, in the storage the connection setting names (an SQLite file by default, or PostgreSQL for
// several server processes). One connection, used under a lock.
class CDatabase {
public:
    enum class Login { Unknown, WrongPassword, NotRegistered, Unconfirmed, Ready };

    struct Registration {
        std::string name, company, distributor, zip, address1, address2, phone, fax, email, lang;
    };

    struct Session {
        std::string serial;
        std::vector<std::string> list; // the file names the login answered with; empty once ended
        std::string logDirectory;      // the folder announced last, below the device's log folder
        bool listEnded = false;        // the list was closed with f=-1 (by any server process)
    };

    CDatabase();
    ~CDatabase();
    // An SQLite file's path, or a PostgreSQL connection URI (see OpenStorage). Creates the schema.
    bool Open(const std::string& url, std::string* error);

    bool AddDevice(const std::string& serial, const std::string& password, std::string* error);
    Login CheckLogin(const std::string& serial, const std::string& password);
    void SetNotify(const std::string& serial, bool notify);

    // Stores the registration as waiting for its confirmation; returns the confirmation token.
    std::optional<std::string> StoreRegistration(const std::string& serial, const Registration& registration);
    // By token (the link of the confirmation mail) or by serial number; false when nothing matched.
    bool ConfirmByToken(const std::string& token);
    bool ConfirmBySerial(const std::string& serial);

    std::string CreateSession(const std::string& serial, const std::vector<std::string>& list);
    // The session of a token while it is valid; its list only when asked for (it can be long).
    std::optional<Session> FindSession(const std::string& token, bool withList = true);
    void EndSessionList(const std::string& token);
    void SetSessionLogDirectory(const std::string& token, const std::string& directory);

private:
    std::unique_ptr<IStorage> m_storage;
    std::mutex m_mutex;
};
