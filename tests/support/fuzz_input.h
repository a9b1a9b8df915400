// Helpers of the fuzz targets whose parsers read files: a scratch folder per run (removed when
// the run ends, so no run leaves a file behind), and inputs
// made from a valid sample the tests use, patched by the fuzz bytes, so that an empty corpus
// reaches deep into a parser from the first run.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orv::fuzz {

// A scratch folder for one run, removed with everything in it when the run ends.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input for one run: when the first byte picks one of `samples`, that sample with each
// following 3 bytes replacing one byte of it (2 bytes offset, 1 byte value); otherwise the
// input after the first byte as it is.
inline std::string patched_sample(const std::vector<std::string>& samples, const uint8_t* data, size_t size) {
    if (size == 0) return {};
    if (data[0] >= samples.size() || samples[data[0]].empty())
        return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text = samples[data[0]];
    for (size_t i = 1; i + 3 <= size; i += 3) {
        const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % text.size();
        text[at] = static_cast<char>(data[i + 2]);
    }
    return text;
}

} // namespace orv::fuzz
