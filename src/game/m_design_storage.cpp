/*
 * Lets the player exchange designs between eight drawers and the eight carried ones, working on a
 * buffered copy of the kept block. The state sits in one static record, which live() hands out
 * between construct and destruct. Construct allocates the buffer and init loads it; after that
 * move advances the window's state each frame, and draw shows either the settled top drawer or a
 * turn between two. Swaps change the copy at once, but the block is stored when the confirm window
 * is answered with keep, and the player's side is written back after that store succeeds.
 */
#include "game/m_design_storage.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/game.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_design_window.h"
#include "game/m_font.h"
#include "game/m_item_tag.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"
#include "game/menu_keep_block.h"
#include "game/menu_page_turn.h"
#include "game/menu_runtime.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/two_end_arena.h"
#include "port/save/home_town.h"

namespace {

// One static record serves the window. Functions that go through live() see null while it is
// closed; those that use g_storage directly still reach the values left in it.
design_storage_work g_storage;
bool g_open = false;

// The eight 12-byte names fill bytes 4 to 99 of the kept block, and the design records start at
// byte 128.
constexpr uint32_t kNamesOffset = 4;
constexpr uint32_t kDesignsOffset = 128;
// This offset is into the player's record, not into the kept block like the two above.
constexpr uint32_t kClothingOffset = 0x1088;

design_storage_work* live(void) { return g_open ? &g_storage : nullptr; }

// Gives 0 without a current player, which the callers treat as not wearing an own design because
// they test for 256 and up. memcpy reads the two bytes without relying on alignment.
uint16_t clothing_field(void) {
    const uint8_t* record = player_current();
    if (record == nullptr) return 0;
    uint16_t v;
    std::memcpy(&v, record + kClothingOffset, 2);
    return v;
}

// Positions 0 to 7 are the player's own designs and have no record here, so they give null, as do
// positions past the end and a missing buffer. Position 20 is record 12, the first slot of drawer
// 1.
uint8_t* storage_design_at(design_storage_work* w, int32_t position) {
    if (w == nullptr || w->storage == nullptr || position < 8 || position >= kStoragePositions) return nullptr;
    return w->storage + kDesignsOffset + kDesignBytes * (position - 8);
}

} // namespace

design_storage_work* design_storage_record(void) { return live(); }

uint8_t design_storage_top_drawer(void) { return g_storage.drawer_order[0]; }

// Starts a turn and returns 1, or returns 0 for a drawer that is out of range or already on top.
// The order is left alone here; the move procedure runs the 40-step timer down and the order
// changes during that.
int32_t design_storage_turn_to(int32_t drawer) {
    design_storage_work* w = &g_storage;
    if (drawer < 0 || drawer >= kStorageDrawers || drawer == w->drawer_order[0]) return 0;
    w->turn_timer = 40;
    // Part-frame time left from an earlier turn would otherwise count towards this one.
    w->turn_accumulator = 0.0f;
    w->next_drawer = static_cast<uint8_t>(drawer);
    return 1;
}

// A code is kDesignCodeBase plus a position: 0xFE31 is the player's first design and 0xFE39,
// position 8, the first stored one. If either code is out of range nothing changes.
void design_storage_swap(submenu_manager* manager, uint16_t a, uint16_t b) {
    design_storage_work* w = &g_storage;
    const int32_t pa = a - kDesignCodeBase, pb = b - kDesignCodeBase;
    if (pa < 0 || pa >= kStoragePositions || pb < 0 || pb >= kStoragePositions) return;
    if (pa < 8 && pb < 8) {
        // Two designs of the player are exchanged through the menu runtime's order swap, and no
        // design record is touched here.
        menu_runtime().design_order_swap(manager, pa, pb);
    } else if (pa >= 8 && pb >= 8) {
        design_swap_records(storage_design_at(w, pa), storage_design_at(w, pb));
    } else {
        // The codes may come in either order, so the player's and the stored position are sorted
        // out first. Codes 0xFE3B and 0xFE32 are positions 10 and 1, giving player 1 and stored
        // 10.
        const int32_t player = pa < 8 ? pa : pb, stored = pa < 8 ? pb : pa;
        uint8_t* own = submenu_design_record(manager, player);
        uint8_t* kept = storage_design_at(w, stored);
        if (own != nullptr && kept != nullptr) design_swap_records(own, kept);
    }
    // The list starts as the identity, so after any swaps entry p names the position from which
    // the design now at p came. design_storage_child_closed relies on this to see whether the worn
    // design has left its place.
    std::swap(w->position_list[pa], w->position_list[pb]);
}

