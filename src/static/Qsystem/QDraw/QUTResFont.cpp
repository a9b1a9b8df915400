/*
 * Reads a font resource in host byte order and draws its glyphs as textured quads. initialise
 * walks the blocks twice, first to count them and then, through index_blocks, to store their
 * addresses in one heap table shared by the width, glyph and map arrays. Drawing turns a character
 * code into a glyph number by the maps, and that number selects both the widths and the texture
 * page. The font keeps pointers into the resource, so that memory must outlive it. load_glyph_page
 * leaves the page and cell in members that render_glyph then reads.
 */
#include <algorithm>
#include <cstring>

#include "assets/asset_read.h"
#include "console/gx/gx.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "static/Qsystem/QKernel/QKRHeap.h"
#include "static/Qsystem/report_channel.h"
#include "framework/bytes/byte_order.h"

using nimbrel::bytes::load_be32;

uint8_t system_font_buffer[kSystemFontSize];

namespace {

// The first character lands in the top byte, so "INF1" gives 0x494E4631. That equals both a
// big-endian read of the stored tag and a host read after the swap.
constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}
constexpr uint32_t kInf1 = tag("INF1"), kWid1 = tag("WID1"), kGly1 = tag("GLY1"), kMap1 = tag("MAP1");
constexpr uint32_t kHeaderSize = 32, kBlockHeader = 8, kInfoSize = 20, kGlyphHeader = 32, kMapHeader = 16;
constexpr uint32_t kAttrPosition = 9;

// Copying the bytes avoids any alignment demand on the resource. The value is taken in host order,
// so the swap must have been done before.
uint16_t u16(const uint8_t* p, uint32_t at) {
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}
uint32_t u32(const uint8_t* p, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
void swap16_at(uint8_t* p, uint32_t at) { std::swap(p[at], p[at + 1]); }
void swap32_at(uint8_t* p, uint32_t at) {
    std::swap(p[at], p[at + 3]);
    std::swap(p[at + 1], p[at + 2]);
}

bool lead_never(int32_t) { return false; }
bool lead_always(int32_t) { return true; }
// The gap from 0xA0 to 0xDF is where Shift JIS keeps its single-byte half-width katakana, so those
// bytes must not take a trail byte.
bool lead_shift_jis(int32_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Full-width Shift JIS codes of the printable ASCII characters 32 to 126.
constexpr uint16_t kFullWidth[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C,
    0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147,
    0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268,
    0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151, 0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285,
    0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,
};

// GLY1 fields.
struct GlyphBlock {
    uint16_t first, last, cell_width, cell_height;
    uint32_t page_size;
    uint16_t format, per_row, rows, page_width, page_height;
};
// Reads up to byte 30 of the block, so callers first make sure that it holds at least kGlyphHeader
// bytes.
GlyphBlock glyph_block(const uint8_t* b) {
    return {u16(b, 8),  u16(b, 10), u16(b, 12), u16(b, 14), u32(b, 16),
            u16(b, 20), u16(b, 22), u16(b, 24), u16(b, 26), u16(b, 28)};
}
// A block whose page geometry cannot place a glyph is not used.
bool usable(const GlyphBlock& g) { return g.per_row != 0 && g.rows != 0 && g.page_width != 0 && g.page_height != 0; }

// Calls f(block, size) for each of the header's blocks that lies inside [resource, end).
template <typename F>
void walk_blocks(const uint8_t* resource, const uint8_t* end, F f) {
    // The caller must have checked that the 32-byte header is present, as initialise does.
    const uint32_t count = u32(resource, 12);
    const uint8_t* b = resource + kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (b >= end || uint32_t(end - b) < kBlockHeader) return;
        const uint32_t size = u32(b, 4);
        // The lower bound also guarantees progress: a size of 0 would visit the same block for
        // every remaining count.
        if (size < kBlockHeader || size > uint32_t(end - b)) return;
        f(b, size);
        b += size;
    }
}

uint32_t block_size(const uint8_t* b) { return u32(b, 4); }

// One colour channel (unlit, vertex colour), one texture coordinate, `stages` TEV stages with
// stage 0 on coordinate 0 and map 0 and the given colour channel.
void text_stages(uint8_t stages, uint32_t stage0_channel) {
    gx_set_channel_count(1);
    gx_set_tev_stage_count(stages);
    gx_set_tex_gen_count(1);
    gx_set_tex_coord_gen_full(0, 1, 4, 60, false, 125);
    gx_set_tev_stage_sources(0, 0, 0, stage0_channel);
    gx_set_channel_control(4, false, 0, 1, 0, 0, 2);
}

void text_vertex_formats() {
    constexpr uint32_t kAttrColor0 = 11, kAttrTex0 = 13;
    gx_set_blend_mode(1, 4, 5, 15);
    gx_set_vertex_attr_format(0, kAttrPosition, 1, 3, 0);
    gx_set_vertex_attr_format(0, kAttrColor0, 1, 5, 0);
    // Fifteen fraction bits make 32768 stand for 1.0, the scale in which render_glyph computes its
    // texture coordinates.
    gx_set_vertex_attr_format(0, kAttrTex0, 1, 2, 15);
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(kAttrPosition, 1);
    gx_set_vertex_descriptor(kAttrColor0, 1);
    gx_set_vertex_descriptor(kAttrTex0, 1);
}

} // namespace

