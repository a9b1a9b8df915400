/*
 * Runs the town map window from allocation to drawing. The first construction allocates one
 * record, which later openings reuse; each opening finds the player's block, rebuilds tiles,
 * labels and landmarks, and puts the cursor on that block. Each move pass then runs by window
 * state: 0 slides, 1 reads buttons, 2 eases the cursor to its new block, with the pointer handled
 * ahead of states 1 and 2. Drawing only reads the record, painting from the frame up to the texts.
 * Pieces are placed with y growing upward from the window's position, while texts and the pointer
 * use y growing downward, hence the 160 and 120 offsets.
 */
#include "game/m_town_map_window.h"

#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_font.h"
#include "game/m_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/two_end_arena.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kMapButtonX = 0x0040;
constexpr uint32_t kCloseButtons = 0xD000;
// The distance between neighbouring blocks, shared by tiles, markers, cursor and pointer test.
// Five columns span 110 and six rows 132, the limits used in town_map_pointer.
constexpr float kStep = 22.0f;

struct label_line {
    float x, y;
    const char* text; // null: the block's label names, one per line
};
// Where a label kind puts its icon and text lines in the panel, relative to the window. Only the
// first line_count lines are used.
struct label_style {
    float icon_x, icon_y;
    const char* icon;
    label_line lines[2];
    int32_t line_count;
};
// Indexed by label_kind, so the rows must stay in the order of TownMapLabelKind.
constexpr label_style kStyles[11] = {
    {-98.0f, -24.0f, "kan_win_yane_tex.bin", {{-92.0f, -19.0f, nullptr}, {}}, 1},
    {-98.0f, -26.5f, "kan_win_ply_tex.bin", {{-92.0f, -21.5f, nullptr}, {}}, 1},
    {-93.0f, -30.0f, "kan_win_omise_tex.bin", {{-83.0f, -25.0f, "Shop"}, {}}, 1},
    {-93.0f, -30.0f, "kan_win_kouban_tex.bin", {{-83.0f, -19.0f, "Police"}, {-83.0f, -31.0f, "Station"}}, 2},
    {-93.0f, -30.0f, "kan_win_yubin_tex.bin", {{-83.0f, -19.0f, "Post"}, {-83.0f, -31.0f, "Office"}}, 2},
    {-93.0f, -30.0f, "kan_win_yashiro_tex.bin", {{-83.0f, -19.0f, "Wishing"}, {-83.0f, -31.0f, "Well"}}, 2},
    {-93.0f, -31.0f, "kan_win_eki_tex.bin", {{-83.0f, -19.0f, "Train"}, {-83.0f, -31.0f, "Station"}}, 2},
    {-93.0f, -30.0f, "kan_win_gomi_tex.bin", {{-83.0f, -25.0f, "Dump"}, {}}, 1},
    {-93.0f, -30.0f, "kan_win_mu_tex.bin", {{-83.0f, -25.0f, "Museum"}, {}}, 1},
    {-93.0f, -30.0f, "kan_win_ta_tex.bin", {{-83.0f, -25.0f, "Tailor"}, {}}, 1},
    {-93.0f, -30.0f, "kan_win_fune_tex.bin", {{-83.0f, -25.0f, "Dock"}, {}}, 1},
};

struct rgb {
    uint8_t r, g, b;
};
// Both colour tables are indexed by a label's shade and differ only in the entry for shade 0.
constexpr rgb kIconShades[3] = {{110, 110, 185}, {145, 70, 205}, {170, 115, 20}};
constexpr rgb kMarkerShades[3] = {{90, 90, 225}, {145, 70, 205}, {170, 115, 20}};
// A marker slot is read as three columns by three rows: slot 5 takes x from 5 % 3 = 2, which is
// 17, and y from 5 / 3 = 1, which is -11.
constexpr float kMarkerX[3] = {5.0f, 13.0f, 17.0f};
constexpr float kMarkerY[3] = {-4.0f, -11.0f, -18.0f};
// One pulse of 18 steps, rising to its peak at step 9 and falling the same way, so the wrap from
// step 17 to step 0 shows no jump. kPulseGreen peaks at the same step.
constexpr float kPulseScale[18] = {1.0f,  1.015f, 1.03f, 1.04f, 1.05f, 1.06f, 1.07f, 1.08f, 1.09f,
                                   1.10f, 1.09f,  1.08f, 1.07f, 1.06f, 1.05f, 1.04f, 1.03f, 1.015f};
