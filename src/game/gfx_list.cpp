#include "game/gfx_list.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/list_walk.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Segment-relative addresses: the program resolves them through its own segment table.
bool segmented(uint32_t value) { return value >= 0x03000000u && value <= 0x0FFFFFFFu; }

uint8_t opcode_of(const GfxCommand& c) { return static_cast<uint8_t>(c.w0 >> 24); }

// The command a file's call or branch names, when it is a display list of the file.
const GfxCommand* file_list_target(const GfxCommand& c) {
    if (c.ptr == 0) return nullptr;
    const auto* target = reinterpret_cast<const GfxCommand*>(static_cast<uintptr_t>(c.ptr));
    const uint32_t type = data_file_type_at(target);
    return type != kDataNoType && data_type_at(type)->name == "GfxCommand" ? target : nullptr;
}

// The records one command of a display list takes as the interpreter reads it: 0 for the end of
// a list, an unknown command, and a branch the interpreter surely takes (to a list of the file
// that starts with a known command); a branch through a segment or to nothing may fall through,
// so the list goes on after it. `left` is the most it may look at.
uint32_t list_step(const void* record, uint32_t left) {
    const auto* c = static_cast<const GfxCommand*>(record);
    if (!gfxemu_command_known(c[0])) return 0;
    const uint8_t op = opcode_of(c[0]);
    const uint32_t kind = (c[0].w0 >> 16) & 0xFF;
    if (op == 0xDF) return 0;
    if (op == 0xDE && kind == 1 && gfxemu_list_jump_taken(file_list_target(c[0]))) return 0;
    return gfxemu_command_records(c, left);
}

// The list a call or branch leads into besides the next command (null: none).
const void* list_jump(const void* record) {
    const auto& c = *static_cast<const GfxCommand*>(record);
    const uint32_t kind = (c.w0 >> 16) & 0xFF;
    if (opcode_of(c) != 0xDE || kind > 1 || c.ptr == 0) return nullptr;
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(c.ptr));
}

// The bytes a texture of this image word takes in the console's block layout.
uint64_t native_texture_bytes(uint32_t image_w0) {
    const uint32_t size = (image_w0 >> 19) & 3;
    const uint64_t width = (image_w0 & 0x3FF) + 1, height = 4 * ((image_w0 >> 10) & 0xFF) + 4;
    const uint64_t bw = size <= 1 ? 8 : 4, bh = size == 0 ? 8 : 4;
    return (width + bw - 1) / bw * bw * ((height + bh - 1) / bh * bh) * (4u << size) / 8;
}

// What the loads after a texture image read from it, up to the next image, call or end.
bool texture_loads_fit(const GfxCommand* image, uint64_t bytes, std::string& reason) {
    const uint32_t w0 = image->w0, size = (w0 >> 19) & 3, width = (w0 & 0x3FF) + 1;
    uint64_t left = data_file_bytes_at(image) / sizeof(GfxCommand);
    const GfxCommand* c = image;
    for (;;) {
        const uint32_t step = list_step(c, static_cast<uint32_t>(left));
        if (step == 0 || step >= left) return true;
        c += step;
        left -= step;
        const uint8_t op = opcode_of(*c);
        if (op == 0xFD || op == 0xDE) return true;
        uint64_t needs = 0;
        const char* what = nullptr;
        if (op == 0xF3) {
            needs = uint64_t{((c->w1 >> 12) & 0xFFF) + 1} * (size == 3 ? 4 : 2);
            what = "a block load";
        } else if (op == 0xF4) {
            needs = (uint64_t{((c->w1 >> 2) & 0x3FF) + 1} * width << size) / 2;
            what = "a tile load";
        } else if (op == 0xF0 && ((c->w0 >> 22) & 3) != 2) {
            needs = uint64_t{((c->w1 >> 14) & 0x3FF) + 1} * 2;
            what = "a palette load";
        } else if (op == 0xD2) {
            needs = native_texture_bytes(w0);
            what = "a native tile";
        }
        if (needs > bytes) {
            reason = std::string(what) + " reads " + std::to_string(needs) + " bytes of a texture image of " +
                     std::to_string(bytes);
            return false;
        }
    }
}

