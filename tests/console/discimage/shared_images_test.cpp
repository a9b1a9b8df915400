// Images made by an outside converter from sample.iso must decode to it byte for byte.
#include "console/discimage/nod.h"
#include "console/discimage/sdl_stream.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Decodes each listed image and checks that it gives back sample.iso. The reference is loaded
// whole, the image is opened through an SDL stream, its reported format and compression are
// compared with the table's, and the disc is then read front to back while a running hash is kept.
// The result must match both a recorded digest and the loaded reference. A reference that can't be
// opened loads as an empty vector, so its size is checked before it is used.
std::vector<uint8_t> load(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Case {
    const char* file;
    NodFormat format;
    NodCompression compression;
};

class SharedImage : public testing::TestWithParam<Case> {};

TEST_P(SharedImage, DecodesToThePlainImage) {
    auto dir = orv::test::shared_fixtures() / "discs";
    if (!std::filesystem::exists(dir / "sample.iso")) GTEST_SKIP() << "no shared disc fixtures";
    std::vector<uint8_t> iso = load(dir / "sample.iso");
    ASSERT_EQ(iso.size(), 3112960u);

    SDL_IOStream* io = SDL_IOFromFile((dir / GetParam().file).string().c_str(), "rb");
    ASSERT_NE(io, nullptr);
    NodDiscStream stream = nod_sdl_stream(io);
    NodHandle* disc = nullptr;
    ASSERT_EQ(nod_disc_open_stream(&stream, nullptr, &disc), NOD_RESULT_OK) << nod_error_message();
    NodDiscMeta meta{};
    ASSERT_EQ(nod_disc_meta(disc, &meta), NOD_RESULT_OK);
    EXPECT_EQ(meta.format, uint32_t(GetParam().format));
    EXPECT_EQ(meta.compression, uint32_t(GetParam().compression));
    // This is the length of the decoded disc, not of the file, so a compressed image must report
    // the same as sample.iso. The read buffer is sized from iso, so any other length stops here.
    ASSERT_EQ(nod_disc_size(disc), iso.size());

    // Odd-sized sequential reads cross every block boundary at a different place; the
    // decoded disc hashes to the digest recorded for sample.iso.
    std::vector<uint8_t> got(iso.size() + 100);
    uint64_t done = 0;
    XXH3_state_t* xxh = XXH3_createState();
    XXH3_128bits_reset(xxh);
    while (true) {
        int64_t n = nod_read(disc, got.data() + done, 77777);
        ASSERT_GE(n, 0) << nod_error_message();
        if (n == 0) break;
        XXH3_128bits_update(xxh, got.data() + done, size_t(n));
        done += uint64_t(n);
    }
    XXH128_hash_t digest = XXH3_128bits_digest(xxh);
    XXH3_freeState(xxh);
    // These constants don't depend on the loaded reference: if sample.iso itself changed, the
    // comparison below could still pass while these fail.
    EXPECT_EQ(digest.high64, 0x0a24952e9178d98aull);
    EXPECT_EQ(digest.low64, 0xbd0c2e8beaa2596eull);
    ASSERT_EQ(done, iso.size());
    // Drops the 100 spare bytes, since vectors of different lengths never compare equal.
    got.resize(done);
    EXPECT_TRUE(got == iso);
    nod_free(disc);
}

INSTANTIATE_TEST_SUITE_P(Discs, SharedImage,
                         testing::Values(Case{"sample.iso", NOD_FORMAT_ISO, NOD_COMPRESSION_NONE},
                                         Case{"sample-zstd.rvz", NOD_FORMAT_RVZ, NOD_COMPRESSION_ZSTD},
                                         Case{"sample-lzma.rvz", NOD_FORMAT_RVZ, NOD_COMPRESSION_LZMA},
                                         Case{"sample-lzma2.rvz", NOD_FORMAT_RVZ, NOD_COMPRESSION_LZMA2},
                                         Case{"sample-bzip2.rvz", NOD_FORMAT_RVZ, NOD_COMPRESSION_BZIP2},
                                         Case{"sample-none.rvz", NOD_FORMAT_RVZ, NOD_COMPRESSION_NONE},
                                         Case{"sample.wia", NOD_FORMAT_WIA, NOD_COMPRESSION_LZMA},
                                         Case{"sample-bzip2.wia", NOD_FORMAT_WIA, NOD_COMPRESSION_BZIP2},
                                         Case{"sample.tsz", NOD_FORMAT_TSZ, NOD_COMPRESSION_DEFLATE},
                                         Case{"sample-128k.tsz", NOD_FORMAT_TSZ, NOD_COMPRESSION_DEFLATE}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite: sample-lzma2.rvz becomes sample_lzma2_rvz.
                             std::string n = info.param.file;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

} // namespace