constexpr uint8_t kPulseGreen[18] = {0, 1, 2, 5, 10, 20, 50, 75, 90, 100, 90, 75, 50, 20, 10, 5, 2, 1};
constexpr const char* kDigits[5] = {"kan_win_suuji1_tex_rgb_ia8.bin", "kan_win_suuji2_tex_rgb_ia8.bin",
                                    "kan_win_suuji3_tex_rgb_ia8.bin", "kan_win_suuji4_tex_rgb_ia8.bin",
                                    "kan_win_suuji5_tex_rgb_ia8.bin"};
constexpr const char* kLetters[6] = {"kan_win_a_tex_rgb_ia8.bin", "kan_win_b_tex_rgb_ia8.bin",
                                     "kan_win_c_tex_rgb_ia8.bin", "kan_win_d_tex_rgb_ia8.bin",
                                     "kan_win_e_tex_rgb_ia8.bin", "kan_win_f_tex_rgb_ia8.bin"};
constexpr const char* kPanels[5] = {"kan_win_waku1a_tex.bin", "kan_win_waku2a_tex.bin", "kan_win_waku3_tex.bin",
                                    "kan_win_waku4_tex.bin", "kan_win_waku5_tex.bin"};

// The tile palettes (RGB5A3).
constexpr uint16_t kTilePalettes[2][16] = {
    {0x0000, 0xc3b0, 0x9e87, 0xd294, 0xca52, 0xbdef, 0xb5ad, 0xb9ce, 0xa2e8, 0xb18c, 0xa705, 0xdaff, 0xab4a, 0xffff,
     0xb635, 0xbe9f},
    {0x0000, 0xc3b0, 0x9e87, 0xc94a, 0xe70d, 0xe1ce, 0xb5ad, 0xb195, 0xf390, 0xb18c, 0xa705, 0xffff, 0xd54a, 0xdaff,
     0xb635, 0xbe9f},
};

submenu_window_state* map_window(submenu_manager* m) { return submenu_window(m, kSubmenuMap); }

bool indoors() { return (field_current_id() & 0xF000) != 0; }

// The town position the building's door leads back to, when the exit kept for it lies in the
// town's grid.
bool door_return_position(Vec3f* out) {
    // Worked on in a local copy, so the caller's position stays untouched when the exit turns out
    // to lie outside the grid.
    const Vec3f at{static_cast<float>(scene_return_record.x), static_cast<float>(scene_return_record.y),
                   static_cast<float>(scene_return_record.z)};
    int32_t column, row;
    field_pos_to_block(&column, &row, &at);
    if (column < 1 || column > kTownMapColumns || row < 1 || row > kTownMapRows) return false;
    *out = at;
    return true;
}

// Sets the selected block at once but only the target of the drawn cursor; a caller that wants no
// glide copies the target to drawn_x and drawn_y itself. Column 2, row 3 gives (44, -66), negative
// because rows go down while y grows upward.
void set_cursor(town_map_data* map, int32_t column, int32_t row) {
    map->cursor_column = static_cast<uint8_t>(column);
    map->cursor_row = static_cast<uint8_t>(row);
    map->target_x = static_cast<float>(column) * kStep;
    map->target_y = -static_cast<float>(row) * kStep;
}

void town_map_close(submenu_window_state* w) {
    submenu_ovl_slide_start(w, kSlideAlongY);
    sound_system_se_start(381);
}

