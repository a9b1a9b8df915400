/*
 * Builds the patterned images and files the asset tests feed to the catalogue, and the fixture
 * that isolates each test. A test makes module or DOL bytes, then either wraps them with disc_with
 * and opens the result through open_disc, or writes them under orig/ as host files. The fixture's
 * relative setup depends on SetUp having moved into the temporary directory.
 */
#include "assets_test_support.h"

#include "assets/asset_pass.h"
#include "console/dvd/dvd.h"
#include "console/dvd/module.h"
#include "fixtures/disc_builder.h"
#include "port/core/globals.h"

#include <fstream>

namespace orv::test::assets {

Bytes rel_image(uint32_t size) {
    Bytes out(size);
    for (uint32_t o = 0; o < size; ++o) out[o] = rel_byte(o);
    return out;
}

Bytes dol_image(uint32_t size) {
    orv::fixtures::DolSpec spec;
    orv::fixtures::DolSection text;
    text.address = 0x80003100;
    // The size test keeps the unsigned subtraction from wrapping: 0x100 or less gives a 32-byte
    // body, and 0x110 leaves 16 bytes, also rounded to 32.
    const uint32_t body = size > 0x100 ? ((size - 0x100 + 31) & ~31u) : 32;
    for (uint32_t i = 0; i < body; ++i) text.data.push_back(dol_byte(0x100 + i));
    spec.text.push_back(text);
    spec.entry = 0x80003100;
    return orv::fixtures::build_dol(spec);
}

Bytes disc_with(const Bytes& dol, const std::optional<Bytes>& module) {
    orv::fixtures::DiscSpec spec;
    spec.dol = dol;
    // The module alone, last on the disc: cutting the image short cuts the module.
    if (module) spec.files.push_back({"/brakona.rel.szs", *module});
    return orv::fixtures::build_disc_image(spec);
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are flushed before a
    // caller opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string without_log_records(const std::string& out) {
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // A last line without a newline ends at the text's end, so the loop still advances and
        // stops.
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(at, end - at);
        const size_t bar = line.find(" | ");
        // The bar must come before the first bracket: "[INFO | dvd] open" has them at 5 and 11 and
        // is dropped, while "[x] a | b" is kept.
        const bool record = line.size() > 1 && line[0] == '[' && bar != std::string::npos && bar < line.find(']');
        if (!record) kept += line;
        at = end;
    }
    return kept;
}

void AssetsTest::SetUp() {
    previous_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    vantor::dvd::reset_for_testing();
    assets_reset_for_testing();
    pc_verbose = 0;
}

void AssetsTest::TearDown() {
    assets_reset_for_testing();
    vantor::dvd::reset_for_testing();
    pc_verbose = 0;
    // Leaves the temporary directory before the dir member is destroyed.
    std::filesystem::current_path(previous_cwd_);
}

void AssetsTest::open_disc(const Bytes& image) {
    const auto path = dir / "disc.iso";
    write_file(path, image);
    // A failed assertion returns from this helper only; the calling test body carries on.
    ASSERT_TRUE(vantor_dvd_open_disc(path.string().c_str()));
}

void AssetsTest::write_host_module(const Bytes& bytes) {
    write_file(dir / "orig/VOZU01_00/files/brakona.rel.szs", bytes);
}
void AssetsTest::write_host_dol(const Bytes& bytes) { write_file(dir / "orig/VOZU01_00/sys/main.dol", bytes); }

std::string AssetsTest::rows_file(const std::string& text, const std::string& name) {
    write_text(dir / name, text);
    return (dir / name).string();
}

} // namespace orv::test::assets