// Swaps unconditionally and leaves no mark in the resource, so it must run exactly once on each
// one; a second run would not recognise the tags.
void font_resource_swap(void* resource, uint32_t size) {
    if (resource == nullptr || size < kHeaderSize) return;
    auto* p = static_cast<uint8_t*>(resource);
    for (uint32_t at = 0; at < 16; at += 4) swap32_at(p, at);
    const uint32_t count = u32(p, 12);
    uint32_t start = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (start >= size || size - start < kBlockHeader) break;
        uint8_t* b = p + start;
        // Tag and size are taken before the swap below, because the walk and the choice of fields
        // still need them afterwards.
        const uint32_t stored_tag = load_be32(b);
        const uint32_t block_size = load_be32(b + 4);
        if (block_size < kBlockHeader || block_size > size - start) break;
        swap32_at(b, 0);
        swap32_at(b, 4);
        auto swap16_fields = [&](uint32_t from, uint32_t to) {
            // Both limits are tested, so a block shorter than its usual fields is swapped only as
            // far as it reaches.
            for (uint32_t at = from; at + 2 <= to && at + 2 <= block_size; at += 2) swap16_at(b, at);
        };
        if (stored_tag == kInf1) {
            swap16_fields(8, 20);
        } else if (stored_tag == kWid1) {
            // Only the first and last glyph numbers are 16-bit; the width pairs from byte 12 on
            // are single bytes and keep their order.
            swap16_fields(8, 12);
        } else if (stored_tag == kGly1) {
            swap16_fields(8, 16);
            // The page size is the one 32-bit field here, so the 16-bit runs stop before it and
            // resume after it.
            if (block_size >= 20) swap32_at(b, 16);
            swap16_fields(20, 32);
        } else if (stored_tag == kMap1) {
            swap16_fields(8, 16);
            if (block_size > kMapHeader) swap16_fields(kMapHeader, kMapHeader + (block_size - kMapHeader) / 2 * 2);
        }
        start += block_size;
    }
}

void system_font_load() {
    // The read asks for no swapping because the resource mixes 8-, 16- and 32-bit fields, which
    // only font_resource_swap tells apart.
    asset_read(nullptr, system_font_buffer, kSystemFontSize, kSystemFontOffset, ASSET_SOURCE_DOL, ASSET_SWAP_NONE);
    font_resource_swap(system_font_buffer, kSystemFontSize);
}

QUTResFont::QUTResFont() = default;

QUTResFont::QUTResFont(const void* resource, QKRHeap* heap, uint32_t capacity) { initialise(resource, heap, capacity); }

QUTResFont::~QUTResFont() { reset(true); }