// Closing takes precedence over moving. The directions form one else-if chain, so a diagonal press
// moves along one axis only, in the order left, down, up, right.
void town_map_input(submenu_manager* m, submenu_window_state* w, town_map_data* map) {
    const auto buttons = static_cast<uint32_t>(m->overlay->repeat_buttons);
    if ((buttons & kCloseButtons) || ((buttons & kMapButtonX) && w->arg_a == 1)) {
        town_map_close(w);
    } else {
        int32_t column = map->cursor_column, row = map->cursor_row;
        if (buttons & kMenuLeft) {
            if (column > 0) --column;
        } else if (buttons & kMenuDown) {
            if (row < kTownMapRows - 1) ++row;
        } else if (buttons & kMenuUp) {
            if (row > 0) --row;
        } else if (buttons & kMenuRight) {
            if (column < kTownMapColumns - 1) ++column;
        }
        // At the grid's edge the block does not change, so a press there makes no sound and starts
        // no easing.
        if (column != map->cursor_column || row != map->cursor_row) {
            set_cursor(map, column, row);
            w->state = 2;
            sound_system_se_start(1);
        }
    }
    // Advances by the frame factor to keep the pulse's speed independent of the frame rate. This
    // runs in state 1 only, so the pulse stands still while the cursor eases.
    map->pulse += math_frame_factor();
    if (map->pulse >= 18.0f) map->pulse -= 18.0f;
    if (map->pulse < 0.0f) map->pulse = 0.0f;
}

// Buttons are not read in state 2; both axes must come under 0.1 before state 1 takes them again.
void town_map_ease(submenu_window_state* w, town_map_data* map) {
    const float dx = math_ease_f32(&map->drawn_x, map->target_x, 0.7f, 19.0f, 1.8f);
    const float dy = math_ease_f32(&map->drawn_y, map->target_y, 0.7f, 19.0f, 1.8f);
    if (std::abs(dx) < 0.1f && std::abs(dy) < 0.1f) w->state = 1;
}

void town_map_pointer(submenu_manager* m, submenu_window_state* w, town_map_data* map) {
    if (m->current_kind != kSubmenuMap) return;
    const hmts::GamePointerState* p = submenu_pointer();
    if (p == nullptr) return;
    if (p->pressed & kPointerSecondary) {
        town_map_close(w);
        return;
    }
    // Makes the pointer relative to the grid's top left corner. With the window at (0, 0), a
    // pointer at (200, 100) gives a = 39.3 and b = 36.7, which is column 1, row 1.
    const float a = p->x - (w->position_x + 160.7f);
    const float b = p->y - (120.0f - w->position_y - 56.7f);
    // Must come before the casts: they round toward zero, so a slightly negative offset would
    // count as column or row 0, and the upper limits keep the indices within 0-4 and 0-5.
    if (a < 0.0f || a >= 110.0f || b < 0.0f || b >= 132.0f) return;
    const auto column = static_cast<int32_t>(a / kStep), row = static_cast<int32_t>(b / kStep);
    if (column != map->cursor_column || row != map->cursor_row) sound_system_se_start(1);
    set_cursor(map, column, row);
    // The cursor jumps to the pointed block with no easing, so an easing in progress is dropped
    // and state 1 resumes. Pointing is enough; no press is needed.
    map->drawn_x = map->target_x;
    map->drawn_y = map->target_y;
    w->state = 1;
}

void draw_frame(PlayState* play, TwoEndArena* list, const submenu_window_state* w) {
    if (w->arg_a == 1) {
        menu_prim(list, 215, 255, 255);
        menu_env(list, 60, 130, 255);
    } else {
        menu_prim(list, 255, 255, 85);
        menu_env(list, 185, 0, 0);
    }
    menu_piece(play, list, w->position_x, w->position_y);
    menu_call_asset(list, "kan_win_w1_tex.bin");
    menu_call_asset(list, "kan_win_w2_tex.bin");
    menu_call_asset(list, "kan_win_w3_tex.bin");
}

