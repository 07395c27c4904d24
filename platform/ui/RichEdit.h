#pragma once

class QTextEdit;

namespace platform {

// The stream callback of a rich edit control: fill buffer with at most size bytes, store the count
// delivered; a call that delivers 0 bytes ends the stream. Returns 0 when there is no error.
using EditStreamCallback = unsigned long (*)(void* cookie, unsigned char* buffer, long size, long* delivered);

// Reads RTF from the callback into the control, replacing its text, and wraps at the control's width.
void StreamInRtf(QTextEdit& control, EditStreamCallback callback, void* cookie);

} // namespace platform
