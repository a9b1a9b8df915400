#include <cstring>

#include "assets/data_file.h"
#include "console/gx/gx.h"
#include "framework/log/log.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/combiner.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/list_walk.h"
#include "static/libbrakon/gfxemu/textures.h"

int32_t gfxemu_unexpected_count = 0;

namespace {

GfxEmuState g_state;

// The frame ran as many commands as a frame may: the rest of its lists are not run.
void stop_at_frame_limit(GfxEmuState* s) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        nimbrel::log::log("hmts::gfxemu", nimbrel::log::Level::warning,
                          "A frame's display lists ran {} commands; the rest of the frame is not drawn",
                          kGfxFrameCommandLimit);
    }
    gfxemu_error(s);
}

// Handlers of the combiner and texture commands; an empty one does nothing.
void render_handler(GfxEmuState* s) {
    GfxEmuHandler h = nullptr;
    switch (static_cast<uint8_t>(s->opcode)) {
    case 0xCF: h = gfxemu_render_handlers.combine_no_tev; break;
    case 0xD0: h = gfxemu_render_handlers.combine_tev; break;
    case 0xD2: h = gfxemu_render_handlers.native_tile; break;
    case 0xE4: h = gfxemu_render_handlers.texture_rect; break;
    case 0xF0: h = gfxemu_render_handlers.load_palette; break;
    case 0xF2: h = gfxemu_render_handlers.set_tile_size; break;
    case 0xF3: h = gfxemu_render_handlers.load_block; break;
    case 0xF4: h = gfxemu_render_handlers.load_tile; break;
    case 0xF5: h = gfxemu_render_handlers.set_tile; break;
    case 0xFC: h = gfxemu_render_handlers.combine_lerp; break;
    case 0xFD: h = gfxemu_render_handlers.texture_image; break;
    default: break;
    }
    if (h != nullptr) h(s);
}

void count_kind(uint8_t opcode) {
    hmts::FrameCounters& f = hmts::frame_counters;
    switch (opcode) {
    case 0x00: ++f.lookups; break;
    case 0x01: ++f.vertices; break;
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0D: ++f.triangles; break;
    case 0xDE: ++f.display_lists; break;
    default: break;
    }
}

} // namespace

GfxEmuRenderHandlers gfxemu_render_handlers{
    .combine_no_tev = gfxemu_cmd_combine_no_tev,
    .combine_tev = gfxemu_cmd_combine_tev,
    .native_tile = gfxemu_cmd_native_tile,
    .texture_rect = gfxemu_cmd_texture_rect,
    .load_palette = gfxemu_cmd_load_palette,
    .set_tile_size = gfxemu_cmd_set_tile_size,
    .load_block = gfxemu_cmd_load_block,
    .load_tile = gfxemu_cmd_load_tile,
    .set_tile = gfxemu_cmd_set_tile,
    .combine_lerp = gfxemu_cmd_combine_lerp,
    .texture_image = gfxemu_cmd_texture_image,
};