void draw_grid(PlayState* play, TwoEndArena* list, const submenu_window_state* w, const town_map_data* map) {
    gfx_list_append(list, 0xD5020001u, 0, nullptr);
    for (int32_t block = 0; block < kTownMapBlocks; ++block) {
        GfxCommand* cursor = gfx_list_cursor(list);
        menu_segment(&cursor, 8, kTilePalettes[map->tile_palettes[block] & 1], sizeof kTilePalettes[0]);
        // menu_segment moves only the local cursor. The list's head has to take it over before
        // menu_piece appends, or the segment command would be overwritten.
        list->head = reinterpret_cast<uint8_t*>(cursor);
        // Block 7 is column 2, row 1, so its tile lies at x 11.7 + 44 = 55.7 and y 45.7 - 22 =
        // 23.7 from the window.
        menu_piece(play, list, w->position_x + 11.7f + kStep * static_cast<float>(block % kTownMapColumns),
                   w->position_y + 45.7f - kStep * static_cast<float>(block / kTownMapColumns));
        menu_call_asset(list, map->tile_textures[block]);
    }
    gfx_list_append(list, 0xD5020000u, 0, nullptr);
}

void draw_panel(PlayState* play, TwoEndArena* list, const submenu_window_state* w, const town_map_data* map) {
    const town_map_block& b = map->blocks[map->cursor_row * kTownMapColumns + map->cursor_column];
    menu_piece(play, list, w->position_x, w->position_y);
    menu_call_asset(list, kDigits[map->cursor_column]);
    menu_call_asset(list, kLetters[map->cursor_row]);
    menu_call_asset(list, "kan_win_map_tex.bin");
    menu_call_asset(list, "kan_win_acre_tex.bin");
    // The panel grows with the label count, and the clamp keeps the index inside the five panels.
    menu_call_asset(list, kPanels[std::clamp<int32_t>(b.label_count, 0, 4)]);
    if (b.label_count == 0) menu_call_asset(list, "kan_win_waku1b_tex.bin");
    // An empty block may still hold the kind of an earlier opening, since only the counts are
    // cleared, so label_kind is not used past this point without a label.
    if (b.label_count == 0) return;
    const label_style& style = kStyles[b.label_kind];
    // Villagers get one icon per label and players always four. A landmark gets one, because its
    // count of two stands for the panel size and not for labels.
    const int32_t icons = b.label_kind == kMapLabelVillagers ? b.label_count
                          : b.label_kind == kMapLabelPlayers ? kTownMapBlockLabels
                                                             : 1;
    for (int32_t i = 0; i < icons; ++i) {
        // Only villager labels carry a shade to show, and a landmark block has no labels to read,
        // so the colour is looked up for this kind alone.
        if (b.label_kind == kMapLabelVillagers) {
            const rgb& c = kIconShades[b.labels[i]->shade % 3];
            menu_prim(list, c.r, c.g, c.b);
        }
        menu_piece(play, list, w->position_x + style.icon_x,
                   w->position_y + style.icon_y - 12.0f * static_cast<float>(i));
        menu_call_asset(list, style.icon);
    }
}

void draw_markers(PlayState* play, TwoEndArena* list, const submenu_window_state* w, const town_map_data* map) {
    menu_env(list, 225, 225, 225);
    for (int32_t block = 0; block < kTownMapBlocks; ++block) {
        const town_map_block& b = map->blocks[block];
        if (b.label_kind != kMapLabelVillagers) continue;
        const float bx = w->position_x + 0.7f + kStep * static_cast<float>(block % kTownMapColumns);
        const float by = w->position_y + 56.7f - kStep * static_cast<float>(block / kTownMapColumns);
        // Block 7 with slot 5 puts its marker at x 0.7 + 44 + 17 = 61.7 and y 56.7 - 22 - 11 =
        // 23.7 from the window. A block with no labels passes the kind test when its kind is 0,
        // but then this loop runs zero times.
        for (int32_t i = 0; i < b.label_count; ++i) {
            const town_map_label* l = b.labels[i];
            const rgb& c = kMarkerShades[l->shade % 3];
            menu_prim(list, c.r, c.g, c.b);
            menu_piece(play, list, bx + kMarkerX[l->marker_slot % 3], by + kMarkerY[(l->marker_slot / 3) % 3]);
            menu_call_asset(list, "kan_win_yane_tex.bin");
        }
    }
    menu_prim(list, 80, 50, 50);
    menu_env(list, 255, 70, 30);
    // Uses the block stored when the map opened, so this marker stays put while the cursor moves.
    menu_piece(play, list, w->position_x + 8.7f + kStep * static_cast<float>(map->player_column),
               w->position_y + 43.7f - kStep * static_cast<float>(map->player_row));
    menu_call_asset(list, "kan_win_play_tex.bin");
}