void QUTResFont::reset(bool release_table) {
    if (texture_loaded_) gx_release_texture_object(&texture_);
    texture_loaded_ = false;
    // The three arrays are slices of this one allocation, so only table_ is freed. It has to
    // happen before heap_ is cleared below.
    if (release_table && table_ != nullptr) QKRHeap::free_to(table_, heap_);
    table_ = widths_ = glyphs_ = maps_ = nullptr;
    width_count_ = glyph_count_ = map_count_ = 0;
    resource_ = resource_end_ = info_ = nullptr;
    heap_ = nullptr;
    page_ = -1;
    block_ = 0;
    cell_x_ = cell_y_ = 0;
    lowest_first_code_ = 0xFFFF;
    lead_byte_ = nullptr;
    set_color({255, 255, 255, 255});
    valid_ = fixed_ = 0;
    fixed_width_ = 0;
}

bool QUTResFont::initialise(const void* resource, QKRHeap* heap, uint32_t capacity) {
    // Any earlier font is dropped first, so a failed call leaves the object empty and invalid, not
    // with its old contents.
    reset(true);
    if (resource == nullptr) return false;
    resource_ = static_cast<const uint8_t*>(resource);
    // The header's size word bounds every read; the walk stops at a block that leaves it.
    const uint32_t size = std::min(u32(resource_, 8), capacity);
    if (size < kHeaderSize) {
        reset(false);
        return false;
    }
    resource_end_ = resource_ + size;
    // Provisional: the check at the end withdraws it if no usable information block turns up. The
    // metric getters read info_ on the strength of this flag alone.
    valid_ = 1;
    uint16_t widths = 0, glyphs = 0, maps = 0;
    walk_blocks(resource_, resource_end_, [&](const uint8_t* b, uint32_t) {
        const uint32_t t = u32(b, 0);
        if (t == kWid1)
            ++widths;
        else if (t == kGly1)
            ++glyphs;
        else if (t == kMap1)
            ++maps;
        else if (t != kInf1)
            qsu_report_text("QUTResFont: Unknown data block\n");
    });
    const uint32_t counted = uint32_t(widths) + glyphs + maps;
    if (counted != 0) {
        // One table holds all pointers in the order widths, glyphs, maps. With 1, 2 and 3 blocks
        // it has 6 entries, glyphs starting at 1 and maps at 3. A null heap therefore fails any
        // font that has such a block.
        void* table = heap != nullptr ? QKRHeap::alloc_from(counted * sizeof(void*), 4, heap) : nullptr;
        if (table == nullptr) {
            reset(false);
            return false;
        }
        heap_ = heap;
        table_ = static_cast<const uint8_t**>(table);
    }
    width_count_ = widths, glyph_count_ = glyphs, map_count_ = maps;
    widths_ = widths != 0 ? table_ : nullptr;
    glyphs_ = glyphs != 0 ? table_ + widths : nullptr;
    maps_ = maps != 0 ? table_ + widths + glyphs : nullptr;
    // Needs the counts and slices set above, since it stores through them and uses the counts as
    // limits.
    index_blocks();
    // A font without a usable information block is invalid.
    if (info_ == nullptr || lead_byte_ == nullptr) {
        reset(true);
        return false;
    }
    return true;
}

void QUTResFont::index_blocks() {
    if (resource_ == nullptr) return;
    uint16_t w = 0, g = 0, m = 0;
    walk_blocks(resource_, resource_end_, [&](const uint8_t* b, uint32_t size) {
        const uint32_t t = u32(b, 0);
        if (t == kInf1) {
            // A block too short for the metrics is passed over, which leaves info_ null and makes
            // initialise fail. Of several good ones the last wins.
            if (size < kInfoSize) return;
            info_ = b;
            switch (u16(b, 8)) {
            case 0: lead_byte_ = lead_never; break;
            case 1: lead_byte_ = lead_always; break;
            case 2: lead_byte_ = lead_shift_jis; break;
            // An unknown encoding leaves no lead-byte test, and initialise rejects the font for
            // it.
            default: lead_byte_ = nullptr; break;
            }
        } else if (t == kGly1) {
            if (g < glyph_count_) glyphs_[g++] = b;
        } else if (t == kMap1) {
            if (m < map_count_) {
                maps_[m++] = b;
                // glyph_number uses this minimum to tell whether the font maps any code below
                // 0x8000.
                if (size >= kMapHeader) lowest_first_code_ = std::min(lowest_first_code_, u16(b, 10));
            }
        } else if (t == kWid1) {
            if (w < width_count_) widths_[w++] = b;
        } else {
            qsu_report_text("Unknown data block\n");
        }
    });
}