// What each command reads through its address: a record of the file with the bytes it reads, a
// segment the program sets, or nothing; never a number taken as an address.
bool command_reads_inside(const void* record, std::string& reason) {
    const auto& c = *static_cast<const GfxCommand*>(record);
    const uint8_t op = opcode_of(c);
    const uint32_t kind = (c.w0 >> 16) & 0xFF;
    const auto* target = reinterpret_cast<const void*>(static_cast<uintptr_t>(c.ptr));
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", op);
    const auto refuse = [&](const std::string& why) {
        reason = std::string("a display list command ") + name + " " + why;
        return false;
    };
    if (op == 0x04) return refuse("branches by depth to an address of another command");
    if (op == 0xF4 && !gfxemu_tile_load_ordered(c))
        return refuse("loads a tile whose lower-right corner (" + std::to_string((c.w1 >> 14) & 0x3FF) + ", " +
                      std::to_string((c.w1 >> 2) & 0x3FF) + ") lies left of or above its upper-left (" +
                      std::to_string((c.w0 >> 14) & 0x3FF) + ", " + std::to_string((c.w0 >> 2) & 0x3FF) + ")");
    if (op == 0xDB && kind == 6) return refuse("sets a segment");
    // Its bytes would go to the command FIFO as they are.
    if (op == 0xDE && kind > 1) return refuse("calls a native command list");
    uint64_t needs = 0;
    switch (op) {
    case 0x01: needs = uint64_t{(c.w0 >> 12) & 0xFF} * sizeof(GfxVertex); break;
    case 0xDA: needs = 64; break;
    case 0xDC: needs = (c.w0 & 0xFF) == 8 || (c.w0 & 0xFF) == 10 ? 16 : 0; break;
    case 0xDE: needs = sizeof(GfxCommand); break;
    case 0xF0: needs = ((c.w0 >> 22) & 3) == 2 ? uint64_t{std::min<uint32_t>(c.w0 & 0x3FFF, 1024)} * 2 : 0; break;
    case 0xFD: needs = 1; break;
    default: return true;
    }
    if (needs == 0) return true;
    if (c.ptr == 0) {
        if (c.w1 == 0 || segmented(c.w1)) return true;
        return refuse("takes the number " + std::to_string(c.w1) + " as an address");
    }
    const uint64_t bytes = data_file_bytes_at(target);
    if (bytes == 0) return refuse("takes a number as an address");
    if (bytes < needs)
        return refuse("reads " + std::to_string(needs) + " bytes where its address leads to " + std::to_string(bytes));
    if (op == 0xDE && (kind == 0 || kind == 1)) {
        const uint32_t type = data_file_type_at(target);
        if (type == kDataNoType || data_type_at(type)->name != "GfxCommand")
            return refuse("calls records that are not display list commands");
    }
    if (op == 0xFD && !texture_loads_fit(&c, bytes, reason)) return false;
    return true;
}

} // namespace

bool gfx_list_calls_segment(const GfxCommand* list, uint32_t segment) {
    std::vector<const GfxCommand*> open{list};
    std::set<const GfxCommand*> seen;
    while (!open.empty()) {
        const GfxCommand* c = open.back();
        open.pop_back();
        if (c == nullptr || !seen.insert(c).second) continue;
        uint64_t left = data_file_bytes_at(c) / sizeof(GfxCommand);
        while (left > 0) {
            const uint32_t kind = (c->w0 >> 16) & 0xFF;
            if (opcode_of(*c) == 0xDE && kind <= 1) {
                if (c->ptr != 0)
                    open.push_back(file_list_target(*c));
                else if (segmented(c->w1) && ((c->w1 >> 24) & 0xF) == segment)
                    return true;
            }
            const uint32_t step = list_step(c, static_cast<uint32_t>(left));
            if (step == 0 || step >= left) break;
            c += step;
            left -= step;
        }
    }
    return false;
}

void gfx_data_tables(void) {
    data_type<GfxCommand>("GfxCommand", "u32 u32 ref");
    data_type<GfxVertex>("GfxVertex", "i16 i16 i16 u16 i16 i16 u8[4]");
    // A display list runs until its end command or a branch that does not come back, and may
    // not lead back into itself through its calls and branches.
    data_type_terminator("GfxCommand", list_step);
    data_type_jump("GfxCommand", list_jump);
    data_type_check("GfxCommand", command_reads_inside);
}

void* gfx_alloc_in_list(GfxCommand** cursor, uint32_t n) {
    GfxCommand* branch = *cursor;
    auto* data = reinterpret_cast<uint8_t*>(branch + 1);
    auto* target = reinterpret_cast<GfxCommand*>(data + ((n + 7u) & ~7u));
    *branch = gfx_command(kGfxBranchList, gfx_addr32(target), target);
    *cursor = target;
    return data;
}

GfxCommand* gfx_list_branch_or_end(GfxCommand* position, GfxCommand* target) {
    if (target == position + 1) {
        *position = {kGfxNoOp, 0, 0};
        return position;
    }
    *position = gfx_command(kGfxBranchList, gfx_addr32(target), target);
    return target;
}

GfxCommand* gfx_next_command(GfxCommand* position) { return position + 1; }

void gfx_list_append(TwoEndArena* list, uint32_t w0, uint32_t w1, const void* ptr) {
    gfx_list_append(list, gfx_command(w0, w1, ptr));
}

void gfx_list_append(TwoEndArena* list, const GfxCommand& command) {
    uint8_t* at = list->head;
    if (at >= list->base && at + sizeof(GfxCommand) <= list->base + list->size)
        *reinterpret_cast<GfxCommand*>(at) = command;
    list->head = at + sizeof(GfxCommand);
}