// Slot = opcode + 0x32: opcodes 0xCE-0xFF, then 0x00-0x0D.
const GfxEmuHandler gfxemu_command_table[kGfxCommandSlots] = {
    gfxemu_cmd_texture_edge_alpha, // 0xCE
    render_handler,                // 0xCF
    render_handler,                // 0xD0
    gfxemu_cmd_noop,               // 0xD1
    render_handler,                // 0xD2
    gfxemu_cmd_noop,               // 0xD3
    gfxemu_cmd_noop,               // 0xD4
    gfxemu_cmd_texel_centre,       // 0xD5
    gfxemu_cmd_noop,               // 0xD6
    gfxemu_cmd_texture,            // 0xD7
    gfxemu_cmd_pop_matrix,         // 0xD8
    gfxemu_cmd_geometry_mode,      // 0xD9
    gfxemu_cmd_matrix,             // 0xDA
    gfxemu_cmd_move_word,          // 0xDB
    gfxemu_cmd_move_memory,        // 0xDC
    gfxemu_cmd_load_ucode,         // 0xDD
    gfxemu_cmd_display_list,       // 0xDE
    gfxemu_cmd_end_display_list,   // 0xDF
    gfxemu_cmd_nothing,            // 0xE0
    gfxemu_cmd_half_word_1,        // 0xE1
    gfxemu_cmd_othermode_l,        // 0xE2
    gfxemu_cmd_othermode_h,        // 0xE3
    render_handler,                // 0xE4
    gfxemu_cmd_noop,               // 0xE5
    gfxemu_cmd_nothing,            // 0xE6
    gfxemu_cmd_nothing,            // 0xE7
    gfxemu_cmd_nothing,            // 0xE8
    gfxemu_cmd_nothing,            // 0xE9
    gfxemu_cmd_noop,               // 0xEA
    gfxemu_cmd_noop,               // 0xEB
    gfxemu_cmd_noop,               // 0xEC
    gfxemu_cmd_scissor,            // 0xED
    gfxemu_cmd_prim_depth,         // 0xEE
    gfxemu_cmd_set_othermode,      // 0xEF
    render_handler,                // 0xF0
    gfxemu_cmd_noop,               // 0xF1
    render_handler,                // 0xF2
    render_handler,                // 0xF3
    render_handler,                // 0xF4
    render_handler,                // 0xF5
    gfxemu_fill_rect,              // 0xF6
    gfxemu_cmd_fill_color,         // 0xF7
    gfxemu_cmd_fog_color,          // 0xF8
    gfxemu_cmd_blend_color,        // 0xF9
    gfxemu_cmd_prim_color,         // 0xFA
    gfxemu_cmd_env_color,          // 0xFB
    render_handler,                // 0xFC
    render_handler,                // 0xFD
    gfxemu_cmd_nothing,            // 0xFE
    gfxemu_cmd_nothing,            // 0xFF
    gfxemu_cmd_noop,               // 0x00
    gfxemu_cmd_vertex,             // 0x01
    gfxemu_cmd_modify_vertex,      // 0x02
    gfxemu_cmd_cull,               // 0x03
    gfxemu_cmd_branch_less_z,      // 0x04
    gfxemu_cmd_triangle,           // 0x05
    gfxemu_cmd_two_triangles,      // 0x06
    gfxemu_cmd_quad,               // 0x07
    gfxemu_cmd_line3d,             // 0x08
    gfxemu_cmd_triangle_run,       // 0x09
    gfxemu_cmd_triangle_run,       // 0x0A
    gfxemu_cmd_noop,               // 0x0B
    gfxemu_cmd_noop,               // 0x0C
    gfxemu_cmd_quad_run,           // 0x0D
};

GfxEmuState* gfxemu_state() { return &g_state; }

namespace {

// The end of the game data record holding `list`, in whole commands; null for a list of the
// program's own.
const GfxCommand* record_end(const GfxCommand* list) {
    const uint64_t room = data_file_readable(list);
    return room == kDataNotInFile ? nullptr : list + room / sizeof(GfxCommand);
}

// Whether the command at `cur` lies whole inside its list's record; one that does not is not
// read, and its list stops there as at its end.
bool inside_record(GfxEmuState* s) {
    if (s->list_end == nullptr) return true;
    const uint32_t left = s->cur < s->list_end ? static_cast<uint32_t>(s->list_end - s->cur) : 0;
    const uint32_t records = left != 0 ? gfxemu_command_records(s->cur, left) : 1;
    if (records <= left) return true;
    // Told from the record's last command when the list has run onto the record's end.
    const GfxCommand* at = left != 0 ? s->cur : s->cur - 1;
    gfxemu_read_allowed(GfxEmuRead::command, reinterpret_cast<uintptr_t>(at),
                        static_cast<uint64_t>(s->cur - at) * sizeof(GfxCommand),
                        uint64_t{records} * sizeof(GfxCommand));
    gfxemu_error(s);
    gfxemu_end_list(s);
    return false;
}

} // namespace

void gfxemu_enter_list(GfxEmuState* s, const GfxCommand* target) {
    s->next = target;
    s->list_end = record_end(target);
}