int32_t QUTResFont::leading() const { return valid_ ? u16(info_, 16) : 0; }
int32_t QUTResFont::ascent() const { return valid_ ? u16(info_, 10) : 0; }
int32_t QUTResFont::descent() const { return valid_ ? u16(info_, 12) : 0; }
int32_t QUTResFont::width() const { return valid_ ? u16(info_, 14) : 0; }
int32_t QUTResFont::font_kind() const { return valid_ ? u16(info_, 8) : 0; }
uint16_t QUTResFont::default_glyph() const { return valid_ ? u16(info_, 18) : 0; }

int32_t QUTResFont::glyph_box_width() const {
    // The first glyph block speaks for the whole font: render_glyph scales by this width even when
    // the glyph comes from another block.
    if (glyph_count_ != 0 && block_size(glyphs_[0]) >= kGlyphHeader) return u16(glyphs_[0], 12);
    return width();
}

int32_t QUTResFont::glyph_box_height() const {
    if (glyph_count_ != 0 && block_size(glyphs_[0]) >= kGlyphHeader) return u16(glyphs_[0], 14);
    return height();
}

bool QUTResFont::two_byte_lead(int32_t byte) const { return valid_ && lead_byte_ != nullptr && lead_byte_(byte); }

const uint8_t* QUTResFont::map_for(int32_t code) const {
    for (uint16_t i = 0; i < map_count_; ++i) {
        const uint8_t* b = maps_[i];
        // Skipping short blocks lets glyph_number read the map header and subtract its size
        // without wrapping below zero.
        if (block_size(b) < kMapHeader) continue;
        // Where ranges overlap, the earlier block in the resource wins.
        if (u16(b, 10) <= code && code <= u16(b, 12)) return b;
    }
    return nullptr;
}