// Each drawer has its own mask with one bit per slot, the twelve slots fitting in 16 bits.
// Out-of-range calls are ignored, and design_storage_slot_hidden reports such slots as not hidden.
void design_storage_hide_slot(int32_t drawer, int32_t slot) {
    if (drawer < 0 || drawer >= kStorageDrawers || slot < 0 || slot >= kStorageSlots) return;
    g_storage.hidden_slots[drawer] = static_cast<uint16_t>(g_storage.hidden_slots[drawer] | (1u << slot));
}
void design_storage_clear_hidden(void) { std::memset(g_storage.hidden_slots, 0, sizeof g_storage.hidden_slots); }
void design_storage_clear_marked(void) { g_storage.marked_slots = 0; }
bool design_storage_slot_hidden(int32_t drawer, int32_t slot) {
    if (drawer < 0 || drawer >= kStorageDrawers || slot < 0 || slot >= kStorageSlots) return false;
    return (g_storage.hidden_slots[drawer] >> slot) & 1;
}
// Unlike the hidden masks, this single mask belongs to no drawer, so its bits apply to whichever
// drawer is being drawn.
bool design_storage_slot_marked(int32_t slot) {
    return slot >= 0 && slot < kStorageSlots && ((g_storage.marked_slots >> slot) & 1);
}
bool design_storage_is_storage_position(int32_t position) { return position >= 8 && position < kStoragePositions; }

// Returns a pointer into the buffer, which is valid until the window is destructed. Names are
// 12-byte fields directly after one another, drawer 2 at offset 28, so readers must limit
// themselves to 12 characters and not expect a terminator.
const uint8_t* design_storage_drawer_name(int32_t drawer) {
    design_storage_work* w = live();
    if (w == nullptr || w->storage == nullptr || drawer < 0 || drawer >= kStorageDrawers) return nullptr;
    return w->storage + kNamesOffset + 12 * drawer;
}

// Drawer 1, slot 3 is position 23. The slot is checked by itself because slot 12 would otherwise
// pass as the first slot of the next drawer.
uint8_t* design_storage_design(int32_t drawer, int32_t slot) {
    if (drawer < 0 || drawer >= kStorageDrawers || slot < 0 || slot >= kStorageSlots) return nullptr;
    return storage_design_at(live(), 8 + drawer * kStorageSlots + slot);
}

// The picture starts 32 bytes into the design record.
const uint8_t* design_storage_picture(int32_t position) {
    const uint8_t* design = storage_design_at(live(), position);
    return design != nullptr ? design + 32 : nullptr;
}

// The palette number is byte 16 of the record. Positions without a stored design give 0, so a
// placeholder icon is drawn with palette 0.
int32_t design_storage_palette_number(int32_t position) {
    const uint8_t* design = storage_design_at(live(), position);
    return design != nullptr ? design[16] : 0;
}

// Reads the static record directly, so the result can still be asked for after destruct, until the
// next init clears it.
int32_t design_storage_worn_moved(void) { return g_storage.worn_moved; }

