// Feeds download resume metadata files to their reader, in a scratch folder; the samples are
// files the writer makes.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/http/resume_metadata.h"
#include "support/fuzz_input.h"

namespace {

// The same URL goes into the samples and into the read, so an unpatched sample gets past the URL
// comparison.
constexpr const char* kUrl = "https://example.invalid/file.bin";

// Built once, on the first call. The scratch folder only has to live until each file's bytes have
// been copied into a string.
const std::vector<std::string>& samples() {
    static const std::vector<std::string> s = [] {
        std::vector<std::string> out;
        const orv::fuzz::Scratch scratch;
        const auto& dir = scratch.path();
        std::string error;
        auto add = [&](std::string_view header, std::string_view value, std::optional<std::uint64_t> expected) {
            const auto path = dir / "sample.part.resume";
            nimbrel::http::detail::write_resume_metadata(path, kUrl, header, value, expected, error);
            std::ifstream in(path, std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        add("ETag", "\"v1\"", 200);
        add("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt);
        return out;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = orv::fuzz::patched_sample(samples(), data, size);
    const orv::fuzz::Scratch scratch;
    const auto& dir = scratch.path();
    orv::fuzz::write_file(dir / "file.part.resume", text);
    // The input length doubles as the size of the partial download, so the size check is exercised
    // both ways: against the ETag sample's 200, a 150-byte input is below and a 201-byte one
    // above.
    nimbrel::http::detail::read_resume_metadata(dir / "file.part.resume", kUrl, size);
    return 0;
}
