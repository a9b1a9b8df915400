#include "assets/asset_pass.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/bootscreen/bootscreen.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t kMenuEndList = 0xDF000000;

GfxCommand cmd_at(uint32_t w0, uint32_t w1, const void* address) {
    const auto host = reinterpret_cast<uintptr_t>(address);
    return GfxCommand{w0, address != nullptr ? static_cast<uint32_t>(host) : w1, uint64_t{host}};
}

constexpr uint32_t kLogoWidth = 376, kLogoHeight = 104; // texels of 4 bits
static_assert(kLogoWidth * kLogoHeight / 2 == kTrademarkLogoTextureBytes);

alignas(32) uint8_t g_logo_images[kTrademarkLogoVertexBytes + kTrademarkLogoTextureBytes];

// The logo's constant lists and matrix over the images the boot logo loader fills: set-up list
// A (segment 8) the render state, a translucent textured surface, and an orthographic
// projection over the game's 320 by 240 screen with its origin at the centre; set-up list B
// (segment 9) the texture, 376 by 104 texels of 4-bit intensity in the console's tiles; the
// geometry list two triangles over the four vertices. The logo's matrix is the identity.
struct LogoData {
    Q64Mtx projection;
    Q64Mtx matrix;
    GfxCommand render[12];
    GfxCommand texture[3];
    GfxCommand geometry[3];
};
void fill_logo(LogoData& d) {
    fmtx_ortho(&d.projection, -160.0f, 160.0f, -120.0f, 120.0f, -800.0f, 800.0f, 1.0f);
    fmtx_identity(&d.matrix);
    const GfxCommand render[] = {
        {0xE7000000u, 0, 0},                   // pipe sync
        {0xD7000002u, 0xFFFFFFFFu, 0},         // texture on, tile 0
        {0xD9000000u, 0, 0},                   // no shading, depth test, culling or lighting
        {0xE3000A01u, 0, 0},                   // one cycle
        {0xE3001201u, 0x00002000u, 0},         // bilinear filtering
        {0xE3001402u, 0x00000C00u, 0},         // filtered texels
        {0xE3000C00u, 0x00080000u, 0},         // perspective texture coordinates
        {0xE3001001u, 0, 0},                   // no palette
        {0xE200001Cu, 0x00504240u, 0},         // translucent surface
        cmd_at(0xDA380007u, 0, &d.projection), // load the projection
        {0xE7000000u, 0, 0},
        {kMenuEndList, 0, 0},
    };
    std::copy(std::begin(render), std::end(render), d.render);
    const uint8_t* vertices = g_logo_images;
    const uint8_t* texture = g_logo_images + kTrademarkLogoVertexBytes;
    // Texture image: intensity, 4 bits, in the console's own layout (the native flag).
    d.texture[0] = cmd_at(0xFD800000u | 1u << 18 | (kLogoHeight / 4 - 1) << 10 | (kLogoWidth - 1), 0, texture);
    d.texture[1] = {0xD2F0F000u, 0, 0}; // tile 0 from the image, clamped
    d.texture[2] = {kMenuEndList, 0, 0};
    d.geometry[0] = cmd_at(0x01004008u, 0, vertices); // vertices 0 to 3
    d.geometry[1] = {0x06000204u, 0x00000406u, 0};    // triangles 0, 1, 2 and 0, 2, 3
    d.geometry[2] = {kMenuEndList, 0, 0};
}
const LogoData& logo() {
    static LogoData data;
    static const bool made = (fill_logo(data), true);
    (void)made;
    return data;
}

} // namespace

void bootscreen_register_assets(void) { assets_run_step_loaders("bootscreen_register_assets"); }

void initial_menu_init(void) { QC_QFWDisplay_fadeToClear(QC_QFWDisplay_instance(), 32); }

void initial_menu_cleanup(void) {
    QW_SetFullFrame(0);
    QC_QFWDisplay_fadeToClear(QC_QFWDisplay_instance(), 32);
}

const GfxCommand* trademark_logo_list(int32_t which) {
    const LogoData& d = logo();
    return which == 0 ? d.render : which == 1 ? d.texture : d.geometry;
}
const Q64Mtx* trademark_logo_matrix(void) { return &logo().matrix; }
uint8_t* trademark_logo_images(void) { return g_logo_images; }

GfxCommand* trademark_logo_push(GfxCommand* c, uint8_t alpha) {
    const LogoData& d = logo();
    *c++ = gfx_segment(8, d.render, sizeof d.render, GfxShows::list);
    *c++ = gfx_segment(9, d.texture, sizeof d.texture, GfxShows::list);
    *c++ = cmd_at(0xDE000000u, 0x08000000u, nullptr);
    *c++ = cmd_at(0xDE000000u, 0x09000000u, nullptr);
    *c++ = cmd_at(0xDA380002u, 0, &d.matrix);
    *c++ = cmd_at(0xFCFF97FFu, 0xFF2DFEFFu, nullptr);
    *c++ = cmd_at(0xFA0000FFu, 220u << 24 | 0u << 16 | 0u << 8 | alpha, nullptr);
    *c++ = cmd_at(0xDE000000u, 0, d.geometry);
    *c++ = cmd_at(0xD8380002u, 0x40u, nullptr);
    return c;
}