// Runs on every construct, including one that finds the buffer already allocated, and then reloads
// the kept block over it. w->storage must already point to kKeepOriginalBytes bytes.
void design_storage_init(submenu_manager* manager, design_storage_work* w) {
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    if (window != nullptr) {
        window->state = 0;
        window->next_state = 1;
        window->slide_flags = kSlideIn;
    }
    for (int32_t d = 0; d < kStorageDrawers; d++) w->drawer_order[d] = static_cast<uint8_t>(d);
    w->turn_timer = 0;
    w->next_drawer = 0;
    w->worn_moved = 0;
    // 255 stands for none in both worn fields; design_storage_child_closed skips its check if
    // either still holds it.
    w->worn_slot = 255;
    w->worn_position = 255;
    const uint16_t clothing = clothing_field();
    // From 256 up the low byte identifies one of the player's own designs. Clothing 259 gives
    // worn_slot 3, and worn_position becomes the place k whose design byte is 3.
    if (clothing >= 256) {
        w->worn_slot = static_cast<uint8_t>(clothing & 0xFF);
        for (int32_t k = 0; k < 8; k++)
            if (menu_runtime().submenu_design_byte(manager, k) + 256 == clothing)
                w->worn_position = static_cast<uint8_t>(k);
    }
    // If the block cannot be read, the buffer is zeroed and set up as a blank block, so the window
    // opens with usable empty drawers.
    if (!pc_keep_block_read(w->storage, kKeepOriginalBytes, 0)) {
        std::memset(w->storage, 0, kKeepOriginalBytes);
        pc_keep_original_blank(reinterpret_cast<struct keep_original*>(w->storage));
    }
    for (int32_t p = 0; p < kStoragePositions; p++) w->position_list[p] = static_cast<uint8_t>(p);
}

// Hands the timer and the order to the shared page-turn step and keeps the offset it returns.
void design_storage_turn_step(submenu_manager* manager, design_storage_work* w, int32_t steps) {
    w->position_y = menu_turn_step(&w->turn_timer, w->drawer_order, kStorageDrawers, w->next_drawer, steps);
    // The hand and the item tag are told that the turn is over. The move procedure calls this
    // while the timer is above zero, so each turn gives one notice.
    if (w->turn_timer == 0) {
        menu_runtime().hand_window_notice(manager, kHandTurnEnd);
        menu_runtime().item_tag_turn_end(manager);
    }
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    // The settled drawing takes its position from the window, not from the work record, so the
    // offset is copied over.
    if (window != nullptr) window->position_y = w->position_y;
}

// Runs every frame in state 2 and does nothing until the child window has closed. The keyboard
// leads straight back to state 1, and the confirm window's answer decides between staying, storing
// and leaving.
void design_storage_child_closed(submenu_manager* manager, design_storage_work* w) {
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    const int32_t child = window->child_kind;
    if (!submenu_window_closed(manager, child)) return;
    if (child == kSubmenuKeyboard) {
        window->state = 1;
        window->next_state = 1;
        return;
    }
    if (child != kSubmenuConfirm) return;
    // Answer 1 returns to the drawers, 0 stores and closes, and any other value closes without
    // storing.
    const int32_t answer = submenu_window(manager, kSubmenuConfirm)->arg_b;
    if (answer == 1) {
        window->state = 1;
        return;
    }
    // The player's designs are written back only once the storage holds what left them.
    const bool keep = answer == 0 && menu_keep_block_store(w->storage, kKeepOriginalBytes, 0);
    if (keep) menu_runtime().design_choice_write_back(manager);
    submenu_ovl_slide_start(window, 0);
    // Without a completed store nothing has moved as far as the player's record is concerned, so
    // the worn check is left out.
    if (!keep) return;
    const uint16_t clothing = clothing_field();
    // The check applies if the player wears an own design now and one was found among the eight
    // places on opening.
    if (clothing >= 256 && w->worn_slot != 255 && w->worn_position != 255) {
        // Finds the place that now carries the worn design's byte; -1 means that none does.
        int32_t p = -1;
        for (int32_t k = 0; k < 8; k++)
            if (menu_runtime().submenu_design_byte(manager, k) == w->worn_slot) p = k;
        // A differing origin means that another design has taken the worn one's place. If the worn
        // design was at 2 and was swapped with stored position 20, position_list[2] is 20 and the
        // flag is set.
        if (p < 0 || w->position_list[p] != w->worn_position) w->worn_moved = 1;
    }
}