void draw_cursor(PlayState* play, TwoEndArena* list, const submenu_window_state* w, const town_map_data* map) {
    // The modulo keeps the index inside the 18-step tables. At step 9 the size is 16 * 1.10 =
    // 17.6.
    const int32_t t = static_cast<int32_t>(map->pulse) % 18;
    const float scale = 16.0f * kPulseScale[t];
    menu_prim(list, 255, kPulseGreen[t], 255);
    // drawn_y is already negative for lower rows, so it is added here where draw_grid subtracts.
    menu_piece(play, list, w->position_x + 11.7f + map->drawn_x, w->position_y + 45.7f + map->drawn_y, scale, scale);
    menu_call_asset(list, "kan_win_cursor_tex.bin");
}

void draw_texts(PlayState* play, const submenu_window_state* w, const town_map_data* map) {
    const uint8_t* town = common_data.save.town.name;
    if (w->arg_a == 1)
        menu_text(play, town, map->name_length, w->position_x + 48.0f, 47.0f - w->position_y, 60, 60, 255, 1.0f);
    else
        menu_text(play, town, map->name_length, w->position_x + 48.0f, 47.0f - w->position_y, 255, 0, 255, 1.0f);
    const town_map_block& b = map->blocks[map->cursor_row * kTownMapColumns + map->cursor_column];
    if (b.label_count == 0) return;
    const label_style& style = kStyles[b.label_kind];
    for (int32_t n = 0; n < style.line_count; ++n) {
        const label_line& line = style.lines[n];
        // Converts the upward y of the style table to the downward y of text: with the window at
        // 0, a line at -25 lands at 145.
        const float x = w->position_x + 160.0f + line.x, y = 120.0f - w->position_y - line.y;
        if (line.text != nullptr) {
            menu_text(play, reinterpret_cast<const uint8_t*>(line.text), static_cast<int32_t>(std::strlen(line.text)),
                      x, y, 120, 95, 205, 0.75f);
            continue;
        }
        // Names are 12 apart like the icons in draw_panel, so each name lines up with its icon.
        for (int32_t i = 0; i < b.label_count; ++i) {
            const town_map_label* l = b.labels[i];
            const int32_t width = font_text_width(l->name, 8, 1);
            // Squeezes long names to 54 wide: a width of 100 gives 0.54, while 72 or less keeps
            // 0.75. The test for zero avoids a division by zero.
            const float sx = width > 0 ? std::min(0.75f, 54.0f / static_cast<float>(width)) : 0.75f;
            const bool free = l->group == kTownMapFreeGroup;
            menu_text_scaled(play, l->name, 8, x, y + 12.0f * static_cast<float>(i), free ? 165 : 255, free ? 145 : 75,
                             free ? 140 : 40, sx, 0.75f);
        }
    }
}

} // namespace

town_map_data* town_map_record(submenu_manager* m) { return submenu_work<town_map_data>(m, kSubmenuMap); }

