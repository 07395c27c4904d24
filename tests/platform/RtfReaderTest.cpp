/*
 * Tests ReadRtf and StreamInRtf on RTF byte strings: the plain text, the character and paragraph
 * formats they produce, and the order of calls to the stream callback. A lambda finds the format
 * in force at a given offset of a block. FromChunks serves a null-terminated list of chunks one
 * per call through a Chunks cookie, which keeps the index of the next chunk.
 */
#include "platform/ui/RtfReader.h"
#include "platform/ui/RichEdit.h"
#include "tests/support/QtPrinters.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QByteArray kSample = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1041"
                           "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset128 MS Gothic;}}\r\n"
                           "{\\*\\generator Test;}{\\colortbl;\\red0\\green0\\blue0;}{\\info{\\title Hidden}}\r\n"
                           "\\pard\\f0\\fs20 Caf\\'e9 {\\b bold}{\\i ital}{\\ul under\\ulnone  plain}\\par\n"
                           "\\f1\\'93\\'fa\\'96\\'7b\\uc2\\u35486\\'8c\\'ea!\\uc1\\u-28465?\\line x\\par\n"
                           "{\\fs40 big} \\{\\}\\\\\\tab end}";

TEST(RtfReaderTest, ReadsTextFormatsAndJapanese) {
    QTextDocument document;
    platform::ReadRtf(kSample, document);
    EXPECT_EQ(document.toPlainText(),
              QString::fromUtf16(u"Caf\u00e9 bolditalunder plain\n\u65e5\u672c\u8a9e!\u90cf\nx\nbig {}\\\tend"));

    const QTextBlock first = document.firstBlock();
    // Walks the block's fragments and returns the format of the one covering the offset, counted
    // from the block start; if no fragment covers it, a default format comes back.
    auto formatAt = [](const QTextBlock& block, int offset) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() - block.position() <= offset &&
                offset < fragment.position() - block.position() + fragment.length())
                return fragment.charFormat();
        }
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(first, 0).fontWeight(), QFont::Normal);
    // \fs20 is 20 half-points, so 10 pt; the later \fs40 gives 20 pt.
    EXPECT_EQ(formatAt(first, 0).fontPointSize(), 10.0);
    EXPECT_EQ(formatAt(first, 5).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(first, 9).fontItalic());
    EXPECT_TRUE(formatAt(first, 13).fontUnderline());
    EXPECT_FALSE(formatAt(first, 20).fontUnderline());
    const QTextBlock japanese = first.next();
    // Text set in \f1, the font whose charset is 128, must carry a family list that includes a
    // Japanese font.
    EXPECT_TRUE(formatAt(japanese, 0).fontFamilies().toStringList().contains(QStringLiteral("Noto Sans CJK JP")));
    EXPECT_EQ(formatAt(japanese.next(), 0).fontPointSize(), 20.0);
}

struct Chunks {
    const char* const* list;
    int index = 0;
};

// Copies one chunk only if its whole length fits in size, then moves on to the next; at the null
// entry, or when the chunk is too big, it delivers 0 and keeps the index where it is.
unsigned long FromChunks(void* cookie, unsigned char* buffer, long size, long* delivered) {
    auto* chunks = static_cast<Chunks*>(cookie);
    const char* chunk = chunks->list[chunks->index];
    *delivered = 0;
    if (chunk != nullptr && static_cast<long>(std::strlen(chunk)) <= size) {
        std::memcpy(buffer, chunk, std::strlen(chunk));
        *delivered = static_cast<long>(std::strlen(chunk));
        ++chunks->index;
    }
    return 0;
}

TEST(RtfReaderTest, ParagraphSpacingKeepsParagraphsApart) {
    QTextDocument document;
    platform::ReadRtf(QByteArrayLiteral("{\\rtf1\\pard\\sa120 One\\par Two\\par\\pard Three}"), document);
    ASSERT_EQ(document.blockCount(), 3);
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(0).blockFormat().bottomMargin(), 8.0) << "120 twips = 6 pt = 8 px";
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(1).blockFormat().bottomMargin(), 8.0);
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(2).blockFormat().bottomMargin(), 0.0) << "\\pard resets it";
}

TEST(RichEditTest, StreamInCallsUntilNothingIsDelivered) {
    const char* const list[] = {"{\\rtf1 Hel", "lo\\par Wor", "ld}", nullptr};
    Chunks chunks{list};
    QTextEdit edit;
    platform::StreamInRtf(edit, &FromChunks, &chunks);
    // Three chunks are taken; the fourth call reaches the null entry, delivers 0 and ends the
    // stream.
    EXPECT_EQ(chunks.index, 3);
    EXPECT_EQ(edit.toPlainText(), u"Hello\nWorld");
    EXPECT_EQ(edit.lineWrapMode(), QTextEdit::WidgetWidth);
}

} // namespace