// The buffer is allocated when the window has no data yet and reused otherwise, while init and the
// procedure setup run in both cases.
void design_storage_construct(submenu_manager* manager) {
    if (manager == nullptr || manager->overlay == nullptr) return;
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    if (manager->overlay->window_data[kSubmenuDesignStorage] == nullptr) {
        // Without the storage buffer the window closes at once, reading and writing nothing.
        void* buffer = game_arena_alloc_aligned(kKeepOriginalBytes, 32);
        if (buffer == nullptr) {
            window->state = 4;
            design_storage_set(manager);
            return;
        }
        // The clear must come before the pointer is stored, or it would wipe it. g_open is set
        // last so that live() hands out a record with its buffer in place.
        std::memset(&g_storage, 0, sizeof g_storage);
        g_storage.storage = static_cast<uint8_t*>(buffer);
        g_open = true;
        manager->overlay->window_data[kSubmenuDesignStorage] = &g_storage;
        g_storage.marked_slots = 0;
    }
    design_storage_init(manager, &g_storage);
    design_storage_set(manager);
}

// Clearing the pointer and g_open makes a second call harmless to the buffer, and emptying
// window_data makes the next construct allocate again. The manager may be null; the buffer is
// freed all the same.
void design_storage_destruct(submenu_manager* manager) {
    if (g_open && g_storage.storage != nullptr) game_arena_free(g_storage.storage);
    g_storage.storage = nullptr;
    g_open = false;
    if (manager != nullptr && manager->overlay != nullptr)
        manager->overlay->window_data[kSubmenuDesignStorage] = nullptr;
}

void design_storage_set(submenu_manager* manager) {
    manager->overlay->move_proc = design_storage_move;
    manager->overlay->draw_proc = design_storage_draw;
    // The hand carries designs over this window again unless it is closing.
    const submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    if (manager->overlay->window_data[kSubmenuHand] != nullptr && window != nullptr && window->next_state != 4)
        menu_runtime().hand_window_notice(manager, kHandOwnerSet);
}

void design_storage_move(submenu_manager* manager) {
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    if (window == nullptr) return;
    design_storage_work* w = live();
    // The shared ending test comes first because the states below use w, which is null when
    // construct could not get its buffer.
    if (menu_window_move_ends(manager, window, w)) return;
    if (window->parent_move != nullptr) window->parent_move(manager);
    switch (window->state) {
    case 0: submenu_ovl_slide_step(manager, window); break;
    case 1:
        // The first frame in state 1 does nothing but open the item list. After that a frame goes
        // either to a running turn or to the list, so the list gets no frame while drawers move.
        if (!w->started) {
            w->started = 1;
            menu_runtime().item_tag_list_open(manager, 18);
        } else if (w->turn_timer > 0) {
            // The accumulator carries the time not yet turned into whole steps, and draw_turn uses
            // it to place the drawers between steps.
            design_storage_turn_step(manager, w, menu_frame_steps(&w->turn_accumulator));
        } else {
            menu_runtime().item_tag_list_frame(manager);
        }
        break;
    case 2: design_storage_child_closed(manager, w); break;
    default: break;
    }
}

namespace {

const DesignStorageGraphics* g_storage_graphics = nullptr;

// Tab colours by drawer: primitive, environment.
constexpr uint8_t kTabColours[kStorageDrawers][2][3] = {
    {{205, 195, 110}, {195, 185, 100}}, {{205, 165, 95}, {195, 155, 90}}, {{195, 145, 75}, {185, 135, 70}},
    {{175, 125, 55}, {165, 115, 50}},   {{155, 105, 35}, {145, 95, 30}},  {{135, 95, 20}, {125, 85, 10}},
    {{115, 85, 25}, {105, 75, 20}},     {{95, 45, 20}, {85, 45, 10}}};

// An all-null set stands in until graphics are installed, so callers can read the members without
// testing the pointer. The members themselves may still be null.
const DesignStorageGraphics& storage_graphics() {
    static const DesignStorageGraphics kNone{};
    return g_storage_graphics != nullptr ? *g_storage_graphics : kNone;
}

} // namespace

