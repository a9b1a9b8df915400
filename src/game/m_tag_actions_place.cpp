// The item tags' actions that put pocket items somewhere: on the town field, into the room, into
// the ground, onto the room's walls and floor, and the held item handed to the player that needs
// the ground in front.
#include "game/m_tag_menu.h"
#include "game/player_records.h"
#include "game/m_design_window.h"

#include "game/common_block.h"
#include "game/m_hand_window.h"
#include "game/m_field_near.h"
#include "game/m_island.h"
#include "game/m_land.h"
#include "game/m_room.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_room_rating.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_tag_ground.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"
#include "game/svc_player.h"

#include <cmath>

namespace {

// A drop indoors has no keep value of its own: it converts with keep clear, so every row of the
// furniture-form conversion applies, the tool rows (0x2200-0x2203, 0x2239-0x223C) included.
constexpr int32_t kDropKeep = 0;

// The action's label cell is one of the marked pocket slots.
uint16_t marked_batch(submenu_manager* m) {
    // The whole mask is returned only if the label's own bit is set. With marks 0b0110 the label
    // on slot 1 drops both marked items, while the label on slot 3 gives 0 and acts on that item
    // alone.
    const pocket_window* p = pocket_record(m);
    if (p == nullptr || p->item_marks == 0) return 0;
    return ((p->item_marks >> tag_label_cell(m)) & 1) != 0 ? p->item_marks : 0;
}

void clear_item_marks(submenu_manager* m) {
    if (pocket_window* p = pocket_record(m)) p->item_marks = 0;
}

// The slot a used item leaves: empty, or the item the pocket was opened to take (mode 13), for
// which the player is asked to stand (request 7).
void leave_slot(const submenu_window_state* w, int32_t slot) {
    if (w->kind == kSubmenuPocket && w->arg_a == 13) {
        menu_pocket_write(slot, static_cast<uint16_t>(w->arg_b), 0);
        player_lib_defer_stand();
        return;
    }
    menu_pocket_write(slot, 0, 0);
}

// Units given out in one pass, so that two marked items never take the same unit.
struct TakenUnits {
    // Each entry is a column and a row on the grid of 40 by 40 units.
    int32_t units[kPockets][2];
    int32_t count = 0;
    void add(const Vec3f& at) {
        if (count >= kPockets) return;
        // floor rounds down below zero too, so x = 130 gives column 3 and x = -10 gives column -1,
        // where a plain cast would give 0.
        units[count][0] = static_cast<int32_t>(std::floor(at.x / 40.0f));
        units[count][1] = static_cast<int32_t>(std::floor(at.z / 40.0f));
        ++count;
    }
};

bool search_for(PlayState* play, uint16_t item, int32_t mode, const TakenUnits& taken, Vec3f* at) {
    TagDropSearch s = tag_drop_search_for(item, mode);
    // The search borrows the caller's array instead of copying it, so taken must outlive the call.
    // A temporary TakenUnits{} passed as the argument lasts long enough.
    s.taken = taken.units;
    s.taken_count = taken.count;
    return tag_drop_spot_search(play, s, at);
}

bool shovel_equipped() {
    const uint16_t tool = menu_tool();
    return tool == 0x2202 || tool == 0x223B;
}

// The field item a planted item becomes.
uint16_t planted_code(uint16_t item) {
    // Two items have field codes of their own; the rest are shifted by a fixed amount, so 0x2902
    // (10498) becomes 2117.
    if (item == 0x2900) return 2048;
    if (item == 0x2901) return 2141;
    return static_cast<uint16_t>(item - 8381);
}

// Drops the marked batch if the label belongs to it, otherwise the label's item alone. Slots are
// changed only after the field has accepted the item.
void drop_outdoors(submenu_manager* m, submenu_window_state* w) {
    PlayState* play = submenu_play(m);
    if (const uint16_t marks = marked_batch(m)) {
        TakenUnits taken;
        int32_t placed = 0, refused = 0;
        for (int32_t slot = 0; slot < kPockets; ++slot) {
            const uint16_t item = menu_pocket(slot);
            if (((marks >> slot) & 1) == 0 || item == 0) continue;
            if (tag_shop_item_refused_here(item)) {
                ++refused;
                continue;
            }
            // The spot must be found before the item can be placed there. If either step fails,
            // the item stays in its pocket and the loop goes on to the next one.
            Vec3f at;
            if (!search_for(play, item, kDropGroundItems, taken, &at) || !tag_place_field_item(play, item, &at))
                continue;
            // A unit is reserved only after a successful placement, so a failed item does not
            // block it for later ones.
            taken.add(at);
            menu_pocket_write(slot, 0, 0);
            ++placed;
        }
        clear_item_marks(m);
        // One placed item is enough to end the window, even if others stayed behind. With none
        // placed, warning 24 is chosen if a shop item was refused, otherwise 11.
        if (placed == 0) {
            item_tag_warn(m, w, refused > 0 ? 24 : 11);
            return;
        }
        tag_close_all(m);
        item_tag_finish(m, w, 0);
        return;
    }
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    // Item 0x251E has its own limits: warning 21 in a special area, 20 for a visitor, and 19
    // instead of 11 when no spot is found below.
    if (item == 0x251E && field_is_special_area()) {
        item_tag_warn(m, w, 21);
        return;
    }
    if (item == 0x251E && mLd_player_is_visitor()) {
        item_tag_warn(m, w, 20);
        return;
    }
    if (tag_shop_item_refused_here(item)) {
        item_tag_warn(m, w, 24);
        return;
    }
    Vec3f at;
    if (!search_for(play, item, kDropGroundItems, TakenUnits{}, &at) || !tag_place_field_item(play, item, &at)) {
        item_tag_warn(m, w, item == 0x251E ? 19 : 11);
        return;
    }
    leave_slot(w, slot);
    tag_close_all(m);
    item_tag_finish(m, w, 0);
}

// The unit one step ahead of the player in its facing direction, and its centre.
bool unit_ahead(PlayState* play, int32_t* ux, int32_t* uz, Vec3f* centre) {
    // On false the three outputs are left unset, so callers must test the result before using
    // them.
    const Actor* player = tag_ground_neighbours().player(play);
    if (player == nullptr) return false;
    int32_t order[8];
    tag_drop_direction_order(player->shape_angle.y, order);
    // Indexed by direction, starting at +z and turning through +x. For a player at x 130, z 90
    // with direction 2, the unit is (4, 2) and its centre x 180, z 100, at the player's own
    // height.
    static constexpr int32_t kStep[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    *ux = static_cast<int32_t>(std::floor(player->world.pos.x / 40.0f)) + kStep[order[0]][0];
    *uz = static_cast<int32_t>(std::floor(player->world.pos.z / 40.0f)) + kStep[order[0]][1];
    *centre = Vec3f{static_cast<float>(*ux * 40 + 20), player->world.pos.y, static_cast<float>(*uz * 40 + 20)};
    return true;
}

void drop_indoors(submenu_manager* m, submenu_window_state* w) {
    PlayState* play = submenu_play(m);
    const TagGroundNeighbours& n = tag_ground_neighbours();
    const int32_t slot = tag_label_cell(m);
    // The pocket code is converted to its room form first, and the branches below decide by that
    // form.
    const uint16_t item = n.item_room_form(menu_pocket(slot), kDropKeep);
    // Furniture is tested before the marks, so a label on furniture places that one piece even
    // when it belongs to a marked batch.
    if (item_code_furniture(item)) {
        if (tag_shop_item_refused_here(item)) {
            item_tag_warn(m, w, 24);
            return;
        }
        if (const int32_t warning = tag_place_furniture(play, item)) {
            item_tag_warn(m, w, warning);
            return;
        }
    } else if (const uint16_t marks = marked_batch(m)) {
        TakenUnits taken;
        int32_t placed = 0;
        for (int32_t s = 0; s < kPockets; ++s) {
            const uint16_t goods = n.item_room_form(menu_pocket(s), kDropKeep);
            // Only class 2 goods go down as a batch; other marked items are passed over and stay
            // in the pockets.
            if (((marks >> s) & 1) == 0 || goods == 0 || item_code_class(goods) != 2) continue;
            Vec3f at;
            // The number already placed goes along with each item. A failure at either step leaves
            // the slot as it was.
            if (!search_for(play, goods, kDropGroundItems, taken, &at) ||
                !tag_place_room_item(play, goods, &at, placed))
                continue;
            taken.add(at);
            menu_pocket_write(s, 0, 0);
            ++placed;
        }
        clear_item_marks(m);
        if (placed == 0) {
            item_tag_warn(m, w, 11);
            return;
        }
        tag_close_all(m);
        house_mark_visit();
        item_tag_finish(m, w, 0);
        return;
    } else {
        int32_t ux, uz;
        Vec3f ahead, at;
        // The unit ahead is tried first. unit_ahead has to come first in the chain because the
        // later calls use ux, uz and ahead. A non-zero answer from furniture_take_goods counts as
        // placed and skips the floor search.
        const bool on_furniture = unit_ahead(play, &ux, &uz, &ahead) && n.room_layer_item(ux, uz) == 0 &&
                                  n.furniture_take_goods(play, item, ux, uz, &ahead) != 0;
        if (!on_furniture &&
            !(search_for(play, item, kDropGroundItems, TakenUnits{}, &at) && tag_place_room_item(play, item, &at, 0))) {
            item_tag_warn(m, w, 11);
            return;
        }
    }
    // Reached by the furniture branch and the single item branch after success; the batch has
    // already emptied its own slots.
    leave_slot(w, slot);
    tag_close_all(m);
    house_mark_visit();
    item_tag_finish(m, w, 0);
}

} // namespace

// Adds to the activity counters by item code. The first two tests apply to planting and burying
// alike, while the table below is used only for burying.
void tag_activity_counts(uint16_t item, bool bury) {
    if (item == 0x2900 || item == 0x2901) activity_count(0x100);
    if (item >= 0x2902 && item <= 0x290A) activity_count(2);
    if (!bury) return;
    // Indexed by item - 0x2800. Burying 0x2803 counts 0x8000 and also 0x100; the zero entries for
    // 0x2805 and 0x2806 count nothing.
    static constexpr uint32_t kBuried[8] = {0x4000, 0x10000, 0x20000, 0x8000, 0x40000, 0, 0, 0x80000};
    if (item >= 0x2800 && item <= 0x2807 && kBuried[item - 0x2800] != 0) {
        activity_count(kBuried[item - 0x2800]);
        activity_count(0x100);
    }
}

void tag_act_drop(submenu_manager* m, submenu_window_state* w, int32_t) { drop_outdoors(m, w); }
void tag_act_drop_indoors(submenu_manager* m, submenu_window_state* w, int32_t) { drop_indoors(m, w); }

// Place kind 0 drops on the field and kind 1 in the room. In other places nothing happens and the
// menu is left as it is.
void tag_act_drop_all(submenu_manager* m, submenu_window_state* w, int32_t) {
    if (common_data.rt.place_kind == 0)
        drop_outdoors(m, w);
    else if (common_data.rt.place_kind == 1)
        drop_indoors(m, w);
}

void tag_act_plant(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    pocket_window* p = pocket_record(m);
    // With a shovel in use and digging possible, the player does the planting: the request carries
    // the pocket item's own code and the stored position, and the window ends with 1.
    if (shovel_equipped() && p != nullptr && p->dig_possible) {
        tag_activity_counts(item, false);
        player_lib_defer_bury(&p->plant_request, item, 0);
        leave_slot(w, slot);
        tag_close_all(m);
        item_tag_finish(m, w, 1);
        return;
    }
    // Without the shovel the plant is set into the field at once. This path needs a free spot and
    // uses the field code from planted_code.
    PlayState* play = submenu_play(m);
    Vec3f at;
    if (!search_for(play, item, kDropGroundAny, TakenUnits{}, &at) ||
        !tag_place_field_item(play, planted_code(item), &at)) {
        item_tag_warn(m, w, 12);
        return;
    }
    // The activity is counted and the slot given up only after the placement succeeded, so warning
    // 12 leaves both untouched.
    tag_activity_counts(item, false);
    leave_slot(w, slot);
    sound_source_se_start(42, &at);
    tag_close_all(m);
    item_tag_finish(m, w, 0);
}

void tag_act_bury(submenu_manager* m, submenu_window_state* w, int32_t) {
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    tag_activity_counts(item, true);
    if (tag_shop_item_refused_here(item)) {
        item_tag_warn(m, w, 24);
        return;
    }
    pocket_window* p = pocket_record(m);
    // Works on a local copy of the position found by the pocket window; without a pocket record
    // the position is zero.
    Vec3f at = p != nullptr ? p->plant_request : Vec3f{};
    player_lib_defer_bury(&at, item, 0);
    leave_slot(w, slot);
    tag_close_all(m);
    item_tag_finish(m, w, 1);
}

namespace {

// A wallpaper or carpet onto the room; the slot takes the old one back (empty after a design).
void put_surface(submenu_manager* m, submenu_window_state* w, bool wall) {
    const TagGroundNeighbours& n = tag_ground_neighbours();
    // If the room has no surface to change, the action stops before touching the pocket and the
    // menu stays open.
    if (!n.room_surface_present()) return;
    const int32_t slot = tag_label_cell(m);
    const uint16_t item = menu_pocket(slot);
    // The swap returns the surface that was there before, and that code replaces the used item in
    // the same slot, so no free pocket is needed.
    const uint16_t old = wall ? n.room_wall_swap(item) : n.room_floor_swap(item);
    menu_pocket_write(slot, old, 0);
    tag_close_all(m);
    item_tag_finish(m, w, 0);
}

} // namespace

void tag_act_put_wallpaper(submenu_manager* m, submenu_window_state* w, int32_t) { put_surface(m, w, true); }
void tag_act_spread_carpet(submenu_manager* m, submenu_window_state* w, int32_t) { put_surface(m, w, false); }

void tag_act_paste_design(submenu_manager* m, submenu_window_state* w, int32_t entry) {
    const TagGroundNeighbours& n = tag_ground_neighbours();
    // The wall or floor choice was made in an earlier menu, so its tag is searched for by number.
    // Without that tag or the record, the walls are used.
    const int32_t below = item_tag_find_menu(m, 58);
    item_tag_work* work = item_tag_record(m);
    // The entry chosen in menu 58: 2 the walls, 3 the floor.
    const bool wall = work == nullptr || below < 0 || work->tags[below].row != 3;
    const int32_t design = submenu_design_byte(m, tag_label_cell(m));
    const bool shows_design = wall ? room_wall_is_design() : room_floor_is_design();
    // An old design needs no pocket, which -1 stands for here. An ordinary wallpaper or carpet
    // needs a free slot, and warning 18 stops the action before the room changes.
    const int32_t slot = shows_design ? -1 : menu_free_pocket();
    if (!shows_design && slot < 0) {
        item_tag_warn(m, w, 18);
        return;
    }
    const uint16_t old = wall ? n.room_wall_design(design, entry) : n.room_floor_design(design, entry);
    // The slot was found beforehand, so the old surface always has a place once it has been taken
    // off the room.
    if (slot >= 0) menu_pocket_write(slot, old, 0);
    if (pocket_window* p = pocket_record(m)) p->design_flag = 1;
    tag_close_all(m);
    item_tag_finish(m, w, 0);
}

// Here the item comes from the hand rather than from a label cell, so success clears held_item
// instead of a pocket slot.
void item_tag_use_on_ground(submenu_manager* m, submenu_window_state* w, uint16_t item, int32_t swap) {
    if (tag_shop_item_refused_here(item)) {
        item_tag_warn(m, w, 24);
        return;
    }
    PlayState* play = submenu_play(m);
    Vec3f at;
    // A free spot comes first: without swap the window simply ends and the hand keeps its item,
    // with swap the fanfare is requested. With no spot, burying is tried if the window carries a
    // position and the player has a shovel or no tool; otherwise a warning follows.
    if (search_for(play, item, kDropGroundItems, TakenUnits{}, &at)) {
        if (!swap) {
            player_lib_defer_stand();
            player_lib_defer_stand();
            item_tag_finish(m, w, 0);
            return;
        }
        player_lib_defer_fanfare();
    } else if (w->data == nullptr || (menu_tool() != 0 && !shovel_equipped())) {
        item_tag_warn(m, w, item == 0x251E ? 19 : 11);
        return;
    } else {
        tag_activity_counts(item, false);
        // The window's data is read as a position here; the test above has already ruled out null.
        player_lib_defer_bury(static_cast<const Vec3f*>(w->data), item, swap);
    }
    // Shared by the fanfare and the burying path. The item has been passed on by now, so the hand
    // must not keep it.
    if (hand_window* hand = hand_record(m)) hand->held_item = 0;
    item_tag_finish(m, w, 0);
    sound_system_se_start(49);
}
