// Whole-module expansion on streams made by the fixture encoders.
#include "assets/program_images.h"
#include "fixtures/szs_encoders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using orv::fixtures::Bytes;
using orv::fixtures::Yaz0Writer;

// The expansion, or nothing when it fails.
std::optional<Bytes> expand(const Bytes& stream) {
    uint32_t size = 0xDEAD;
    void* out = yaz0_decode_alloc(stream.data(), static_cast<uint32_t>(stream.size()), &size);
    if (out == nullptr) {
        EXPECT_EQ(size, 0xDEADu) << "out_size written on failure";
        return std::nullopt;
    }
    Bytes bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
    std::free(out);
    return bytes;
}

TEST(Yaz0DecodeAlloc, ExpandsEncoderStreams) {
    const Bytes mixed = orv::fixtures::compressible_bytes(3, 200000);
    EXPECT_EQ(expand(orv::fixtures::yaz0_encode(mixed)), mixed);

    // Overlapping references repeat the bytes being written; both reference forms.
    const Bytes runs = Yaz0Writer().literals({'a', 'b'}).ref(2, 6).ref(1, 40).finish();
    Bytes expected = {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'};
    expected.insert(expected.end(), 40, 'b');
    EXPECT_EQ(expand(runs), expected);

    // A declared size of 0: an empty image, whatever follows the header.
    EXPECT_EQ(expand(Yaz0Writer().finish(0)), Bytes{});
    EXPECT_EQ(expand(Yaz0Writer().literals({1, 2, 3}).finish(0)), Bytes{});

    // Input left over after the declared size is produced is ignored.
    Bytes trailing = orv::fixtures::yaz0_encode(mixed);
    trailing.insert(trailing.end(), {0x00, 0x00, 0x00, 0xFF});
    EXPECT_EQ(expand(trailing), mixed);
    EXPECT_EQ(expand(Yaz0Writer().literals({1, 2, 3, 4, 5}).finish(3)), (Bytes{1, 2, 3}));

    // A last reference that runs past the declared size is cut there.
    EXPECT_EQ(expand(Yaz0Writer().literal(7).ref(1, 17).finish(5)), (Bytes{7, 7, 7, 7, 7}));
}

TEST(Yaz0DecodeAlloc, RefusesBrokenStreams) {
    const Bytes whole = orv::fixtures::yaz0_encode(orv::fixtures::compressible_bytes(5, 5000));
    struct Case {
        const char* name;
        Bytes stream;
    };
    Bytes wrong_magic = whole;
    wrong_magic[2] = 'y';
    Bytes cut_mid_reference = Yaz0Writer().literals({1, 2, 3}).ref(3, 20).finish();
    cut_mid_reference.pop_back(); // the three-byte reference loses its count byte
    const Case cases[] = {
        {"fewer than 16 bytes", Bytes(whole.begin(), whole.begin() + 15)},
        {"not Yaz0", wrong_magic},
        {"cut in the middle", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))},
        {"cut before the last byte", Bytes(whole.begin(), whole.end() - 1)},
        {"last reference cut short", cut_mid_reference},
        {"declares more than it holds", Yaz0Writer().literals({1, 2, 3}).finish(4)},
        {"reference before the first byte", Yaz0Writer().ref(1, 3).finish()},
        {"reference one byte too far back", Yaz0Writer().literals({1, 2}).ref(3, 3).finish()},
        {"header only, size declared", Yaz0Writer().finish(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand(c.stream), std::nullopt);
    }
    uint32_t size = 0;
    EXPECT_EQ(yaz0_decode_alloc(nullptr, 100, &size), nullptr);
}

} // namespace