// Keeps the pointer and makes no copy, so the caller's struct must outlive its use here.
void design_storage_set_graphics(const DesignStorageGraphics* graphics) { g_storage_graphics = graphics; }

namespace {

DesignStorageGraphics g_storage_file_graphics{};

// Passes on whether the file's own set is the one currently installed, together with the setter
// through which it can be installed.
void storage_file_graphics_loaded() {
    game_data_loaded(g_storage_file_graphics, g_storage_graphics == &g_storage_file_graphics,
                     design_storage_set_graphics);
}

} // namespace

void design_storage_data_tables(void) {
    // The type string follows the struct member by member: eight tab lists, the drawer, the icon
    // and the placeholder. A change to DesignStorageGraphics needs the same change here.
    data_type<DesignStorageGraphics>("DesignStorageGraphics", "ref:GfxCommand[8] ref:GfxCommand ref:GfxCommand ref");
    data_table("design_storage_graphics", "DesignStorageGraphics", g_storage_file_graphics,
               storage_file_graphics_loaded);
}

namespace {

// The drawers' tabs from the last in the order to the first, leaving out the one turning in.
void tab_commands(const design_storage_work* w, GfxCommand** c) {
    const DesignStorageGraphics& g = storage_graphics();
    for (int32_t k = kStorageDrawers - 1; k >= 0; k--) {
        const int32_t d = w->drawer_order[k];
        if (w->turn_timer > 0 && d == w->next_drawer) continue;
        // Colours and lists go by drawer number, not by place in the order, so a tab keeps its
        // colour when the drawers are reordered.
        const auto& colour = kTabColours[d];
        menu_prim(c, menu_rgba(colour[0][0], colour[0][1], colour[0][2]));
        menu_env(c, menu_rgba(colour[1][0], colour[1][1], colour[1][2]));
        menu_call(c, g.tabs[d]);
    }
}

// A drawer's cloth in that drawer's palette and its frame.
void drawer_commands(int32_t drawer, GfxCommand** c) {
    static const char* const kCloth[kStorageDrawers] = {
        "assets/sav_win1_nuno_tex_rgb_ci4_pal.bin", "assets/sav_win2_nuno_tex_rgb_ci4_pal.bin",
        "assets/sav_win3_nuno_tex_rgb_ci4_pal.bin", "assets/sav_win4_nuno_tex_rgb_ci4_pal.bin",
        "assets/sav_win5_nuno_tex_rgb_ci4_pal.bin", "assets/sav_win6_nuno_tex_rgb_ci4_pal.bin",
        "assets/sav_win7_nuno_tex_rgb_ci4_pal.bin", "assets/sav_win8_nuno_tex_rgb_ci4_pal.bin"};
    // The mask keeps the index within the eight names. The cloth is called first because the frame
    // list that follows is shared by all the drawers.
    menu_call(c, menu_asset(kCloth[drawer & 7]));
    menu_call(c, storage_graphics().drawer);
}

} // namespace

void design_storage_draw_commands(const design_storage_work* w, GfxCommand** c) {
    tab_commands(w, c);
    drawer_commands(w->drawer_order[0], c);
}

