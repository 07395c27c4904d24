// Turns an RTF file into the chunk list the agreement dialog streams: one C++ array of zero-terminated
// chunks, none longer than 341 bytes, none holding a line break, no boundary inside a control word or
// escape, and a null entry at the end. Joined, the chunks give the file without its line breaks.
//
// usage: quelmar_rtf_chunks <output.cpp> <input.rtf> <array name> [<input.rtf> <array name>]...
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxChunk = 341;

// Positions of a line where a chunk may end: not inside a control word, its parameter or an escape.
std::vector<bool> Boundaries(const std::string& line) {
    std::vector<bool> allowed(line.size() + 1, true);
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '\\') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (end < line.size() && line[end] == '\'') {
            end += 3; // \'hh
        } else if (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) {
            while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])))
                ++end;
            if (end < line.size() && line[end] == '-')
                ++end;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                ++end;
        } else {
            end += 1; // control symbol
        }
        end = std::min(end, line.size());
        for (size_t p = i + 1; p < end; ++p)
            allowed[p] = false;
        i = end;
    }
    return allowed;
}

bool EndsInControlWord(const std::string& line) {
    size_t i = line.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(line[i - 1])))
        --i;
    if (i > 0 && line[i - 1] == '-')
        --i;
    const size_t lettersEnd = i;
    while (i > 0 && std::isalpha(static_cast<unsigned char>(line[i - 1])))
        --i;
    return i < lettersEnd && i > 0 && line[i - 1] == '\\';
}

std::string Literal(const std::string& chunk) {
    std::string out = "\"";
    for (char c : chunk) {
        if (c == '\\' || c == '"' || c == '?')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool Convert(const std::string& inputPath, const std::string& name, std::ostream& out) {
    std::ifstream input(inputPath, std::ios::binary);
    if (!input) {
        std::cerr << inputPath << ": cannot be read\n";
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    std::vector<std::string> chunks;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        for (unsigned char c : line) {
            if (c >= 0x80 || (c < 0x20 && c != '\t')) {
                std::cerr << inputPath << ":" << n + 1 << ": not plain 7-bit RTF\n";
                return false;
            }
        }
        // The line break goes: it must not be what ends a control word.
        if (n + 1 < lines.size() && EndsInControlWord(line) && !lines[n + 1].empty()) {
            const unsigned char next = static_cast<unsigned char>(lines[n + 1][0]);
            if (std::isalnum(next) || next == '-' || next == ' ') {
                std::cerr << inputPath << ":" << n + 1 << ": a control word ends at the line break\n";
                return false;
            }
        }
        const std::vector<bool> allowed = Boundaries(line);
        size_t start = 0;
        while (start < line.size()) {
            size_t end = std::min(line.size(), start + kMaxChunk);
            while (end > start && !allowed[end])
                --end;
            if (end == start) {
                std::cerr << inputPath << ":" << n + 1 << ": no place to cut\n";
                return false;
            }
            chunks.push_back(line.substr(start, end - start));
            start = end;
        }
    }
    out << "extern const char* const " << name << "[];\n";
    out << "const char* const " << name << "[] = {\n";
    for (const std::string& chunk : chunks)
        out << "    " << Literal(chunk) << ",\n";
    out << "    nullptr,\n};\n\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: quelmar_rtf_chunks <output.cpp> <input.rtf> <array name> [<input.rtf> <array name>]...\n";
        return 2;
    }
    std::ostringstream out;
    out << "// Generated from the policy RTF files by quelmar_rtf_chunks. Do not edit.\n\n";
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!Convert(argv[i], argv[i + 1], out))
            return 1;
    }
    std::ofstream(argv[1], std::ios::binary | std::ios::trunc) << out.str();
    return 0;
}
