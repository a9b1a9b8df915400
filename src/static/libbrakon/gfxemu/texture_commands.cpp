// The texture-loading commands: texture image, tiles, tile sizes, loads into texture memory and
// native tiles.
#include "assets/data_file.h"
#include "framework/log/log.h"
#include "static/libbrakon/gfxemu/list_walk.h"
#include "static/libbrakon/gfxemu/textures.h"

namespace {

// Tested against the w0 kept from the last texture image command. When it is set, the tile and
// block loads return at once without counting an error.
constexpr uint32_t kNativeFlag = 1u << 18;

// The mask keeps the tile number in 0-7. The native tile command does not use this helper, since
// it carries its tile number in w0.
int tile_of_w1(const GfxEmuState* s) { return static_cast<int>((s->cmd.w1 >> 24) & 7); }

// The low 9 bits of the tile's w0. Both loads shift this right by 2 to find their first texture
// memory entry, so address 0x100 gives entry 64.
uint32_t tile_tmem_address(const GfxEmuState* s, int tile) { return s->texture.tiles[tile].w0 & 0x1FF; }

bool native_image(const GfxEmuState* s) { return (s->texture.image_w0 & kNativeFlag) != 0; }

// A load without a texture image has nothing to load: texture memory stays as it was.
bool image_set(GfxEmuState* s) {
    if (s->texture.image_address != 0) return true;
    gfxemu_error(s);
    return false;
}

// An entry records where the texels lie and the image state in force at the load; no texels are
// copied. A later texture image command therefore does not alter entries already written.
GfxEmuTmemEntry tmem_entry(const GfxEmuState* s, uintptr_t source) {
    const GfxEmuTextureState& t = s->texture;
    return {source, s->cmd.w0, s->cmd.w1, t.image_w0, t.image_w1, t.image_address, t.image_bytes};
}

} // namespace

// The game data file is asked first and the lent pieces second. Only a nonzero address found in
// neither gets the unknown size, which gfxemu_image_loadable tests for; address 0 gives 0.
uint64_t gfxemu_image_bytes(uintptr_t address) {
    if (address == 0) return 0;
    const uint64_t in_file = data_file_readable(reinterpret_cast<const void*>(address));
    if (in_file != kDataNotInFile) return in_file;
    uint64_t room = 0; // stays 0 for memory in no lent piece
    gfxemu_lent_fits(address, 0, 0, &room);
    return room != 0 ? room : kGfxImageBytesUnknown;
}

// Lists without a `list_end` may load from any image. The error is counted at each refusal, while
// the log line appears only when data_file_first_notice says so.
bool gfxemu_image_loadable(GfxEmuState* s, const char* what) {
    if (s->list_end == nullptr || s->texture.image_bytes != kGfxImageBytesUnknown) return true;
    const auto* image = reinterpret_cast<const void*>(s->texture.image_address);
    if (data_file_first_notice(image, what))
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "A display list of the game data file loads {} from the texture image at {}, which the "
                          "program set and did not lend; it is not loaded",
                          what, image);
    gfxemu_error(s);
    return false;
}

// The size is measured once here, and later loads rely on `image_bytes` without asking again. The
// address and its size must therefore change together.
void gfxemu_cmd_texture_image(GfxEmuState* s) {
    s->texture.image_w0 = s->cmd.w0;
    s->texture.image_w1 = s->cmd.w1;
    s->texture.image_address = gfxemu_command_address(s);
    s->texture.image_bytes = gfxemu_image_bytes(s->texture.image_address);
}

// Setting kind to 0 ends an earlier native tile on the same number. The dirty mark is needed
// because only the stored words change here and nothing is sent to GX.
void gfxemu_cmd_set_tile(GfxEmuState* s) {
    const int tile = tile_of_w1(s);
    GfxEmuTile& t = s->texture.tiles[tile];
    t.w0 = s->cmd.w0;
    t.w1 = s->cmd.w1;
    t.kind = 0;
    t.by_file = s->list_end != nullptr;
    s->dirty.tile[tile] = 1;
}