void design_storage_draw_icon(TwoEndArena* list, float x, float y, float scale, int32_t position, bool shadow) {
    if (list == nullptr || scale < 0.05f) return;
    const uint8_t* picture = design_storage_picture(position);
    GfxCommand* c = gfx_list_cursor(list);
    // Segments 8 and 9 must be set before the icon list runs, since it takes its palette and
    // texture from them.
    menu_segment(&c, 8, design_palette(design_storage_palette_number(position)), kDesignPaletteBytes);
    if (picture != nullptr)
        menu_segment(&c, 9, picture, kDesignImageBytes);
    else
        menu_segment(&c, 9, storage_graphics().placeholder, data_file_bytes_at(storage_graphics().placeholder));
    menu_prim(&c, shadow ? menu_rgba(0, 0, 0, 80) : menu_rgba(255, 255, 255));
    // The local cursor is written back before menu_piece appends through the list; otherwise the
    // commands above would be overwritten.
    list->head = reinterpret_cast<uint8_t*>(c);
    menu_piece(nullptr, list, x, y, 16.0f * scale, 16.0f * scale);
    menu_call(list, storage_graphics().icon);
}

// Half the scaled text width is taken off the centre: a name 80 wide is 70 at scale 0.875, so it
// starts at x + 159. Up to 12 characters are read, and the trimmed length is returned for the
// drawing call.
int32_t design_storage_name_layout(const uint8_t* name, float x, float* left) {
    const int32_t length = mMsg_trimmed_length(name, 12);
    *left = x + 194.0f - 0.875f * static_cast<float>(font_text_width(name, length, 1)) / 2.0f;
    return length;
}

namespace {

// A drawer's twelve designs on the cells of the stored-designs grid where the cursor and
// the hand find them (4 rows of 3: columns 0, 32 and 64, rows 29 apart from 44 down), moved with
// the window, each picture on its own palette over the drawer's design quad; hidden slots (the
// hand holds their design) are skipped, marked ones get the design window's mark.
void draw_drawer_designs(submenu_manager* m, PlayState* play, TwoEndArena* list, const design_storage_work* w,
                         int32_t drawer, float x, float y) {
    const auto place = [&](int32_t slot, float* px, float* py) {
        item_tag_cell_position_in(m, kGridStoredDesigns, slot, px, py);
        *px += x;
        *py += y;
    };
    for (int32_t slot = 0; slot < kStorageSlots; slot++) {
        if (design_storage_slot_hidden(drawer, slot)) continue;
        const int32_t position = 8 + drawer * kStorageSlots + slot;
        GfxCommand* c = gfx_list_cursor(list);
        menu_segment(&c, 8, design_palette(design_storage_palette_number(position)), kDesignPaletteBytes);
        menu_segment(&c, 9, design_storage_picture(position), kDesignImageBytes);
        menu_prim(&c, menu_rgba(255, 255, 255));
        // As in design_storage_draw_icon, the cursor goes back into the list before the list is
        // used directly again.
        list->head = reinterpret_cast<uint8_t*>(c);
        float px, py;
        place(slot, &px, &py);
        menu_piece(play, list, px, py);
        menu_call_asset(list, "assets/sav_v.bin");
    }
    // With none of the twelve bits set, the mark's setup is skipped too. Marks get a loop of their
    // own so that the setup is done once and they come after all the pictures.
    if ((w->marked_slots & 0xFFF) == 0) return;
    design_mark_glow(list);
    for (int32_t slot = 0; slot < kStorageSlots; slot++) {
        if (!design_storage_slot_marked(slot)) continue;
        float px, py;
        place(slot, &px, &py);
        design_draw_mark(list, px, py);
    }
}

// A drawer turn, at the turn's offset between whole frames: the tabs, then the drawer going out
// moving down and the one coming in moving up by it, the lower of the two first.
void draw_turn(submenu_manager* m, PlayState* play, const design_storage_work* w, float x) {
    // Time already gathered towards the next step is taken off the timer: 20 steps left with 0.25
    // gathered gives 19.75. The clamp keeps the value from going below zero at the end.
    const float offset = menu_turn_offset(std::max(0.0f, static_cast<float>(w->turn_timer) - w->turn_accumulator));
    // The array is filled several times over, and each filling must fit in kStorageCommands; the
    // tabs, at three calls for each of up to eight drawers, are the longest.
    GfxCommand commands[kStorageCommands];
    GfxCommand* c = commands;
    tab_commands(w, &c);
    menu_append_commands(play, x, offset, commands, c);
    const int32_t incoming = w->next_drawer;
    // The order changes part way through a turn. Turning to 3 from the order 0, 1, 2, the outgoing
    // drawer is entry 0 at first; once 3 has moved to the front, drawer 0 is found in entry 1.
    const int32_t outgoing = w->drawer_order[0] != incoming ? w->drawer_order[0] : w->drawer_order[1];
    const bool incoming_on_top = w->drawer_order[0] == incoming;
    for (int32_t pass = 0; pass < 2; pass++) {
        // The upper drawer has to come in pass 1. Before the order changes the incoming drawer is
        // drawn in pass 0, below the outgoing one; afterwards it is drawn in pass 1.
        const bool in = (pass == 1) == incoming_on_top;
        const int32_t drawer = in ? incoming : outgoing;
        const float drawer_y = in ? offset : -offset;
        c = commands;
        drawer_commands(drawer, &c);
        menu_append_commands(play, x, drawer_y, commands, c);
        // The designs follow their own drawer within the pass, so the upper drawer also covers the
        // designs of the lower one.
        draw_drawer_designs(m, play, menu_list(play), w, drawer, x, drawer_y);
    }
}

} // namespace

