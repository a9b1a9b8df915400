// What stays fatal: broken stream invariants and misuse the interface cannot recover from.
#include "console/gx/command_stream.h"
#include "console/gx/reader.h"
#include "console/gx/vertex_size.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

// Checks that broken streams and unrecoverable misuse end the process with a specific message.
// Each row pairs an action with the text it must print, and the loop at the end of the test runs
// the action in a child process, so modes and buffers changed by one row do not reach the next.
// Rows about malformed streams go through run_stream, which first sets a known vertex layout; the
// others call the FIFO or GX functions directly. The message is matched as a regular expression,
// so literal parentheses in it are escaped. The last test covers the reader's normal behaviour up
// to the end of its data.
struct DeathCase {
    const char* name;
    std::function<void()> action;
    const char* message;
};

void run_stream(Stream s) {
    // Descriptor 0x200 makes the position direct, and format word 0x9 is XYZ (1) plus float (4 <<
    // 1). Three vertices therefore need 36 bytes, the number in the draw overrun message.
    decode(Stream().cp(0x50, 0x200).cp(0x70, 0x9).bytes); // 12-byte position vertices
    auto result = fifo::command_processor(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
    (void)result;
}

class GxDeathTest : public GxTest {};

TEST_F(GxDeathTest, FatalTable) {
    // This style runs the test binary again for each death check instead of only forking, which
    // matters when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DeathCase cases[] = {
        {"reader overrun", [] { run_stream(Stream().u8(0x08).u8(0x50)); },
         "Reader overrun: need 4 bytes at offset 2, have 0"},
        {"unknown opcode", [] { run_stream(Stream().u8(0).u8(0x18).u8(1)); }, "unknown opcode 0x18 at pos 1"},
        {"draw overrun", [] { run_stream(Stream().u8(0x90).u16(3).u32(0)); },
         "draw vertex data overrun: need 36 bytes at pos 3, have 4"},
        {"unsupported primitive", [] { run_stream(Stream().u8(0x88).u16(0)); }, "unsupported primitive type 136"},
        {"sized draw not whole vertices", [] { run_stream(Stream().vantor(64).u8(0x90).u32(30)); },
         "30 bytes is not a whole number of size-12 vertices"},
        {"sized draw too many vertices", [] { run_stream(Stream().vantor(64).u8(0x90).u32(12 * 65536)); },
         "too many vertices \\(65536\\)"},
        {"indexed draw not triangles", [] { run_stream(Stream().vantor(65).u8(0x98).u16(3).u32(0)); },
         "primitive must be GX_TRIANGLES, got 152"},
        {"indexed XF load from an unmapped array", [] { run_stream(Stream().u8(0x20).u16(0).u16(0xB000)); },
         "indexed XF load from unmapped array 21"},
        {"indexed XF load outside the array",
         [] { run_stream(Stream().vantor(28).u64(0x1000).u32(48).u8(1).cp(0xBC, 48).u8(0x20).u16(1).u16(0xB000)); },
         "indexed XF load outside array 21: offset=48, size=48, array size=48"},
        {"unsupported component type", [] { run_stream(Stream().cp(0x70, 7 << 1).u8(0x90).u16(0)); },
         "comp_type_size: Unsupported component type 7"},
        {"unsupported component count", [] { comp_cnt_count(GX_VA_POS, 5); }, "Unsupported attr/cnt 9 5"},
        {"colour channel", [] { channel_pair(6); }, "unimplemented color channel 6"},
        {"patch below the published watermark",
         [] {
             fifo::init(fifo::kModeInline);
             fifo::begin_frame();
             // Four zero bytes decode as no-ops, so publishing them moves the watermark to 4
             // without other effect, and offset 0 then lies below it.
             gx_write_u32(0);
             fifo::publish();
             fifo::patch_u32(0, 1);
         },
         "offset 0 is below the published watermark"},
        {"patch past the end", [] { fifo::patch_u32(2, 1); }, "invalid patch offset 2 \\(buffer size 0\\)"},
        {"patch while recording a list",
         [] {
             static uint8_t list[64];
             gx_write_u32(0);
             gx_begin_display_list(list, 64);
             // The FIFO does hold 4 bytes at offset 0, but while a list is being recorded it is
             // not the write target, so the patch is refused.
             fifo::patch_u32(0, 1);
         },
         "invalid patch offset 0"},
        {"automatic count in a display list",
         [] {
             static uint8_t list[64];
             gx_begin_display_list(list, 64);
             // An automatic count needs its length patched at GXEnd, and patches are refused while
             // a list is recorded.
             GXBegin(GX_TRIANGLES, 0, 0xFFFF);
         },
         "GXBegin: GX_AUTO not supported in display lists"},
        {"indexed begin without vertices",
         [] {
             const uint16_t i[3] = {};
             GXBeginIndexed(0, 0, i, 3);
         },
         "vertex count must be nonzero"},
        {"indexed begin without indices", [] { GXBeginIndexed(0, 3, nullptr, 3); }, "indices must not be null"},
        {"indexed begin with no index",
         [] {
             const uint16_t i[3] = {};
             GXBeginIndexed(0, 3, i, 0);
         },
         "index count must be nonzero"},
        {"indexed begin with a partial triangle",
         [] {
             const uint16_t i[4] = {};
             // 4 indices are one triangle and one index left over.
             GXBeginIndexed(0, 3, i, 4);
         },
         "index count must describe whole triangles"},
        {"pixel format", [] { GXSetPixelFmt(8, 0); }, "GXSetPixelFmt: unsupported pixel format 8"},
    };
    for (const DeathCase& c : cases) {
        EXPECT_DEATH(c.action(), c.message) << c.name;
    }
}

TEST(ReaderTest, ReadsBigEndianFieldsAndStopsAtTheEnd) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x3F,
                             0x80, 0x00, 0x00, 0x00, 0x02, 'h',  'i',  0xAA};
    // Reading starts at offset 0 and the position moves past each field, so the order of the calls
    // below matters.
    Reader r(bytes, sizeof bytes);
    EXPECT_EQ(r.read_u16(), 0x1234);
    r.skip(2);
    EXPECT_EQ(r.read_u32(), 0x9ABCDEF0u);
    EXPECT_EQ(r.read_f32(), 1.0f);
    // A string is a two-byte length and then its characters, 4 bytes here, which leaves 1 of the
    // 17.
    EXPECT_EQ(r.read_string(), "hi");
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_EQ(r.read_bytes(1).size(), 1u);
    EXPECT_EQ(r.read_bytes(0).size(), 0u); // zero bytes at the end succeed
    // A second reader limited to 8 bytes shows that a 64-bit read may end exactly at the limit.
    Reader wide(bytes, 8);
    EXPECT_EQ(wide.read_u64(), 0x123456789ABCDEF0ull);
}

} // namespace
} // namespace vantor::gx::test
