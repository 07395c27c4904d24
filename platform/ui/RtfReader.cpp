/*
 * Parses RTF into a QTextDocument, keeping text, paragraphs, bold, italic, underline, size,
 * paragraph spacing and Shift-JIS runs. RtfParser walks the bytes once and keeps a stack of
 * GroupState, pushed at each opening brace, so formatting ends with its group. Plain bytes gather
 * in m_bytes and are decoded and inserted by Flush, which must run before any change of font or
 * format so that earlier text keeps its own. The font table is read only for each font's character
 * set.
 */
#include "platform/ui/RtfReader.h"

#include <QFont>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cctype>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr int kShiftJisCharset = 128;

// Formatting and parsing state of one brace group; a new group starts as a copy of its parent.
struct GroupState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24; // \fs counts half points
    int font = 0;
    int unicodeSkip = 1; // \ucN: characters that follow \uN as its fallback
    bool skip = false;   // inside a destination that is not shown
    bool fontTable = false;
};

class RtfParser {
public:
    // m_rtf is held by reference, so the byte array must outlive the parser.
    RtfParser(const QByteArray& rtf, QTextDocument& document) : m_rtf(rtf), m_cursor(&document) {}

    void Parse() {
        // The root state stays at the bottom of the stack for the whole parse.
        m_groups.push_back(GroupState{});
        while (m_pos < m_rtf.size()) {
            const char c = m_rtf[m_pos];
            if (c == '{') {
                // Pending bytes are decoded with the outer group's font before the copied state
                // can change it.
                Flush();
                m_groups.push_back(m_groups.back());
                ++m_pos;
                // A group that opens with \* is hidden whole; its own \* then reaches
                // ControlSymbol, which ignores it.
                if (m_pos + 1 < m_rtf.size() && m_rtf[m_pos] == '\\' && m_rtf[m_pos + 1] == '*')
                    State().skip = true; // an ignorable destination
            } else if (c == '}') {
                Flush();
                // Closing the group that holds \fonttbl itself (its parent is outside the table)
                // forgets the last font number, so a later \fcharset cannot attach to it.
                if (State().fontTable && m_groups.size() >= 2 && !m_groups[m_groups.size() - 2].fontTable)
                    m_fontEntry = -1;
                // An unbalanced closing brace never pops the root state.
                if (m_groups.size() > 1)
                    m_groups.pop_back();
                ++m_pos;
            } else if (c == '\\') {
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                ++m_pos; // line breaks of the file mean nothing in RTF
            } else {
                TextByte(static_cast<unsigned char>(c));
                ++m_pos;
            }
        }
        Flush();
    }

private:
    GroupState& State() { return m_groups.back(); }