void design_storage_draw(submenu_manager* manager, PlayState* play) {
    submenu_window_state* window = submenu_window(manager, kSubmenuDesignStorage);
    design_storage_work* w = live();
    if (window == nullptr || w == nullptr) return;
    if (window->parent_draw != nullptr) window->parent_draw(manager, play);
    // A turn replaces everything below, so the marker, the name and the item list are absent until
    // it ends.
    if (play != nullptr && w->turn_timer > 0) {
        draw_turn(manager, play, w, window->position_x);
        return;
    }
    if (play != nullptr) {
        GfxCommand commands[kStorageCommands];
        GfxCommand* c = commands;
        design_storage_draw_commands(w, &c);
        menu_append_commands(play, window->position_x, window->position_y, commands, c);
    }
    if (w->turn_timer != 0) return;
    if (play != nullptr) {
        draw_drawer_designs(manager, play, menu_list(play), w, w->drawer_order[0], window->position_x,
                            window->position_y);
        // The marker beside the top drawer's tab.
        const int32_t d = w->drawer_order[0];
        // The product is halved in integers, so the marker moves down 14 or 15 units per drawer:
        // drawer 1 gives 14 and drawer 7 gives 101.
        menu_piece(play, menu_list(play), window->position_x + 105.0f,
                   window->position_y + 52.0f - static_cast<float>(29 * d / 2));
        menu_call_asset(menu_list(play), "assets/sav_sentaku_v.bin");
    }
    // The top drawer's name; while the keyboard edits it, the keyboard's text with its cursor.
    const keyboard_state* k = submenu_keyboard(manager);
    // The keyboard's text is used while it is the open child and has text; in any other case the
    // stored name is shown.
    const bool renaming =
        window->state == 2 && window->child_kind == kSubmenuKeyboard && k != nullptr && k->text != nullptr;
    const uint8_t* name = renaming ? k->text : design_storage_drawer_name(w->drawer_order[0]);
    if (play != nullptr && name != nullptr) {
        submenu_ovl_font_setup(manager, play);
        float left = 0.0f;
        const int32_t length = design_storage_name_layout(name, window->position_x, &left);
        // Text is placed in coordinates that run down from the top of the screen, so the window's
        // height is subtracted: at position_y 0 the name is at 24.
        const float y = 120.0f - window->position_y - 96.0f;
        menu_text_scaled(play, name, length, left, y, 80, 50, 50, 0.875f, 0.875f);
        // The cursor offset is scaled like the text so that it stays with its character; a
        // cursor_x of 40 puts it at left + 28.
        if (renaming && k->draw_cursor != nullptr)
            k->draw_cursor(play, menu_list(play), left + 0.875f * static_cast<float>(k->cursor_x) - 7.0f, y);
    }
    menu_runtime().item_tag_list_draw(manager, play);
}
