#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

// A temporary card folder that is the current directory while the object lives.
class TempCard {
public:
    TempCard();
    ~TempCard();

    std::filesystem::path Root() const;
    // Writes a file below the card root (folders created), path with "/".
    void Write(const std::string& path, const QByteArray& content) const;
    QByteArray Read(const std::string& path) const;
    bool Exists(const std::string& path) const;

private:
    QTemporaryDir m_dir;
    std::filesystem::path m_previous;
};
