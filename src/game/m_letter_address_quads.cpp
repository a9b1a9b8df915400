// The address book's column boxes: each column draws the box and shadow lists with vertices of
// its own, whose lower edges grow with the column's entries.
#include "game/m_letter_address.h"

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/menu_draw.h"
#include "static/libbrakon/gfxemu/list_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kBoxList = "assets/lat_atena_win_v.bin";
constexpr const char* kShadowList = "assets/lat_atena_win_v.bin:shadow";
constexpr uint8_t kVertexOpcode = 0x01;
// The most commands looked at before a list's vertex load.
constexpr uint64_t kQuadListWalk = 64;
constexpr float kEntryHeight = 12.857142f;
constexpr int32_t kShadowBelow = 17;

// A list's first vertex load: the command's place in the list and the vertices it reads.
struct QuadLoad {
    uint32_t at;
    const GfxCommand* command;
    const GfxVertex* vertices;
    uint8_t count;
};

// The first vertex load of a list, when it reads a record of vertices that holds all it loads
// (never a number taken as an address) and the list reaches it before it ends.
bool quad_load(const GfxCommand* list, QuadLoad* out) {
    if (list == nullptr) return false;
    const uint64_t readable = data_file_readable(list);
    const uint64_t left =
        readable == kDataNotInFile ? kQuadListWalk : std::min<uint64_t>(readable / sizeof(GfxCommand), kQuadListWalk);
    for (uint64_t i = 0; i < left;) {
        const GfxCommand& c = list[i];
        const uint8_t op = static_cast<uint8_t>(c.w0 >> 24);
        if (op == kVertexOpcode) {
            const uint32_t count = (c.w0 >> 12) & 0xFF;
            const auto* vertices = reinterpret_cast<const GfxVertex*>(static_cast<uintptr_t>(c.ptr));
            if (vertices == nullptr || count == 0 || count > kAddressQuadVertices) return false;
            if (!data_file_read_fits(vertices, 0, count * sizeof(GfxVertex), "address book box's vertices"))
                return false;
            *out = {static_cast<uint32_t>(i), &c, vertices, static_cast<uint8_t>(count)};
            return true;
        }
        const uint32_t kind = (c.w0 >> 16) & 0xFF;
        if (!gfxemu_command_known(c) || op == 0xDF || (op == 0xDE && kind == 1)) return false;
        const uint32_t step = gfxemu_command_records(&c, static_cast<uint32_t>(left - i));
        if (step == 0 || step > left - i) return false;
        i += step;
    }
    return false;
}

int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

int32_t lowest(const GfxVertex* v, uint8_t count) {
    int32_t y = INT16_MAX;
    for (uint8_t i = 0; i < count; ++i) y = std::min<int32_t>(y, v[i].y);
    return y;
}

// Copies the list's vertices and sets the ones on its lower edge to `edge`; the count copied.
uint8_t copy_with_edge(GfxVertex* to, const QuadLoad& load, int32_t edge) {
    std::memcpy(to, load.vertices, load.count * sizeof(GfxVertex));
    const int32_t bottom = lowest(to, load.count);
    for (uint8_t i = 0; i < load.count; ++i)
        if (to[i].y == bottom) to[i].y = clamp16(edge);
    return load.count;
}

} // namespace

void address_columns_lay_out(letter_addressing_record* b) {
    QuadLoad box{}, shadow{};
    const bool has_box = quad_load(menu_asset(kBoxList), &box);
    const bool has_shadow = quad_load(menu_asset(kShadowList), &shadow);
    b->box_count = b->shadow_count = 0;
    for (int32_t c = 0; c < kAddressColumns; ++c) {
        if (b->entries[c] == 0) continue;
        // The special entry sits one entry further down than the players before it.
        int32_t extra = b->entries[c] - 1;
        if (c == 0 && b->special && b->entries[c] >= 2) extra++;
        const auto drop = static_cast<int32_t>(std::lround(kEntryHeight * static_cast<float>(extra)));
        const int32_t box_edge = has_box ? lowest(box.vertices, box.count) - drop : 0;
        if (has_box) b->box_count = copy_with_edge(b->box[c], box, box_edge);
        if (has_shadow) {
            const int32_t edge = has_box ? box_edge - kShadowBelow : lowest(shadow.vertices, shadow.count) - drop;
            b->shadow_count = copy_with_edge(b->shadow[c], shadow, edge);
        }
    }
}

void address_draw_quad(TwoEndArena* list, const char* name, const GfxVertex* vertices, uint8_t count) {
    const GfxCommand* fixed = menu_asset(name);
    QuadLoad load{};
    if (count == 0 || !quad_load(fixed, &load) || load.count != count) {
        menu_call(list, fixed);
        return;
    }
    // The list's commands before its load, the load of the column's vertices, then the rest.
    for (uint32_t i = 0; i < load.at; ++i) gfx_list_append(list, fixed[i]);
    gfx_list_append(list, gfx_command(load.command->w0, gfx_addr32(vertices), vertices));
    const uint64_t readable = data_file_readable(fixed);
    if (readable == kDataNotInFile || readable / sizeof(GfxCommand) > load.at + 1uLL) menu_call(list, load.command + 1);
}