    // Reads one escape after a backslash: \'hh as a byte, a non-letter as a control symbol, and
    // otherwise letters plus an optional signed number as a control word.
    void ControlWord() {
        ++m_pos; // the backslash
        if (m_pos >= m_rtf.size())
            return;
        const char first = m_rtf[m_pos];
        if (first == '\'') {
            bool ok = false;
            const int byte = m_rtf.mid(m_pos + 1, 2).toInt(&ok, 16);
            // The three characters are consumed even when the hex digits don't parse, and such an
            // escape then shows nothing.
            m_pos += 3;
            if (ok)
                TextByte(static_cast<unsigned char>(byte)); // also one fallback character after \uN
            return;
        }
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++m_pos;
            ControlSymbol(first);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_pos])))
            ++m_pos;
        const QByteArray word = m_rtf.mid(start, m_pos - start);
        bool hasParameter = false;
        int parameter = 0;
        const qsizetype numberStart = m_pos;
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == '-')
            ++m_pos;
        while (m_pos < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_pos])))
            ++m_pos;
        // A lone minus is not a parameter: for \b- the position returns to the minus, which then
        // reads as text.
        if (m_pos > numberStart && !(m_pos == numberStart + 1 && m_rtf[numberStart] == '-')) {
            hasParameter = true;
            parameter = m_rtf.mid(numberStart, m_pos - numberStart).toInt();
        } else {
            m_pos = numberStart;
        }
        if (m_pos < m_rtf.size() && m_rtf[m_pos] == ' ')
            ++m_pos; // the delimiting space belongs to the control word
        Apply(word, hasParameter, parameter);
    }

    void ControlSymbol(char symbol) {
        switch (symbol) {
        case '\\':
        case '{':
        case '}':
            TextByte(static_cast<unsigned char>(symbol));
            break;
        case '~':
            // \~ is a no-break space and \_ a non-breaking hyphen.
            Text(QString(QChar(0x00A0)));
            break;
        case '_':
            Text(QString(QChar(0x2011)));
            break;
        case '\r':
        case '\n':
            Paragraph();
            break;
        default: // \* (handled at the group's start), \- and others show nothing
            break;
        }
    }

    // Acts on one control word; font-table words and skipped destinations return before any text
    // formatting is touched.
    void Apply(const QByteArray& word, bool hasParameter, int parameter) {
        static const QHash<QByteArray, char16_t> kCharacters = {
            {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"tab", u'\t'},
        };
        static const QList<QByteArray> kSkippedDestinations = {"colortbl",
                                                               "stylesheet",
                                                               "info",
                                                               "pict",
                                                               "object",
                                                               "header",
                                                               "footer",
                                                               "headerl",
                                                               "headerr",
                                                               "footerl",
                                                               "footerr",
                                                               "footnote",
                                                               "fldinst",
                                                               "themedata",
                                                               "latentstyles",
                                                               "listtable",
                                                               "listoverridetable",
                                                               "rsidtbl",
                                                               "generator",
                                                               "xmlnstbl",
                                                               "mmathPr",
                                                               "datastore"};

        GroupState& state = State();
        if (word == "fonttbl") {
            state.fontTable = true;
            return;
        }
        // Inside the table only \f and \fcharset count, so \f3 followed by \fcharset128 records
        // font 3 as Shift-JIS.
        if (state.fontTable) {
            if (word == "f" && hasParameter)
                m_fontEntry = parameter;
            else if (word == "fcharset" && hasParameter && m_fontEntry >= 0)
                m_charsets.insert(m_fontEntry, parameter);
            return;
        }
        // The skip flag lives in the current group, so the hidden destination ends at its closing
        // brace.
        if (kSkippedDestinations.contains(word)) {
            state.skip = true;
            return;
        }
        if (word == "u" && hasParameter) {
            Flush();
            Text(QString(QChar(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter))));
            // The next unicodeSkip text bytes, plain or as \'hh escapes, are the fallback and are
            // dropped by TextByte.
            m_fallbackLeft = state.unicodeSkip;
            return;
        }
        if (word == "uc") {
            state.unicodeSkip = hasParameter ? parameter : 1;
            return;
        }
        if (word == "par") {
            Paragraph();
            return;
        }
        // Paragraph spacing in twips (1/20 point): the current paragraph and the ones after it.
        if (word == "sa" || word == "sb" || word == "pard") {
            // \pard resets both margins to 0 for the current block; \sa or \sb without a number
            // merges an empty format and changes nothing.
            QTextBlockFormat spacing;
            if (word == "pard") {
                spacing.setTopMargin(0);
                spacing.setBottomMargin(0);
            } else if (hasParameter) {
                // Twips to pixels at 96 per inch: \sa240 is 12 points, which is 16 pixels.
                const double pixels = parameter / 20.0 * 96.0 / 72.0;
                word == "sa" ? spacing.setBottomMargin(pixels) : spacing.setTopMargin(pixels);
            }
            m_cursor.mergeBlockFormat(spacing);
            return;
        }
        if (word == "line") {
            Text(QString(QChar::LineSeparator));
            return;
        }
        // Character formatting applies from here on: the text before it keeps the old format.
        Flush();
        // A word with no number switches on; only an explicit 0, as in \b0, switches off.
        const bool on = !hasParameter || parameter != 0;
        if (word == "b") {
            state.bold = on;
        } else if (word == "i") {
            state.italic = on;
        } else if (word == "ul") {
            state.underline = on;
        } else if (word == "ulnone") {
            state.underline = false;
        } else if (word == "fs" && hasParameter) {
            // Half points: \fs20 gives 10-point text in Format.
            state.halfPoints = parameter;
        } else if (word == "f" && hasParameter) {
            state.font = parameter;
        } else if (word == "plain") {
            state.bold = state.italic = state.underline = false;
            // Resets the size to 12 points but keeps the font number.
            state.halfPoints = 24;
        } else if (const auto it = kCharacters.find(word); it != kCharacters.end()) {
            Text(QString(QChar(*it)));
        }
    }

    // A byte of text in the current font's character set. Runs of bytes go through one decoder, so
    // a Shift-JIS character split over two \'hh escapes comes out whole.
    void TextByte(unsigned char byte) {
        // Fallback bytes are counted off even inside hidden groups.
        if (m_fallbackLeft > 0) {
            --m_fallbackLeft;
            return;
        }
        if (State().skip || State().fontTable)
            return;
        m_bytes.append(static_cast<char>(byte));
    }

    // Flushes pending bytes before inserting already-decoded text, so the order in the document
    // follows the RTF.
    void Text(const QString& text) {
        if (State().skip || State().fontTable)
            return;
        Flush();
        m_cursor.insertText(text, Format());
    }

    void Paragraph() {
        if (State().skip || State().fontTable)
            return;
        Flush();
        m_cursor.insertBlock();
    }

    void Flush() {
        if (m_bytes.isEmpty())
            return;
        // Decoded with the character set of the current group's font: a font whose \fcharset is
        // kShiftJisCharset decodes as Shift-JIS, and any other or unlisted font as windows-1252.
        const bool japanese = m_charsets.value(State().font, 0) == kShiftJisCharset;
        QStringDecoder decoder(japanese ? "Shift_JIS" : "windows-1252");
        const QString text = decoder.decode(m_bytes);
        m_bytes.clear();
        m_cursor.insertText(text, Format());
    }

    QTextCharFormat Format() {
        const GroupState& state = State();
        QTextCharFormat format;
        format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state.italic);
        format.setFontUnderline(state.underline);
        format.setFontPointSize(state.halfPoints / 2.0);
        if (m_charsets.value(state.font, 0) == kShiftJisCharset) // kanji in their Japanese shapes
            format.setFontFamilies(QStringList{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")});
        return format;
    }

    const QByteArray& m_rtf;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    std::vector<GroupState> m_groups;
    QHash<int, int> m_charsets; // font index -> \fcharset
    int m_fontEntry = -1;
    QByteArray m_bytes;
    int m_fallbackLeft = 0;
};

} // namespace

// Replaces the document's whole content with the parsed text.
void ReadRtf(const QByteArray& rtf, QTextDocument& document) {
    document.clear();
    RtfParser(rtf, document).Parse();
}

} // namespace platform
