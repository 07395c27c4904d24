/*
 * Prepares a data folder on disk. InitDataFolder creates the folders, a placeholder manifest and
 * the database schema. MakeDemoData runs it, then writes reproducible demo files, a one-entry
 * manifest and a small generated PDF, and adds one device whose registration it stores and
 * confirms. Each step stops at the first failure and reports a reason through the error string.
 */
#include "server/DemoData.h"

#include "server/Database.h"

#include <fstream>
#include <random>

namespace {

bool Write(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}

std::string Bytes(std::size_t size, unsigned seed) {
    // The seeded generator gives the same bytes for the same seed, so each demo file has identical
    // content on every run, while different seeds keep the files distinct; only the low 8 bits of
    // each output are kept.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// A one-page PDF that viewers open.
std::string ManualPdf() {
    const std::string stream = "BT /F1 24 Tf 72 720 Td (Quelmar user manual) Tj ET";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        // Records where the object starts, for the xref table; the object number is the count so
        // far, so the call order fixes the numbers 1 to 5 that the "n 0 R" references rely on.
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
           " /Resources << /Font << /F1 5 0 R >> >> >>");
    object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[21];
        // Each xref entry must be exactly 20 bytes (ten offset digits, generation, "n", spaces and
        // newline); the 21-byte buffer adds the terminating zero, and an offset of 9 becomes
        // "0000000009 00000 n ".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

bool InitDataFolder(const DataFolder& data, std::string* error) {
    std::error_code code;
    // The first folder that cannot be created ends the call, reporting its path and the system's
    // message.
    for (const auto& folder : {data.Catalog(), data.ClientFile().parent_path(), data.Manuals(), data.Logs()}) {
        std::filesystem::create_directories(folder, code);
        if (code) {
            if (error)
                *error = folder.string() + ": " + code.message();
            return false;
        }
    }
    // An existing manifest is kept as it is; a failed placeholder write is not reported.
    if (!std::filesystem::exists(data.Manifest()))
        Write(data.Manifest(), "# revision<TAB>name: files the device compares by revision\n");
    CDatabase database;
    // Opening creates the schema; the connection closes when database goes out of scope.
    return database.Open(data.DatabaseUrl(), error);
}

bool MakeDemoData(const DataFolder& data, std::string* error) {
    if (!InitDataFolder(data, error))
        return false;
    const auto catalog = data.Catalog();
    bool ok = Write(catalog / "SYSTEM" / "BOOT.BIN", Bytes(48 * 1024, 1)) &&
              Write(catalog / "SYSTEM" / "KERNEL.IMG", Bytes(256 * 1024, 2)) &&
              Write(catalog / "SYSTEM" / "VERSION.TXT", "Quelmar device software 7.4.2\r\n") &&
              Write(catalog / "CONFIG" / "DEVICE.INI", "[device]\r\nlanguage=en\r\nunits=metric\r\n") &&
              Write(catalog / "Reports" / "table.css",
                    "table { border-collapse: collapse; }\ntd, th { border: 1px solid #888; padding: 2px 6px; }\n"
                    "th { background: #dde6f0; }\n");
    for (int i = 1; ok && i <= 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%02d.BIN", i);
        // A01.BIN to A24.BIN grow by 512 bytes each, from 2560 bytes for i = 1 to 14336 for i =
        // 24, with seeds 101 to 124.
        ok = Write(catalog / "DATA" / "VEHICLE" / name, Bytes(2048 + 512 * static_cast<std::size_t>(i), 100 + i));
    }
    for (const char* language : {"EN", "JA", "DE"}) {
        ok = ok && Write(catalog / "DATA" / "DTC" / (std::string("CODES_") + language + ".TXT"),
                         std::string("P0100 Mass air flow circuit (") + language + ")\r\nP0300 Random misfire\r\n");
    }
    ok = ok &&
         Write(data.Manifest(), "# revision<TAB>name: files the device compares by revision\n"
                                "2026.12-r1\tCONFIG\\DEVICE.INI\n") &&
         Write(data.Manuals() / "manual_en.pdf", ManualPdf());
    if (!ok) {
        if (error)
            *error = "cannot write the demo files";
        return false;
    }
    CDatabase database;
    if (!database.Open(data.DatabaseUrl(), error) || !database.AddDevice("DEMO00001", "demo-pass", error))
        return false;
    // The values follow Registration's field order: name, company, distributor, zip, address1,
    // address2, phone, fax, email, lang.
    CDatabase::Registration owner{"Demo Owner", "Demo Garage", "Demo Tools Ltd", "1000001",           "1 Demo Street",
                                  "Demo City",  "0123456789",  "0123456780",     "owner@example.com", "en"};
    return database.StoreRegistration("DEMO00001", owner) && database.ConfirmBySerial("DEMO00001");
}
