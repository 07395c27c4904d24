#pragma once

#include "card/FileDigest.h"
#include "card/Md5Pipe.h"
#include "platform/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A name from the server's list that is a plain path below the card's root: not empty, not beginning
// with a backslash or slash, no drive colon, no ".." component, no control character.
bool IsPlainCardPath(std::string_view name);

// True when a folder on the name's path exists as a symbolic link: nothing is created through it.
bool PassesThroughLink(std::string_view name);

// True when the name is the tool's own file, or its "new_" or "old_" form, in the card's root,
// compared without case as a FAT card does: only the self-update replaces the tool.
bool IsClientFile(std::string_view name);

// A device file on its way to the card. The get.php answer ("B F", then the content) is fed in as it
// arrives: the content streams into a temporary file in the file's folder, its MD5 computed on the
// way, and no more than the listed size is taken. Commit renames it into place only when it is whole;
// otherwise, and when the object ends uncommitted, the temporary file goes and the old file stays.
class CDeviceFile {
public:
    // digest: the listed MD5 the content must have, or null when only the length is checked.
    CDeviceFile(std::string_view name, std::uint32_t size, const unsigned char* digest);

    // The body sink: false (ending the transfer) once the content passes the listed size.
    bool Accept(const char* data, std::size_t size);

    // Bytes of the answer so far, the marker included.
    std::uint64_t AnswerSize() const { return m_answerSize; }
    bool HasMarker() const { return m_answerSize >= 2 && m_marker[0] == 'B' && m_marker[1] == 'F'; }
    // Accept ended the transfer itself (the content was longer than listed).
    bool Stopped() const { return m_stopped; }

    // Why the file could not be created, found when the first content byte arrived: its name, a folder
    // on its path, or the file itself. The rest of the answer was then read and dropped.
    enum class Fault { None, Name, Folder, File };
    Fault CreationFault() const { return m_fault; }

    enum class Outcome { Written, Incomplete, NotWritten };
    // Written: the content had the listed length (and digest) and replaced the card's file; digest
    // then holds its MD5. Incomplete: it had not. NotWritten: it could not be put in place.
    Outcome Commit(unsigned char digest[16]);

private:
    void Open();

    std::string m_name;
    std::uint32_t m_size;
    const unsigned char* m_listedDigest;
    char m_marker[2] = {};
    std::uint64_t m_answerSize = 0;
    std::uint64_t m_contentSize = 0;
    bool m_stopped = false;
    bool m_opened = false;
    Fault m_fault = Fault::None;
    platform::CAtomicFile m_file;
    CMd5 m_md5;
    std::unique_ptr<CMd5Pipe> m_md5Pipe; // for large files: hashed while the next bytes arrive
};
