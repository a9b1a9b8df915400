// Reads a text file on the disc line by line through a 2048-byte window, and looks an address
// up in a symbol map file.
#pragma once

#include <cstdint>
#include <string>

class QKRDvdFile;

class MapFileReader {
public:
    MapFileReader() = default;
    ~MapFileReader() { close(); }
    MapFileReader(const MapFileReader&) = delete;
    MapFileReader& operator=(const MapFileReader&) = delete;

    bool open(const char* path);
    // Characters copied (the newline kept); -1 when closed, without a buffer or at the end.
    int32_t read_line(char* buffer, int32_t size);
    void close();

private:
    int32_t fill();

    alignas(32) char window_[2048];
    int32_t held_ = 0, size_ = 0, position_ = 0, window_start_ = -1;
    QKRDvdFile* file_ = nullptr;
};

// Searches `path` for the symbol holding `address` in section `section` (-1: all). On a hit
// appends "  [%08X]: .%s [%08X: %XH]\n  %s\n" (after a newline when asked) to `out`.
bool map_file_lookup(const char* path, uint32_t address, int32_t section, bool newline, std::string* out);
