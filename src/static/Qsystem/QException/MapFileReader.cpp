/*
 * Finds the symbol that covers an address by scanning a map file from its start, one line at a
 * time. The lookup keeps a reader on its stack, and each line is copied out of a window that
 * fill() loads again when the read position leaves it. Section header lines decide which symbol
 * lines count, and the first match ends the scan.
 */
#include "static/Qsystem/QException/MapFileReader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "static/Qsystem/QKernel/QKRDvdFile.h"

bool MapFileReader::open(const char* path) {
    close();
    void* memory = qkr_heap_new(sizeof(QKRDvdFile), 8, nullptr);
    if (memory == nullptr) return false;
    file_ = new (memory) QKRDvdFile(path);
    if (!file_->is_open()) {
        close();
        return false;
    }
    size_ = file_->length();
    position_ = 0;
    window_start_ = -1;
    held_ = 0;
    return true;
}

void MapFileReader::close() {
    if (file_ == nullptr) return;
    qkr_delete_object(file_);
    file_ = nullptr;
}

int32_t MapFileReader::fill() {
    // Reads start on a 32-byte boundary, so position 100 loads from 96 and read_line() subtracts
    // window_start_ to find its character.
    const int32_t start = position_ & ~31;
    int32_t count = size_ - start;
    if (count > int32_t(sizeof window_)) count = int32_t(sizeof window_);
    if (count <= 0) return 0;
    const int32_t got = file_->read_bytes_at(window_, count, start);
    if (got < 0) return -1;
    window_start_ = start;
    held_ = got;
    return got;
}

int32_t MapFileReader::read_line(char* buffer, int32_t size) {
    if (file_ == nullptr) return -1;
    if (size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 1;
    }
    if (buffer == nullptr || position_ >= size_) return -1;
    int32_t n = 0;
    // One place stays free for the terminating zero, so a line longer than size - 1 comes back in
    // pieces over several calls.
    while (n < size - 1 && position_ < size_) {
        if (window_start_ < 0 || position_ < window_start_ || position_ >= window_start_ + held_) {
            if (fill() <= 0) break;
        }
        const char c = window_[position_ - window_start_];
        buffer[n++] = c;
        ++position_;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    return n;
}

namespace {

uint32_t hex_at(const char* s) {
    uint32_t v = 0;
    while (std::isxdigit(uint8_t(*s))) {
        const char c = *s++;
        v = v * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

} // namespace

bool map_file_lookup(const char* path, uint32_t address, int32_t section, bool newline, std::string* out) {
    MapFileReader reader;
    if (!reader.open(path)) return false;
    char line[512];
    char name[16] = {};
    int32_t counter = -1;
    bool wanted = false, found = false;
    while (!found && reader.read_line(line, sizeof line) > 0) {
        const size_t length = std::strcspn(line, "\r\n");
        line[length] = 0;
        if (line[0] == '.') {
            if (wanted && section >= 0) break; // left the wanted section without a match
            size_t i = 0;
            while (i < 15 && line[1 + i] != 0 && line[1 + i] != ' ') name[i] = line[1 + i], ++i;
            name[i] = 0;
            const char* word = line + 1 + i;
            while (*word == ' ') ++word;
            // Only headers whose second word begins with "sect" are counted, from 0, so section 1
            // means the second of them. A negative section accepts symbols under any header.
            if (std::strncmp(word, "sect", 4) == 0) ++counter;
            wanted = section < 0 || counter == section;
            continue;
        }
        if (!wanted || length <= 28 || line[28] != '4') continue;
        const uint32_t size = hex_at(line + 11);
        // The low four bits of a digit character are its value: '8' is 0x38 and gives 8, so
        // "80003100" becomes 0x80000000 | 0x3100.
        const uint32_t start = (uint32_t(line[18]) & 0xF) << 28 | hex_at(line + 19);
        // Subtracting after the first test avoids an overflow of start + size. A symbol at
        // 0x80003100 of size 0x20 holds 0x8000311F but not 0x80003120.
        if (address < start || address - start >= size) continue;
        std::string symbol;
        for (const char* p = line + 30; *p != 0 && symbol.size() < 255; ++p) {
            const char c = *p == '\t' ? ' ' : *p;
            if (!std::isprint(uint8_t(c))) continue;
            if (c == ' ' && !symbol.empty() && symbol.back() == ' ') continue;
            symbol += c;
        }
        if (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
        char text[400];
        std::snprintf(text, sizeof text, "%s  [%08X]: .%s [%08X: %XH]\n  %s\n", newline ? "\n" : "", address, name,
                      start, size, symbol.c_str());
        *out += text;
        found = true;
    }
    reader.close();
    return found;
}
