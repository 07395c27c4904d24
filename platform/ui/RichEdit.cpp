/*
 * Collects streamed RTF bytes, parses them into the control and scrolls to the top.
 */
#include "platform/ui/RichEdit.h"

#include "platform/ui/RtfReader.h"

#include <QTextDocument>
#include <QTextEdit>

namespace platform {

void StreamInRtf(QTextEdit& control, EditStreamCallback callback, void* cookie) {
    constexpr long kBufferSize = 4096;
    unsigned char buffer[kBufferSize];
    QByteArray rtf;
    for (;;) {
        long delivered = 0;
        // A non-zero return or an empty or negative count ends the stream, and the count is capped
        // at the buffer size.
        if (callback(cookie, buffer, kBufferSize, &delivered) != 0 || delivered <= 0)
            break;
        rtf.append(reinterpret_cast<const char*>(buffer), std::min(delivered, kBufferSize));
    }
    ReadRtf(rtf, *control.document());
    control.setLineWrapMode(QTextEdit::WidgetWidth);
    control.moveCursor(QTextCursor::Start);
}

} // namespace platform