int32_t gfxemu_run_list(GfxEmuState* s, const GfxCommand* list) {
    s->cur = list;
    s->end = 0;
    s->list_end = record_end(list);
    while (s->end == 0 && s->cur != nullptr) {
        if (s->counters.commands >= kGfxFrameCommandLimit) {
            stop_at_frame_limit(s);
            break;
        }
        if (!inside_record(s)) {
            s->cur = s->next;
            continue;
        }
        ++s->counters.commands;
        ++hmts::frame_counters.commands;
        std::memcpy(&s->cmd, s->cur, sizeof s->cmd);
        s->opcode = static_cast<int8_t>(s->cmd.w0 >> 24);
        s->recent[s->recent_index] = s->cur;
        s->recent_index = static_cast<uint8_t>((s->recent_index + 1) % kGfxRecentCommands);
        count_kind(static_cast<uint8_t>(s->opcode));

        const int slot = gfxemu_slot_of(s->cmd.w0);
        if (!gfxemu_command_known(s->cmd)) {
            if (gfxemu_unexpected_count < kGfxUnexpectedMessageLimit) {
                ++gfxemu_unexpected_count;
                gfxemu_print("予期しないコマンドがありました。中断します。(cmd=%02x)\n",
                             static_cast<uint8_t>(s->opcode));
                if (gfxemu_unexpected_count == kGfxUnexpectedMessageLimit)
                    gfxemu_print("[PC] (suppressing further unexpected command messages)\n");
            }
            break;
        }
        // The records the command takes; a handler that jumps sets where reading goes on.
        s->next = s->cur + gfxemu_command_records(s->cur, kGfxListUnbounded);
        gfxemu_command_table[slot](s);
        ++s->opcode_counts[slot];
        s->cur = s->next;
    }
    return s->error_count;
}

void gfxemu_end_list(GfxEmuState* s) {
    if (s->dl_depth > 0) {
        s->next = s->dl_stack[--s->dl_depth];
        s->list_end = s->dl_stack_end[s->dl_depth];
    } else {
        s->end = 1;
    }
}

void gfxemu_begin_frame() {
    std::memset(&g_state, 0, sizeof g_state);
    gfxemu_lent_frame_begun();
    gfxemu_texture_frame_start();
    gfxemu_write_gx_defaults(&g_state);
}

void gfxemu_set_ucode_table(int32_t count, const GfxEmuUcode* table) {
    g_state.ucode_count = static_cast<int8_t>(count);
    g_state.ucode_table = table;
}

namespace {

void select_ucode(GfxEmuState* s, const void* ucode) {
    for (int i = 0; i < s->ucode_count && s->ucode_table != nullptr; ++i) {
        if (s->ucode_table[i].ucode == ucode) {
            s->ucode_variant = s->ucode_table[i].variant;
            return;
        }
    }
    gfxemu_print("### マイクロコードが一致しなかった\n");
    gfxemu_error(s);
    s->ucode_variant = 0;
}

} // namespace

void gfxemu_select_ucode(const void* ucode) { select_ucode(&g_state, ucode); }

void gfxemu_cmd_load_ucode(GfxEmuState* s) {
    const uint64_t value = s->cmd.ptr != 0 ? s->cmd.ptr : s->cmd.w1;
    select_ucode(s, reinterpret_cast<const void*>(gfxemu_resolve_address(s, value)));
}

int32_t gfxemu_process_list(const GfxCommand* list) { return gfxemu_run_list(&g_state, list); }

void gfxemu_reset_gx_state() {
    for (GXTextureObject& o : g_state.texture.objects) gx_release_texture_object(&o);
    for (GXPaletteObject& p : g_state.texture.palettes) gx_release_palette_object(&p);
    gx_set_color_update(true);
    gx_set_alpha_update(true);
}

namespace {
struct ModulePair {
    const void* start;
    const void* end;
};
ModulePair g_modules[10];
int g_module_count = 0;
} // namespace

// The table has room for 10 pairs; later pairs are dropped (nothing reads it).
void gfxemu_register_pair(const void* module_start, const void* module_end) {
    if (g_module_count < 10) g_modules[g_module_count++] = {module_start, module_end};
}

int32_t gfxemu_debug_value_get(int32_t) { return 0; }
void gfxemu_debug_value_set(int32_t) {}