int32_t QUTResFont::glyph_number(int32_t code) const {
    if (!valid_) return 0;
    // A Shift JIS font that starts at 0x8000 or above has no single-byte glyphs, so ASCII borrows
    // the full-width ones: 'A' is 65, index 33, code 0x8260.
    if (font_kind() == 2 && lowest_first_code_ >= 0x8000 && code >= 32 && code <= 126) code = kFullWidth[code - 32];
    const uint8_t* b = map_for(code);
    if (b == nullptr) return default_glyph();
    const uint32_t size = block_size(b);
    // Entries past the block's end are not read.
    const uint32_t entries = std::min<uint32_t>(u16(b, 14), (size - kMapHeader) / 2);
    const int32_t first = u16(b, 10);
    switch (u16(b, 8)) {
    // Glyphs run in step with the codes: with a first code of 32, code 65 is glyph 33.
    case 0: return code - first;
    case 1: {
        const int32_t low = code & 0xFF, high = (code >> 8) & 0xFF;
        // A map with exactly one entry supplies its own base glyph; otherwise 796 is used.
        const int32_t base = u16(b, 14) == 1 && entries >= 1 ? u16(b, kMapHeader) : 796;
        // Each lead byte spans 188 trail codes, and the unused trail 0x7F is closed up by
        // subtracting 1 from 0x80 on. With base 796, 0x889F gives 158 + 25568 - 25726 + 796 = 796,
        // 0x88FC gives 889 and 0x8940 follows with 890.
        return low - (low >= 0x80 ? 1 : 0) + high * 188 - 25726 + base;
    }
    case 2: {
        // map_for has already ensured that code is not below first, so the difference cannot be
        // negative.
        const uint32_t index = uint32_t(code - first);
        return index < entries ? u16(b, kMapHeader + index * 2) : default_glyph();
    }
    case 3: {
        // Entry-count pairs of (code, glyph), as far as the block holds them.
        const uint32_t pairs = std::min<uint32_t>(u16(b, 14), (size - kMapHeader) / 4);
        int32_t lo = 0, hi = int32_t(pairs) - 1;
        // The halving relies on the pairs being sorted by ascending code. With no pairs hi starts
        // at -1 and the default glyph is returned.
        while (lo <= hi) {
            const int32_t mid = (lo + hi) / 2;
            const int32_t at = u16(b, kMapHeader + uint32_t(mid) * 4);
            if (at == code) return u16(b, kMapHeader + uint32_t(mid) * 4 + 2);
            if (at < code)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        return default_glyph();
    }
    default: return default_glyph();
    }
}

void QUTResFont::char_width(int32_t code, QUTCharWidth* out) const {
    *out = {0, uint8_t(width())};
    if (!valid_) return;
    const int32_t g = glyph_number(code);
    for (uint16_t i = 0; i < width_count_; ++i) {
        const uint8_t* b = widths_[i];
        if (block_size(b) < 12) continue;
        const int32_t first = u16(b, 8), last = u16(b, 10);
        if (g < first || g > last) continue;
        const uint32_t at = 12 + uint32_t(g - first) * 2;
        // A pair cut off by the block's end leaves the fallback of offset 0 and the font's width
        // in place. The first range that holds the glyph settles the matter either way.
        if (at + 2 <= block_size(b)) *out = {b[at], b[at + 1]};
        return;
    }
}

void QUTResFont::load_glyph_page(int32_t glyph, uint32_t map) {
    if (!valid_) return;
    for (uint16_t i = 0; i < glyph_count_; ++i) {
        const uint8_t* b = glyphs_[i];
        if (block_size(b) < kGlyphHeader) continue;
        const GlyphBlock g = glyph_block(b);
        if (glyph < g.first || glyph > g.last || !usable(g)) continue;
        // With 8 glyphs per row and 4 rows, glyph 45 of a block starting at 0 is on page 1 at
        // position 13, which is column 5, row 1. Cells of 24 by 24 then put it at x 120, y 24.
        const int32_t n = glyph - g.first;
        const int32_t per_page = int32_t(g.per_row) * g.rows;
        const int32_t page = n / per_page;
        // A page that does not lie wholly inside its block is not used.
        const uint64_t page_end = kGlyphHeader + (uint64_t(page) + 1) * g.page_size;
        // The sum is 64-bit, so a large page size cannot wrap round and pass this test.
        if (page_end > block_size(b)) return;
        cell_x_ = (n % per_page) % g.per_row * g.cell_width;
        cell_y_ = (n % per_page) / g.per_row * g.cell_height;
        // The block index is compared as well because page numbers restart in each block.
        if (page != page_ || i != block_ || !texture_loaded_) {
            const uint8_t* data = b + kGlyphHeader + uint64_t(page) * g.page_size;
            // Pages of one block share size and format, so replacing the data pointer is enough;
            // another block needs a new texture object, and the old one is released first.
            if (texture_loaded_ && i == block_) {
                gx_set_texture_object_data(&texture_, data);
            } else {
                if (texture_loaded_) gx_release_texture_object(&texture_);
                gx_init_texture_object(&texture_, data, g.page_width, g.page_height, g.format, 0, 0, false);
                gx_init_texture_object_lod(&texture_, 1, 1, 0.0f, 0.0f, 0.0f, false, false, 0);
                texture_loaded_ = true;
            }
            page_ = page;
            block_ = i;
        }
        // Done even when the page is unchanged, since other drawing may have put a different
        // texture in this map slot.
        gx_load_texture_object(&texture_, map);
        return;
    }
}

float QUTResFont::render_glyph(float x, float y, float w, float h, int32_t code, bool proportional) {
    if (!valid_) return 0.0f;
    QUTCharWidth cw;
    char_width(code, &cw);
    load_glyph_page(glyph_number(code), 0);
    const int32_t cell = glyph_box_width();
    const float scale = cell != 0 ? w / float(cell) : 0.0f;
    // The quad stays w wide in every mode; only its start and the advance differ. With scale 2,
    // left 1 and width 8, proportional text shifts back by 2 and advances 16, while the other mode
    // stays at x and advances 18.
    if (!fixed_ && proportional) x -= scale * float(cw.left);
    float advance;
    if (fixed_)
        advance = scale * float(fixed_width_);
    else if (proportional)
        advance = scale * float(cw.width);
    else
        advance = scale * float(int32_t(cw.left) + cw.width);
    const int32_t full = height();
    const float vscale = full != 0 ? h / float(full) : 0.0f;
    // y is the baseline. With ascent 20, descent 4, h 24 and y 100, the quad runs from 80 to 104.
    const float top = y - vscale * float(ascent()), bottom = y + vscale * float(descent());
    uint32_t s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    if (texture_loaded_) {
        // A loaded texture implies that this block passed the header and geometry checks in
        // load_glyph_page, so the divisors are not zero. On a page 512 wide, cell x 120 becomes
        // 7680.
        const GlyphBlock g = glyph_block(glyphs_[block_]);
        s0 = uint32_t(cell_x_) * 32768 / g.page_width;
        s1 = uint32_t(cell_x_ + g.cell_width) * 32768 / g.page_width;
        t0 = uint32_t(cell_y_) * 32768 / g.page_height;
        t1 = uint32_t(cell_y_ + g.cell_height) * 32768 / g.page_height;
    }
    // Positions go out as floats for this quad only. The descriptors and the other formats must
    // already be set by one of the apply_gx_state calls.
    gx_set_vertex_attr_format(0, kAttrPosition, 1, 4, 0);
    GXBegin(0x80, 0, 4);
    auto vertex = [](float vx, float vy, GXColor c, uint32_t s, uint32_t t) {
        gx_position_3f32(vx, vy, 0.0f);
        gx_color_4u8(c.r, c.g, c.b, c.a);
        gx_tex_coord_2u16(uint16_t(s), uint16_t(t));
    };
    vertex(x, top, colors_[0], s0, t0);
    vertex(x + w, top, colors_[1], s1, t0);
    // The corners are sent in order round the quad, so bottom right, colour 3, comes before bottom
    // left, colour 2.
    vertex(x + w, bottom, colors_[3], s1, t1);
    vertex(x, bottom, colors_[2], s0, t1);
    GXEnd();
    // Restores the position format that text_vertex_formats set up, which later drawing under the
    // same state may rely on.
    gx_set_vertex_attr_format(0, kAttrPosition, 1, 3, 0);
    return advance;
}

void QUTResFont::apply_gx_state_tinted(GXColor a, GXColor b) {
    const bool plain =
        a.r == 0 && a.g == 0 && a.b == 0 && a.a == 0 && b.r == 255 && b.g == 255 && b.b == 255 && b.a == 255;
    // Blending from transparent black to opaque white by the texture gives back the texture
    // itself, so the single-stage setup has the same result.
    if (plain) {
        apply_gx_state();
        return;
    }
    // Stage 0 gets no colour channel here, because the vertex colour enters only in stage 1.
    text_stages(2, 255);
    gx_set_tev_color(1, a);
    gx_set_tev_color(2, b);
    // Stage 0: between the two registers by the texture; stage 1: times the vertex colour.
    gx_set_tev_color_inputs(0, 2, 4, 8, 15);
    gx_set_tev_alpha_inputs(0, 1, 2, 4, 7);
    gx_set_tev_stage_sources(1, 255, 255, 4);
    gx_set_tev_color_inputs(1, 15, 0, 10, 15);
    gx_set_tev_alpha_inputs(1, 7, 0, 5, 7);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        gx_set_tev_color_op(stage, 0, 0, 0, true, 0);
        gx_set_tev_alpha_op(stage, 0, 0, 0, true, 0);
    }
    text_vertex_formats();
}

void QUTResFont::apply_gx_state() {
    // Resets the stage count to one, so a second stage left by a tinted setup no longer takes
    // part.
    text_stages(1, 4);
    gx_set_tev_preset_mode(0, 0); // modulate
    text_vertex_formats();
}
