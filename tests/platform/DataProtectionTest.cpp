/*
 * Checks that ProtectData seals bytes with a per-user key kept in that user's configuration
 * folder, and that UnprotectData returns them only to the same user and only while the sealed
 * bytes are intact. Each User points XDG_CONFIG_HOME at its own temporary folder, so the most
 * recently constructed User is the active one.
 */
#include "platform/DataProtection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Each object is one user: its own configuration folder and so its own key.
class User {
public:
    User() { Become(); }
    void Become() const { setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1); }
    std::filesystem::path KeyFile() const {
        return std::filesystem::path(m_home.path().toStdString()) / "quelmar" / "protection.key";
    }

private:
    QTemporaryDir m_home;
};

TEST(DataProtectionTest, SameUserGetsTheBytesBack) {
    User user;
    const QByteArray secret = "p&ss=w%rd 大";
    const auto sealed = platform::ProtectData(secret);
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->contains(secret)) << "never stored in the clear";
    EXPECT_EQ(platform::UnprotectData(*sealed), secret);
    EXPECT_NE(platform::ProtectData(secret), sealed) << "a fresh nonce every time";
    // The key file must be readable and writable by its owner only.
    const auto mode = std::filesystem::status(user.KeyFile()).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(DataProtectionTest, AnotherUserOrDamagedBytesFailCleanly) {
    User first;
    const auto sealed = platform::ProtectData("secret");
    ASSERT_TRUE(sealed);

    QByteArray damaged = *sealed;
    // Flipping one bit of the last byte must make unsealing fail instead of returning altered
    // bytes.
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 1);
    EXPECT_FALSE(platform::UnprotectData(damaged));
    EXPECT_FALSE(platform::UnprotectData(sealed->left(10)));
    EXPECT_FALSE(platform::UnprotectData(QByteArray()));
    QByteArray otherVersion = *sealed;
    // The first byte marks the format, and the value 2 is refused.
    otherVersion[0] = 2;
    EXPECT_FALSE(platform::UnprotectData(otherVersion));

    // The new user's configuration folder is empty, so no key exists for it.
    User second;
    EXPECT_FALSE(platform::UnprotectData(*sealed));
    EXPECT_FALSE(std::filesystem::exists(second.KeyFile())) << "unprotecting never creates a key";
}

} // namespace
