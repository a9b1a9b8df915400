// The loaders of the boot screens' assets: each copies its files from the main program image
// (or the loose files) into the boot screens' static buffers, back to back.
#include "game/boot.h"
#include "game/bootscreen_assets.h"
#include "game/svc_assets.h"
#include "static/bootscreen/bootscreen.h"

namespace {

// The swap value goes to asset_read unchanged. In these tables the vertex files ask for 2 and the
// textures for 0.
constexpr int32_t kNoSwap = 0;
constexpr int32_t kVertexSwap = 2;
constexpr int32_t kMainImage = 1; // the asset reader's source number of the main program image

// One file of a boot screen. The byte count is both the length to read and the step to the next
// file's place in the buffer, so a wrong count would shift the files after it.
struct AssetFile {
    const char* path;
    uint32_t bytes;
    uint32_t offset;
    int32_t swap;
};

// Row order fixes the buffer layout, and it differs from the order in the program image. The
// vertices lie last in the image, at 0xB7EC0, but are listed first, so they land at buffer offset
// 0 and the first texture at offset 1008.
constexpr AssetFile kWindow1[] = {
    {"assets/bootdata/win1/gam_win1_v.bin", 1008, 0xB7EC0, kVertexSwap},
    {"assets/bootdata/win1/gam_win_moji1_tex.bin", 640, 0xB6140, kNoSwap},
    {"assets/bootdata/win1/gam_win_moji2_tex.bin", 1280, 0xB63C0, kNoSwap},
    {"assets/bootdata/win1/yes.bin", 256, 0xB68C0, kNoSwap},
    {"assets/bootdata/win1/no.bin", 128, 0xB69C0, kNoSwap},
    {"assets/bootdata/win1/att_win_waku1_tex.bin", 1024, 0xB6A40, kNoSwap},
    {"assets/bootdata/win1/att_win_waku2_tex.bin", 1024, 0xB6E40, kNoSwap},
    {"assets/bootdata/win1/att_win_waku3_tex.bin", 1024, 0xB7240, kNoSwap},
    {"assets/bootdata/win1/att_win_waku4_tex.bin", 1024, 0xB7640, kNoSwap},
    {"assets/bootdata/win1/att_win_waku5_tex.bin", 1024, 0xB7A40, kNoSwap},
    {"assets/bootdata/win1/att_win_waku6_tex.bin", 128, 0xB7E40, kNoSwap},
};
constexpr AssetFile kWindow2[] = {
    {"assets/bootdata/win2/gam_win2_v.bin", 832, 0xBA380, kVertexSwap},
    {"assets/bootdata/win2/gam_win_moji3_tex.bin", 1280, 0xB8500, kNoSwap},
    {"assets/bootdata/win2/gam_win_moji4_tex.bin", 1280, 0xB8A00, kNoSwap},
    {"assets/bootdata/win2/att_win_waku1_tex.bin", 1024, 0xB8F00, kNoSwap},
    {"assets/bootdata/win2/att_win_waku2_tex.bin", 1024, 0xB9300, kNoSwap},
    {"assets/bootdata/win2/att_win_waku3_tex.bin", 1024, 0xB9700, kNoSwap},
    {"assets/bootdata/win2/att_win_waku4_tex.bin", 1024, 0xB9B00, kNoSwap},
    {"assets/bootdata/win2/att_win_waku5_tex.bin", 1024, 0xB9F00, kNoSwap},
    {"assets/bootdata/win2/att_win_waku6_tex.bin", 128, 0xBA300, kNoSwap},
};
constexpr AssetFile kWindow3[] = {
    {"assets/bootdata/win3/gam_win3_v.bin", 832, 0xBB0A0, kVertexSwap},
    {"assets/bootdata/win3/gam_win_moji3_tex.bin", 1280, 0xBA820, kNoSwap},
    {"assets/bootdata/win3/gam_win_moji5_tex.bin", 896, 0xBAD20, kNoSwap},
};
// The logo's two files are read from the program image by offset into the boot module's logo
// images; they have no loose path.
constexpr AssetFile kLogo[] = {
    {nullptr, 64, 0xC00C0, kVertexSwap},
    {nullptr, 19552, 0xBB460, kNoSwap},
};

// Adds up the sizes at compile time, so the sum can set an array's length. For kWindow3 it is 832
// + 1280 + 896 = 3008 bytes.
template <size_t N>
constexpr uint32_t total(const AssetFile (&files)[N]) {
    uint32_t sum = 0;
    for (const AssetFile& f : files) sum += f.bytes;
    return sum;
}

alignas(32) uint8_t g_window1[total(kWindow1)];
alignas(32) uint8_t g_window2[total(kWindow2)];
alignas(32) uint8_t g_window3[total(kWindow3)];
// The logo is loaded into a buffer obtained from trademark_logo_images, so its size is checked
// here against that buffer's constants instead of being derived from the table.
static_assert(total(kLogo) == kTrademarkLogoVertexBytes + kTrademarkLogoTextureBytes);

// There is no bounds check: the buffer must hold at least total(files) bytes.
template <size_t N>
void load(const AssetFile (&files)[N], uint8_t* buffer) {
    for (const AssetFile& f : files) {
        asset_read(f.path, buffer, f.bytes, f.offset, kMainImage, f.swap);
        buffer += f.bytes;
    }
}

} // namespace

void bootscreen_load_window1(void) { load(kWindow1, g_window1); }
void bootscreen_load_window2(void) { load(kWindow2, g_window2); }
void bootscreen_load_window3(void) { load(kWindow3, g_window3); }
void bootscreen_load_logo(void) { load(kLogo, trademark_logo_images()); }

// An index other than 0, 1 or 2 gives the logo buffer, not null. The window buffers are static and
// hold zeros until their loader has run.
uint8_t* bootscreen_buffer(int which) {
    switch (which) {
    case 0: return g_window1;
    case 1: return g_window2;
    case 2: return g_window3;
    default: return trademark_logo_images();
    }
}