void town_map_ct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (town_map_record(m) == nullptr) {
        auto* map = static_cast<town_map_data*>(game_arena_alloc(sizeof(town_map_data)));
        if (map == nullptr) {
            // No block: the window returns at once and draws nothing.
            submenu_window_state* w = map_window(m);
            w->state = 4;
            w->next_state = 4;
            town_map_set(m);
            return;
        }
        // Zeroing gives empty blocks and null pointers. If the field data is absent, block_numbers
        // stays null and town_map_block_id answers 0xFFFF.
        std::memset(map, 0, sizeof *map);
        const FieldGameData* data = field_game_data();
        if (data != nullptr) {
            map->block_numbers = data->type_rows;
            map->block_number_count = data->type_row_count;
        }
        // Has to be stored before town_map_open, because town_map_init fetches the record from
        // here and returns early without it.
        m->overlay->window_data[kSubmenuMap] = map;
    }
    town_map_open(m);
    town_map_set(m);
}

void town_map_dt(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (town_map_data* map = town_map_record(m)) game_arena_free(map);
    // Cleared after the free so that the next construction allocates a new record and does not
    // reuse the freed one.
    m->overlay->window_data[kSubmenuMap] = nullptr;
}

void town_map_set(submenu_manager* m) {
    m->overlay->move_proc = town_map_move;
    m->overlay->draw_proc = town_map_draw;
}

void town_map_open(submenu_manager* m) {
    submenu_ovl_slide_start(map_window(m), kSlideIn | kSlideAlongY);
    sound_system_se_start(380);
    town_map_init(m);
}

void town_map_init(submenu_manager* m) {
    town_map_data* map = town_map_record(m);
    if (map == nullptr) return;
    Vec3f pos{};
    // Inside a building the player's own position does not tell the place in town, so the door's
    // exit is tried first. If that fails, or outdoors, the actor's position is used, and without
    // an actor the position stays at zero.
    if (!(indoors() && door_return_position(&pos)))
        if (Actor* player = play_running != nullptr ? player_lib_get_actor(play_running) : nullptr)
            pos = player->world.pos;
    int32_t column, row;
    field_pos_to_block(&column, &row, &pos);
    // The grid's blocks only: a position outside it takes the nearest block.
    column = std::clamp(column - 1, 0, kTownMapColumns - 1);
    row = std::clamp(row - 1, 0, kTownMapRows - 1);
    map->player_column = static_cast<uint8_t>(column);
    map->player_row = static_cast<uint8_t>(row);
    set_cursor(map, column, row);
    // Starts the cursor on its block, with no glide from where the last opening left it.
    map->drawn_x = map->target_x;
    map->drawn_y = map->target_y;
    map->pulse = 0.0f;
    town_map_build_tiles(map);
    // The record outlives an opening, so the old counts must go first; otherwise add_label would
    // append to them and landmarks would skip those blocks.
    for (town_map_block& b : map->blocks) b.label_count = 0;
    town_map_build_labels(map);
    town_map_mark_landmarks(map);
    map->name_length = static_cast<uint8_t>(mail_trimmed_length(common_data.save.town.name, 8, ' '));
}

void town_map_move(submenu_manager* m) {
    submenu_window_state* w = map_window(m);
    if (w == nullptr) return;
    if (w->parent_move != nullptr) w->parent_move(m);
    town_map_data* map = town_map_record(m);
    if (menu_window_move_ends(m, w, map)) return;
    // Runs before the switch, which then acts on whatever state the pointer left: pointing at a
    // block during easing goes straight to button input in the same pass.
    if (w->state == 1 || w->state == 2) town_map_pointer(m, w, map);
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: town_map_input(m, w, map); break;
    case 2: town_map_ease(w, map); break;
    default: break;
    }
}

void town_map_draw(submenu_manager* m, PlayState* play) {
    const submenu_window_state* w = map_window(m);
    if (w == nullptr) return;
    // The parent is drawn before the record is checked, so it still appears when the map has no
    // record.
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const town_map_data* map = town_map_record(m);
    if (map == nullptr) return;
    TwoEndArena* list = menu_list(play);
    submenu_ovl_setup_2d(m, list);
    // Later pieces cover earlier ones, so the tiles must come before the markers and the cursor.
    draw_frame(play, list, w);
    draw_grid(play, list, w, map);
    draw_panel(play, list, w, map);
    draw_markers(play, list, w, map);
    draw_cursor(play, list, w, map);
    draw_texts(play, w, map);
}
