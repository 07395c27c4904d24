/*
 * Reads and writes the card's "pass.ini" and "ver.dat" in the current directory. "pass.ini" holds
 * a serial line and then a password line, either plain ("pass=") or, as written here, protected
 * and base64-encoded ("pass_protected="). Both files are written through WriteFileAtomically.
 * "ver.dat" is count records of kFileEntrySize bytes each.
 */
#include "card/CardStateFiles.h"

#include "platform/AtomicFile.h"
#include "platform/DataProtection.h"

#include <QByteArray>
#include <QFile>

#include <vector>

namespace {

const QByteArray kSerialKey = QByteArrayLiteral("serial=");
const QByteArray kOldPasswordKey = QByteArrayLiteral("pass=");
const QByteArray kProtectedKey = QByteArrayLiteral("pass_protected=");
constexpr qsizetype kSerialBytes = 9;
constexpr qint64 kMaxLine = 64 * 1024; // far above any real line; protects against a damaged file

// One line without its end: the LF and at most two CR bytes before it.
QByteArray ReadLine(QFile& file) {
    // A line longer than the limit comes back cut and without its LF, so it is returned unchanged.
    QByteArray line = file.readLine(kMaxLine);
    if (line.endsWith('\n')) {
        line.chop(1);
        // At most two CRs are removed, matching the CR CR LF that WritePassIni writes:
        // "serial=1\r\r\n" becomes "serial=1".
        for (int i = 0; i < 2 && line.endsWith('\r'); ++i)
            line.chop(1);
    }
    return line;
}

} // namespace

bool ReadPassIni(QString& serial, QString& password) {
    QFile file(QStringLiteral("pass.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return false;

    const QByteArray first = ReadLine(file);
    if (first.startsWith(kSerialKey))
        serial = QString::fromUtf8(first.mid(kSerialKey.size(), kSerialBytes));

    const QByteArray second = ReadLine(file);
    if (second.startsWith(kOldPasswordKey)) {
        // Earlier versions stored the password in plain text; it is read whatever its length.
        password = QString::fromUtf8(second.mid(kOldPasswordKey.size()));
    } else if (second.startsWith(kProtectedKey)) {
        // With AbortOnBase64DecodingErrors, malformed base64 yields no value, so the password is
        // left unchanged.
        const auto decoded =
            QByteArray::fromBase64Encoding(second.mid(kProtectedKey.size()), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            if (const auto plain = platform::UnprotectData(*decoded))
                password = QString::fromUtf8(*plain);
        }
    }
    // True once the file is open, even when neither line matched a key.
    return true;
}

bool WritePassIni(const QString& serial, const QString& password) {
    QByteArray content = kSerialKey + serial.toUtf8() + "\r\r\n";
    // When protection fails, no password line is written, so a later ReadPassIni leaves the
    // caller's password unchanged.
    if (const auto protectedBytes = platform::ProtectData(password.toUtf8()))
        content += kProtectedKey + protectedBytes->toBase64() + "\r\r\n";
    return platform::WriteFileAtomically("pass.ini", content.constData(), static_cast<size_t>(content.size()));
}

bool WriteVerDat(const FileEntry* entries, int count) {
    std::vector<unsigned char> content(kFileEntrySize * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EncodeFileEntry(entries[i], ByteOrder::LittleEndian, content.data() + kFileEntrySize * static_cast<size_t>(i));
    return platform::WriteFileAtomically("ver.dat", content.data(), content.size());
}
