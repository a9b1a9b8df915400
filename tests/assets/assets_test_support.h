// Test support for the asset catalogue: patterned program images (the byte at image offset o
// is a function of o), synthetic discs carrying them, host files, and a fixture that resets
// the catalogue, the disc layer and the working directory around each test.
#pragma once

#include "fixtures/byte_writer.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::test::assets {

using orv::fixtures::Bytes;

// The pattern of both images: the byte at image offset o.
inline uint8_t rel_byte(uint32_t o) { return static_cast<uint8_t>(o * 7 + (o >> 8) * 13 + (o >> 16)); }
inline uint8_t dol_byte(uint32_t o) { return static_cast<uint8_t>(o * 5 + (o >> 8) * 3 + 0x40); }

Bytes rel_image(uint32_t size);
// A main program whose one text section starts at 0x100 and carries dol_byte(o) at image
// offset o from there on; `size` is rounded up to 32 past the header.
Bytes dol_image(uint32_t size);

// A disc holding `dol` as its main program and, when given, `module` as "/brakona.rel.szs",
// the last bytes of the image.
Bytes disc_with(const Bytes& dol, const std::optional<Bytes>& module);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);

// Runs each test in a fresh working directory with the catalogue, the disc layer and the
// verbose flag reset; restores everything afterwards.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the disc image and opens it through the disc layer.
    void open_disc(const Bytes& image);
    // The pre-extracted copies under "orig/" in the working directory.
    void write_host_module(const Bytes& bytes);
    void write_host_dol(const Bytes& bytes);
    // Writes a rows file into the working directory and returns its path.
    std::string rows_file(const std::string& text, const std::string& name = "rows.txt");

    TempDir dir{"assets"};

private:
    std::filesystem::path previous_cwd_;
};

// Standard output and standard error of a block of code.
struct Captured {
    std::string out, err;
};
// Captured standard output without the logger's console records ("[LEVEL | module] ...").
std::string without_log_records(const std::string& out);

template <class F>
Captured capture_output(F&& body) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    body();
    Captured c;
    c.out = ::testing::internal::GetCapturedStdout();
    c.err = ::testing::internal::GetCapturedStderr();
    return c;
}

} // namespace orv::test::assets
