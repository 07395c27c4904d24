/*
 * Gives each test a fresh temporary folder that is the working directory for the object's
 * lifetime, and restores the previous working directory when the object is destroyed. Write, Read
 * and Exists all resolve a relative path below Root(), so a test can also use bare relative paths
 * while the object lives.
 */
#include "tests/support/TempCard.h"

#include <fstream>
#include <iterator>

// m_dir is declared before m_previous, so the temporary folder already exists when the body calls
// Root(), and the old directory is saved before the switch.
TempCard::TempCard() : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(Root());
}

// The body runs before the members are destroyed, so the process leaves the folder before
// QTemporaryDir removes it.
TempCard::~TempCard() {
    std::filesystem::current_path(m_previous);
}

std::filesystem::path TempCard::Root() const {
    return std::filesystem::path(m_dir.path().toStdString());
}

void TempCard::Write(const std::string& path, const QByteArray& content) const {
    // Building the path from char8_t makes std::filesystem read the bytes as UTF-8, so non-ASCII
    // names such as the manual test's folder map to the intended file.
    const auto file = Root() / std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str()));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.constData(), content.size());
}

QByteArray TempCard::Read(const std::string& path) const {
    std::ifstream in(Root() / std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so the result is an empty array
    // rather than an error.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray(content.data(), static_cast<qsizetype>(content.size()));
}

bool TempCard::Exists(const std::string& path) const {
    return std::filesystem::exists(Root() / std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())));
}