void gfxemu_cmd_set_tile_size(GfxEmuState* s) {
    const uint32_t w0 = s->cmd.w0, w1 = s->cmd.w1;
    const int tile = tile_of_w1(s);
    GfxEmuTileSize& z = s->texture.sizes[tile];
    z.tile = static_cast<uint8_t>(tile);
    // The top bit of w1 selects the direct form, whose fields already hold 14-bit starts and sizes
    // less one, so they are stored without conversion.
    if (w1 & 0x80000000u) {
        z.uls = static_cast<uint16_t>((w0 >> 10) & 0x3FFF);
        z.width_m1 = static_cast<uint16_t>(w0 & 0x3FF);
        z.ult = static_cast<uint16_t>((w1 >> 10) & 0x3FFF);
        z.height_m1 = static_cast<uint16_t>(w1 & 0x3FF);
        z.direct = 1;
    } else {
        const uint32_t uls = (w0 >> 12) & 0xFFF, ult = w0 & 0xFFF, lrs = (w1 >> 12) & 0xFFF, lrt = w1 & 0xFFF;
        // Corners come in quarter texels and starts are kept in sixteenths, hence the shift. With
        // uls 4 and lrs 124, the start is stored as 16 (texel 1) and width_m1 as 120 >> 2 = 30, a
        // width of 31 texels.
        z.uls = static_cast<uint16_t>(uls << 2);
        z.ult = static_cast<uint16_t>(ult << 2);
        z.width_m1 = static_cast<uint16_t>(((lrs - uls) >> 2) & 0x3FF);
        z.height_m1 = static_cast<uint16_t>(((lrt - ult) >> 2) & 0x3FF);
        z.direct = 0;
    }
    s->dirty.tile_size[tile] = 1;
}

void gfxemu_cmd_load_tile(GfxEmuState* s) {
    // The order matters: a native image is skipped silently, a missing one counts an error, and
    // only then is the known size tested.
    if (native_image(s) || !image_set(s) || !gfxemu_image_loadable(s, "a tile")) return;
    if (!gfxemu_tile_load_ordered(s->cmd)) {
        gfxemu_error(s);
        return;
    }
    const int i0 = static_cast<int>((tile_tmem_address(s, tile_of_w1(s)) >> 2) & 127);
    const uint32_t uls = (s->cmd.w0 >> 14) & 0x3FF, ult = (s->cmd.w0 >> 2) & 0x3FF;
    const uint32_t width = (s->texture.image_w0 & 0x3FF) + 1, size = (s->texture.image_w0 >> 19) & 3;
    // The texel index becomes a byte offset by shifting by the size code and halving, because code
    // 0 means half a byte per texel. At width 32, uls 4 and ult 2 give texel 68: 34 bytes in for
    // size 0, 136 for size 2. Only the entry at `i0` is written.
    s->texture.tmem[i0] = tmem_entry(s, s->texture.image_address + (((uls + ult * width) << size) / 2));
}

// A block reaching past the last line of texture memory is cut there and counted as an error.
void gfxemu_cmd_load_block(GfxEmuState* s) {
    if (native_image(s) || !image_set(s) || !gfxemu_image_loadable(s, "a block")) return;
    const int i0 = static_cast<int>((tile_tmem_address(s, tile_of_w1(s)) >> 2) & 127);
    // One entry stands for 16 units of the length field and 32 source bytes. A field of 1023 gives
    // 64 entries, and one below 15 gives none.
    const int lines = static_cast<int>((((s->cmd.w1 >> 12) & 0xFFF) + 1) / 16);
    for (int i = i0; i < i0 + lines; ++i) {
        // Entries written before the edge stay, and returning at the first one past it counts a
        // single error.
        if (i >= kGfxTmemEntries) {
            gfxemu_error(s);
            return;
        }
        s->texture.tmem[i] = tmem_entry(s, s->texture.image_address + 32u * static_cast<uint32_t>(i - i0));
    }
}

// Binds the current texture image straight to a tile, with no load in between. The size fields are
// decoded from the image's w0, so the texture image command must come first.
void gfxemu_cmd_native_tile(GfxEmuState* s) {
    const int tile = static_cast<int>((s->cmd.w0 >> 16) & 7);
    GfxEmuTile& t = s->texture.tiles[tile];
    const uint32_t image = s->texture.image_w0;
    t.kind = 1;
    t.native_word = s->cmd.w0;
    t.info.address = s->texture.image_address;
    t.info.width = static_cast<uint16_t>((image & 0x3FF) + 1);
    // The field counts groups of four rows, less one: 7 gives a height of 32.
    t.info.height = static_cast<uint16_t>(4 * ((image >> 10) & 0xFF) + 4);
    t.info.format = static_cast<uint8_t>((image >> 21) & 7);
    t.info.size = static_cast<uint8_t>((image >> 19) & 3);
    t.info.palette = static_cast<uint8_t>((s->cmd.w0 >> 12) & 15);
    GfxEmuTileSize& z = s->texture.sizes[tile];
    // The tile size is reset to cover the whole image from its origin, so a 64 by 32 image gets 63
    // and 31. This replaces what an earlier tile size command stored.
    z = {0,
         0,
         static_cast<uint16_t>(t.info.width - 1),
         static_cast<uint16_t>(t.info.height - 1),
         static_cast<uint8_t>(tile),
         1};
    s->dirty.tile[tile] = 1;
}
