/*
 * Checks the policy documents that are compiled in as chunk arrays against their RTF source files,
 * and checks the chunk stream callback of CAgreeDialog. Each chunk array, joined, must equal its
 * file with the CR and LF bytes removed, and each chunk must be short, 7-bit, free of line breaks
 * and must not split an RTF control word. The callback test drives PolicyStreamCallback through
 * its static chunk index, which it resets by assigning through ChunkIndex().
 */
#include "res/PolicyDocuments.h"
#include "registration/AgreeDialog.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Document {
    const char* file;
    const char* const* chunks;
};

const Document kDocuments[] = {{QUELMAR_SOURCE_DIR "/res/policy_en.rtf", kPolicyEnglish},
                               {QUELMAR_SOURCE_DIR "/res/policy_ja.rtf", kPolicyJapanese}};

TEST(PolicyDocumentsTest, ChunksJoinedGiveTheRtfFileWithoutItsLineBreaks) {
    for (const Document& document : kDocuments) {
        QFile file(QString::fromUtf8(document.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << document.file;
        QByteArray expected = file.readAll();
        // Line breaks carry no meaning between RTF tokens here, so the chunks leave them out and
        // the comparison removes them from the file.
        expected.replace("\r", "").replace("\n", "");
        ASSERT_TRUE(expected.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1041"));
        ASSERT_TRUE(expected.endsWith("}"));

        QByteArray joined;
        int count = 0;
        for (; document.chunks[count] != nullptr; ++count) {
            const QByteArray chunk(document.chunks[count]);
            EXPECT_LE(chunk.size(), 341) << count;
            EXPECT_FALSE(chunk.contains('\n') || chunk.contains('\r')) << count;
            for (char c : chunk)
                EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "plain 7-bit RTF";
            // No boundary inside a control word, its parameter or an escape.
            const char* next = document.chunks[count + 1];
            if (next != nullptr) {
                // Matches a chunk ending in a backslash, optionally followed by a control word
                // with an optional negative number, or by \' with at most one hex digit, so the
                // token may still continue in the next chunk.
                static const QRegularExpression openWord(QStringLiteral("\\\\([a-zA-Z]+-?[0-9]*|'[0-9a-fA-F]?)?$"));
                const auto match = openWord.match(QString::fromLatin1(chunk.right(40)));
                if (match.hasMatch()) {
                    const char following = next[0];
                    // A cut escape \' is always a failure; a control word is open only when the
                    // next chunk begins with a letter, digit or '-', which would extend it.
                    EXPECT_TRUE(match.captured(1).startsWith(u'\'')
                                    ? false
                                    : !std::isalnum(static_cast<unsigned char>(following)) && following != '-')
                        << count << ": " << chunk.right(20).constData() << " | " << next;
                }
            }
            joined += chunk;
        }
        EXPECT_EQ(joined, expected) << document.file;
        EXPECT_GT(count, 10);
    }
}

TEST(PolicyStreamCallbackTest, DeliversWholeChunksThatFit) {
    const char* const chunks[] = {"abc", "", "defg", "hi", nullptr};
    unsigned char buffer[16];
    long delivered = -1;
    // The chunk index is static and shared between calls, so each sequence starts by resetting it
    // to 0.
    CAgreeDialog::ChunkIndex() = 0;
    EXPECT_EQ(CAgreeDialog::PolicyStreamCallback(const_cast<char**>(chunks), buffer, 7, &delivered), 0u);
    // With size 7: "abc" (3), then the empty chunk (0), then "defg" (4) fill the buffer exactly;
    // "hi" would make 9 and waits for the next call.
    EXPECT_EQ(delivered, 7) << "an empty chunk passes, a chunk that exactly fills the space goes";
    EXPECT_EQ(std::memcmp(buffer, "abcdefg", 7), 0);
    EXPECT_EQ(CAgreeDialog::PolicyStreamCallback(const_cast<char**>(chunks), buffer, 7, &delivered), 0u);
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(CAgreeDialog::PolicyStreamCallback(const_cast<char**>(chunks), buffer, 7, &delivered), 0u);
    EXPECT_EQ(delivered, 0) << "the end of the list ends the stream";

    CAgreeDialog::ChunkIndex() = 0;
    // With size 3, "abc" fits and the empty chunk passes, leaving index 2; the next call stops at
    // "defg" (4 > 3), delivers 0 and leaves the index at 2.
    CAgreeDialog::PolicyStreamCallback(const_cast<char**>(chunks), buffer, 3, &delivered);
    EXPECT_EQ(delivered, 3);
    CAgreeDialog::PolicyStreamCallback(const_cast<char**>(chunks), buffer, 3, &delivered);
    EXPECT_EQ(delivered, 0) << "a chunk that does not fit is never split";
    EXPECT_EQ(CAgreeDialog::ChunkIndex(), 2);
}

} // namespace
