#pragma once

// MD5 of a card file's whole content. utf8Path is relative to the card root, with backslashes.
// Returns true and writes the 16 digest bytes when the whole file could be read; otherwise false with
// digest untouched.
bool ComputeFileMd5(const char* utf8Path, unsigned char digest[16]);
