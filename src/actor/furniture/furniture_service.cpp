// The furniture service table: placing from the pockets, the placement queue, finding and picking
// up the furniture in front of the player, the use poses and use animations, and the small
// queries the player, the procedures and other actors make.
#include <cmath>
#include <cstring>

#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_room_rating.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"

namespace {

constexpr int32_t kPocketSlots = 15;
// Unit steps for an angle split into 16 sectors of 22.5 degrees, found from its top four bits. Two
// neighbouring sectors share each of the eight directions; sectors 15 and 0 both step towards +z,
// so angle 0 lies in the middle of that direction.
constexpr int8_t kSectorStep[16][2] = {{0, 1},  {1, 1},   {1, 1},   {1, 0},  {1, 0},  {1, -1}, {1, -1}, {0, -1},
                                       {0, -1}, {-1, -1}, {-1, -1}, {-1, 0}, {-1, 0}, {-1, 1}, {-1, 1}, {0, 1}};

// Every service entry goes through this and has to cope with null, which means the furniture slots
// do not exist at the moment.
FurnitureManager* live_manager() { return furniture_slots != nullptr ? furniture_manager() : nullptr; }

// Gives 0 outside the grid or without the layer, the same as for an empty unit. Callers for whom
// that matters test the index themselves, as can_stand does.
uint16_t item_at(int32_t layer, int32_t u) {
    const uint16_t* items = field_room_layer(0, 0, layer);
    return items != nullptr && u >= 0 && u < 256 ? items[u] : 0;
}

// Null for a unit outside the grid, for a map entry that is no slot index and for a slot that is
// no longer live, so the result can be used after one null test.
FurnitureSlot* live_slot_at(int32_t layer, int32_t u) {
    if (u < 0 || u >= 256) return nullptr;
    const uint8_t index = furniture_unit_map[layer & 1][u];
    if (index >= furniture_slot_count || !furniture_slot_live[index]) return nullptr;
    return &furniture_slots[index];
}

// Covers state 12, in which the placement queue builds a piece, and state 14, set when a piece is
// removed; such pieces must not be picked up.
bool settling_or_gone(const FurnitureSlot* s) { return s->state >= 12 && s->state <= 15; }

// Without a player record there are no free pockets, so a piece with contents is refused instead
// of losing them.
int32_t pocket_free_count() {
    const uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kPocketSlots; i++) n += player_pocket_item(record, i) == 0 ? 1 : 0;
    return n;
}

int32_t contents_count(const FurnitureSlot* s) {
    int32_t n = 0;
    for (uint16_t item : s->stored_items) n += item != 0 ? 1 : 0;
    return n;
}

bool is_ordinary_item(uint16_t code) { return (code >> 12) == 2; }

// A two by two piece has its position on the corner its four units share, so half a unit is taken
// off to land in the anchor. On columns 3 and 4 that is x 160, and 160 - 20 = 140 lies in column
// 3. The result is -1 off the grid.
int32_t anchor_of(const FurnitureSlot* s) {
    const float back = s->footprint == 5 ? 20.0f : 0.0f;
    const int32_t x = furniture_unit_of(s->position.x - back), z = furniture_unit_of(s->position.z - back);
    return x >= 0 && x < 16 && z >= 0 && z < 16 ? x + 16 * z : -1;
}

bool queue_busy(const FurnitureManager* m) {
    for (const FurniturePlacementEntry& e : m->placement_queue)
        if (e.active) return true;
    return false;
}

// The removal of a furniture that starts vanishing: grid cleared, state 14, music, sound 88, unit
// map, collision.
void start_vanishing(FurnitureManager* m, FurnitureSlot* s) {
    furniture_grid_write(s, false);
    s->state = 14;
    furniture_music_stop_at_removal(m, s);
    sound_source_se_start(88, &s->position);
    furniture_unit_map_clear_slot(s);
    if (s->collision_id >= 0) m_collision_bg_move_remove(s->collision_id);
    // Marks the collision as gone, so that a later removal does not take the same id away twice.
    s->collision_id = -1;
}

// Stores what the later calls of a pick-up read: pick_up_target takes the slot, and
// target_position and target_layer report the place. The edges are brought up to date before the
// centre is asked for.
void target(FurnitureManager* m, FurnitureSlot* s) {
    m->target_slot = s->index;
    m->target_layer = s->layer;
    m->vanish_countdown = 2;
    furniture_slot_edges(s);
    m->target_position = furniture_slot_centre(s);
    m->target_variant = furniture_item_variant(furniture_code_of_number(s->furniture, 0));
}

bool in_conversation(const FurnitureManager* m) { return m->talk_state != 0; }

// ---- place_in_front ---------------------------------------------------------------------------
struct Placer {
    int32_t player_unit;
    bool not_solid;

    // Each covered unit must lie on the grid, be free in the unit map and hold no floor item. A
    // solid piece must also keep off the player's own unit, while one that is not solid may lie
    // under the player.
    bool can_stand(int32_t footprint, int32_t anchor) const {
        int32_t units[4];
        const int32_t n = furniture_footprint_units(footprint, anchor, units);
        for (int32_t i = 0; i < n; i++) {
            const int32_t u = units[i];
            if (u < 0 || u >= 256 || furniture_unit_map[0][u] != kUnitFree || item_at(0, u) != 0) return false;
        }
        if (not_solid) return true;
        for (int32_t i = 0; i < n; i++)
            if (units[i] == player_unit) return false;
        return true;
    }
};

// Finds a slot, an anchor and a facing for a piece but changes nothing in the room; queue_place
// does the next step. The result is the slot, or -1 without a free slot, -2 when the ground, the
// queue or the space does not allow it, and -3 when the room or player rules it out. Read the
// outputs only when the result is 0 or more, because some failures leave them as they were.
int32_t place_in_front(PlayState* play, uint16_t number, int32_t* ux, int32_t* uz, int16_t* facing, int32_t* corner,
                       int32_t* on_top) {
    FurnitureManager* m = live_manager();
    auto none = [&](int32_t result) {
        *facing = 0;
        *corner = 0;
        *on_top = 0;
        return result;
    };
    if (m == nullptr || !furniture_may_rearrange(m->scene)) return none(-3);
    PlayerActor* player = m_player_of(play);
    if (player == nullptr) return none(-3);
    const Vec3f at = player->actor.world.pos;
    if (!m_collision_bg_unit_is_flat_at(&at)) return -2;
    // At least one queue entry has to be idle, or queue_place would have nowhere to put the piece.
    bool all_busy = true;
    for (const FurniturePlacementEntry& e : m->placement_queue) all_busy = all_busy && e.active;
    if (all_busy) return none(-2);
    // The slot is only looked up, not reserved. Two searches before the queue runs can give the
    // same one, which furniture_placement_queue_run sorts out.
    auto free_slot = [&]() { return m->slots_used >= furniture_slot_count ? -1 : furniture_first_free_slot(); };
    int32_t slot = free_slot();
    if (slot < 0) return -1;
    // Angles are signed 16-bit with 65536 to a turn, and each facing takes a quarter turn: angle 0
    // gives 2, 16384 gives 3. The last case joins both ends of the signed range, around half a
    // turn, as facing 0.
    const int16_t mangle = player->actor.shape_angle.y;
    int32_t f;
    if (mangle >= -24576 && mangle <= -8192)
        f = 1;
    else if (mangle >= -8191 && mangle <= 8192)
        f = 2;
    else if (mangle >= 8193 && mangle <= 24576)
        f = 3;
    else
        f = 0;
    // These numbers get an extra half or quarter turn. The mask below wraps the sum, so 3 + 2
    // becomes 1.
    if (number == 827) f += 2;
    if (number == 964 || (number >= 1020 && number <= 1027)) f += 1;
    f &= 3;
    const FurnitureRecord* r = furniture_record(number);
    const int32_t px = furniture_unit_of(at.x), pz = furniture_unit_of(at.z);
    Placer placer{px + 16 * pz, (r->flags & kFurnitureNotSolid) != 0};
    // Two sectors make 45 degrees, so the order is straight ahead, both diagonals, then both
    // sides. For angle 0 the steps are (0, 1), (1, 1), (-1, 1), (1, 0) and (-1, 0).
    static constexpr int32_t kTurns[5] = {0, 2, -2, 4, -4};
    int32_t candidates[5];
    for (int32_t i = 0; i < 5; i++) {
        // The shift keeps the sign and the mask brings it into range: -8192 >> 12 is -2, which
        // becomes sector 14.
        const int32_t sector = ((mangle >> 12) + kTurns[i]) & 15;
        candidates[i] = (px + kSectorStep[sector][0]) + 16 * (pz + kSectorStep[sector][1]);
    }
    auto found = [&](int32_t anchor, int32_t with_facing, int32_t with_corner, int32_t top) {
        *ux = anchor & 15;
        *uz = anchor / 16;
        *facing = static_cast<int16_t>(with_facing);
        *corner = with_corner;
        *on_top = top;
        return slot;
    };
    const int32_t own = placer.player_unit;
    if (r->size_kind == 4 || r->size_kind == 5) {
        for (int32_t c : candidates) {
            slot = free_slot();
            if (slot < 0) return -1;
            // Any unit a table covers takes a small piece on its top, not only its anchor.
            if (r->size_kind == 4 && furniture_top_kind(number) == 2 && item_at(1, c) == 0) {
                const FurnitureSlot* below = live_slot_at(0, c);
                if (below != nullptr && furniture_top_kind(below->furniture) == 1) return found(c, f, 0, 1);
            }
            if (r->size_kind == 5) {
                // Tries the square with the candidate as each of its four units in turn; -17 makes
                // the candidate the one furthest towards +x and +z. The index k goes back to the
                // caller as the corner.
                static constexpr int32_t kCorners[4] = {0, -1, -16, -17};
                for (int32_t k = 0; k < 4; k++) {
                    if (placer.can_stand(5, c + kCorners[k])) return found(c + kCorners[k], f, k, 0);
                    if (k == 0 && placer.not_solid && placer.can_stand(5, own)) return found(own, f, 0, 0);
                }
                continue;
            }
            if (placer.can_stand(4, c)) return found(c, f, 0, 0);
            if (placer.not_solid && placer.can_stand(4, own)) return found(own, f, 0, 0);
            for (int32_t g = 0; g < 4; g++) {
                if (placer.can_stand(4, c)) return found(c, g, 0, 0);
                if (placer.not_solid && placer.can_stand(4, own)) return found(own, g, 0, 0);
            }
        }
        return -2;
    }
    // A two-unit piece first tries the wanted facing at all five candidates. Only when that fits
    // nowhere does the loop below turn it, going through the facings from 0, so a piece is not
    // turned while its own facing still fits.
    for (int32_t c : candidates) {
        slot = free_slot();
        if (slot < 0) return -1;
        if (placer.can_stand(furniture_footprint_of(3, f), c)) return found(c, f, 0, 0);
        if (placer.not_solid && placer.can_stand(furniture_footprint_of(3, f), own)) return found(own, f, 0, 0);
    }
    for (int32_t g = 0; g < 4; g++)
        for (int32_t c : candidates) {
            if (placer.can_stand(furniture_footprint_of(3, g), c)) return found(c, g, 0, 0);
            if (placer.not_solid && placer.can_stand(furniture_footprint_of(3, g), own)) return found(own, g, 0, 0);
        }
    return -2;
}

// Fills the first idle entry and returns 1, or 0 when none is idle. Nothing is built yet:
// countdown and start value are equal, which is how furniture_placement_queue_run knows an entry
// it has not begun.
int32_t queue_place(PlayState* play, int16_t number, int32_t slot, int32_t ux, int32_t uz, int16_t facing,
                    int32_t corner, int16_t layer) {
    FurnitureManager* m = live_manager();
    if (m == nullptr) return 0;
    for (FurniturePlacementEntry& e : m->placement_queue) {
        if (e.active) continue;
        e = FurniturePlacementEntry{1, number, corner, facing, slot, layer, 46, 46, 0.0f, ux, uz};
        // The player is checked against the background again, off the new piece's units.
        if (PlayerActor* player = m_player_of(play))
            m_collision_bg_check_actor(nullptr, &player->actor, 18.0f, 0.0f, 1, 0, 1);
        return 1;
    }
    return 0;
}

// ---- find_facing and pick-up --------------------------------------------------------------------
uint16_t take_target(FurnitureManager* m, FurnitureSlot* s) {
    // Returns the piece's code with facing 0, or 0 for a refusal. A code alone does not mean that
    // a pick-up will follow; that also needs the call to target.
    const uint16_t code = furniture_code_of_number(s->furniture, 0);
    const int32_t contents = contents_count(s);
    const bool in_use = m->using_furniture != 0;
    if (contents == 0 && !in_use && !in_conversation(m)) {
        target(m, s);
        return code;
    }
    // A disc player gives its code even during a talk or with full pockets, but is targeted only
    // when neither applies. Otherwise target_slot keeps the -1 from find_facing and pick_up_target
    // does nothing.
    if (furniture_record(s->furniture)->flags & kFurnitureDiscPlayer) {
        if (in_use) return 0;
        if (!in_conversation(m) && pocket_free_count() > 0) target(m, s);
        return code;
    }
    if (in_use || in_conversation(m)) return 0;
    // The piece takes a pocket as well as its contents: with two items inside, three pockets must
    // be free.
    if (pocket_free_count() >= contents + 1) {
        target(m, s);
        return code;
    }
    // Too few free pockets for the piece and its contents: the manager says so in a talk.
    m->next_talk_state = kFurnitureTalkPocketsFull;
    return 0;
}

// Looks at the unit ahead and then at the two diagonals beside it, the table-top layer before the
// floor in each. The first hit decides: a refusal for it ends the search with 0 instead of moving
// on to the next unit.
uint16_t find_facing(PlayState* play) {
    FurnitureManager* m = live_manager();
    PlayerActor* player = m_player_of(play);
    if (m == nullptr || player == nullptr) return 0;
    const Vec3f at = player->actor.world.pos;
    if (!m_collision_bg_unit_is_flat_at(&at) || m->busy || queue_busy(m) || m->console_active || m->music_change)
        return 0;
    // Forgets the last target before searching, so that pick_up_target cannot take a piece from an
    // earlier search when this one finds nothing.
    m->target_slot = -1;
    if (!furniture_may_rearrange(m->scene)) return 0;
    const int32_t px = furniture_unit_of(at.x), pz = furniture_unit_of(at.z);
    const int16_t mangle = player->actor.shape_angle.y;
    static constexpr int32_t kTurns[3] = {0, 2, -2};
    for (int32_t i = 0; i < 3; i++) {
        const int32_t sector = ((mangle >> 12) + kTurns[i]) & 15;
        const int32_t cx = px + kSectorStep[sector][0], cz = pz + kSectorStep[sector][1];
        const int32_t c = cx + 16 * cz;
        const float dx = 40.0f * cx + 20.0f - at.x, dz = 40.0f * cz + 20.0f - at.z;
        // Squared distance to the centre of the unit, compared with 56 squared for table tops and
        // 50 squared for floor pieces. From the middle of the player's own unit a diagonal centre
        // has 40 * 40 * 2 = 3200, just over both, so the player must stand nearer to reach it.
        const float d = dx * dx + dz * dz;
        const uint16_t top = item_at(1, c);
        if (FurnitureSlot* s = live_slot_at(1, c); s != nullptr && furniture_is_code(top) && d <= 3136.0f) {
            if (settling_or_gone(s)) return 0;
            return take_target(m, s);
        }
        // An ordinary item on a table top belongs to no slot: only its place and layer are stored,
        // and target_slot stays -1.
        if (is_ordinary_item(top) && d <= 3136.0f) {
            Vec3f centre = {40.0f * cx + 20.0f, 0.0f, 40.0f * cz + 20.0f};
            centre.y = m_collision_bg_ground_height(nullptr, &centre, 0.0f);
            m->target_position = centre;
            m->target_layer = 1;
            return top;
        }
        const uint16_t floor = item_at(0, c);
        if (FurnitureSlot* s = live_slot_at(0, c); s != nullptr &&
                                                   (furniture_is_code(floor) || floor == kFurnitureCover) &&
                                                   d <= 2500.0f && !settling_or_gone(s)) {
            // A piece with something on top cannot be taken. Every inner unit mapped to this slot
            // is searched, since the thing may stand on another unit than the one ahead.
            for (int32_t u = 0; u < 256; u++) {
                const int32_t x = u & 15, z = u >> 4;
                if (x < 1 || x > 14 || z < 1 || z > 14) continue;
                if (furniture_unit_map[0][u] == s->index && item_at(1, u) != 0) return 0;
            }
            return take_target(m, s);
        }
        // Only after the unit straight ahead gave nothing is the player's own unit tried, which
        // finds pieces the player can stand on. This path skips take_target, but pick_up_target
        // still compares the contents with the free pockets.
        if (i == 0) {
            const int32_t own = px + 16 * pz;
            if (is_ordinary_item(item_at(0, own))) return 0;
            if (FurnitureSlot* s = live_slot_at(0, own); s != nullptr && !settling_or_gone(s)) {
                target(m, s);
                return furniture_code_of_number(s->furniture, 0);
            }
        }
        // An ordinary item on the floor ends the search, so a piece on the next diagonal is not
        // taken in its place.
        if (is_ordinary_item(floor) || i == 2) return 0;
    }
    return 0;
}

// Acts on the slot that target stored. The room, slot and pocket space are tested again because
// they may have changed since find_facing; any failure leaves the piece standing.
void pick_up_target() {
    FurnitureManager* m = live_manager();
    if (m == nullptr || !furniture_may_rearrange(m->scene)) return;
    if (m->target_slot < 0 || m->target_slot >= furniture_slot_count || !furniture_slot_live[m->target_slot]) return;
    FurnitureSlot* s = &furniture_slots[m->target_slot];
    if (anchor_of(s) < 0) return;
    if (furniture_record(s->furniture)->flags & kFurnitureDiscPlayer) {
        // The disc player's first stored item is cleared here without going into the pockets.
        s->stored_items[0] = 0;
    } else if (!m->using_furniture && !in_conversation(m)) {
        const int32_t contents = contents_count(s);
        // Counts the contents only, not the piece itself, unlike the test in take_target. It comes
        // before the loop so that items are not moved in part.
        if (pocket_free_count() < contents) return;
        uint8_t* record = common_data.rt.player_record;
        for (uint16_t& item : s->stored_items) {
            if (item == 0) continue;
            if (record != nullptr) player_pocket_add(record, item, 0);
            item = 0;
        }
    }
    // Keeps find_facing from starting another pick-up until clear_busy is called.
    m->busy = 1;
    m->pick_state = 0;
    start_vanishing(m, s);
    for (int32_t i = 0; i < kFurnitureSwitchList; i++)
        if (m->switch_list[i] == s->index) furniture_switch_list_remove(m, i);
    // The slot is still live while it vanishes, so it is switched off and stops listening;
    // otherwise count_same would go on counting it as on.
    s->switch_on = 0;
    s->listening = 0;
}

// Removes a piece by index with the same grid, state and collision steps as start_vanishing, but
// does not stop music, move the contents or set busy.
void remove_slot(int32_t index) {
    FurnitureManager* m = live_manager();
    if (m == nullptr || index < 0 || index >= furniture_slot_count || !furniture_slot_live[index]) return;
    FurnitureSlot* s = &furniture_slots[index];
    if (anchor_of(s) < 0) return;
    furniture_grid_write(s, false);
    s->state = 14;
    sound_source_se_start(88, &s->position);
    furniture_unit_map_clear_slot(s);
    if (s->collision_id >= 0) m_collision_bg_move_remove(s->collision_id);
    s->collision_id = -1;
}

// ---- Use poses and animations ---------------------------------------------------------------------
int32_t use_pose(Vec3f* a, Vec3f* b, int32_t index) {
    // Turns the current interaction into a pose number. Both points start as the grip position,
    // and only interaction 3 replaces them with the two walk targets.
    FurnitureManager* m = live_manager();
    if (m == nullptr) {
        *a = *b = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    *a = *b = m->grip_position;
    const bool valid = index >= 0 && index < furniture_slot_count;
    if (m->using_furniture) {
        // A storage piece in use picks its pose by flag. An index that names no slot falls through
        // to the switch below, where interaction 8 gives 10.
        if (m->interaction == 8 && valid) {
            const uint16_t flags = furniture_record(furniture_slots[index].furniture)->flags;
            if (flags & kFurnitureStorageA) return 8;
            if (flags & kFurnitureStorageB) return 6;
            if (flags & kFurnitureStorageC) return 7;
            return 1;
        }
    }
    const uint16_t state = valid ? furniture_slots[index].state : 0;
    switch (m->interaction) {
    case 0: return 0;
    // The pose changes from 2 to 1 halfway through the motion; interaction 3 does the same in
    // state 7, going from 3 to 1.
    case 2: return state == 4 && furniture_motion_past_middle(m) ? 1 : 2;
    case 3:
        if (state == 7 && furniture_motion_past_middle(m)) return 1;
        *a = m->walk_target_a;
        *b = m->walk_target_b;
        return 3;
    case 4:
        if (state == 8 || state == 9) return 5;
        if (state == 10 || state == 11) return 4;
        return 0;
    case 7: return 9;
    case 8: return 10;
    default: return 1;
    }
}

// Moves the position alone: the grid, unit map and edges stay as they were, so a lasting move
// needs those updated too.
void set_position(int32_t index, const Vec3f* position) {
    // Only a live slot's position is set; any other index is ignored.
    if (live_manager() == nullptr || index < 0 || index >= furniture_slot_count || !furniture_slot_live[index]) return;
    furniture_slots[index].position = *position;
}

// When false is returned, out has not been written.
bool get_position(Vec3f* out, int32_t index) {
    if (live_manager() == nullptr || index < 0 || index >= furniture_slot_count || !furniture_slot_live[index])
        return false;
    *out = furniture_slots[index].position;
    return true;
}

// The outputs are set first, so a failure leaves code 0xFFFF and slot 0. Coordinates wrap at 16,
// making x 16 the same as x 0. The code has facing 0, not the way the piece stands.
bool at_unit(uint16_t* code, int32_t* slot, int32_t x, int32_t z, int32_t layer) {
    *code = 0xFFFF;
    *slot = 0;
    if (live_manager() == nullptr || layer < 0 || layer > 1) return false;
    const uint8_t index = furniture_unit_map[layer][(x & 15) + 16 * (z & 15)];
    if (index == kUnitFree || index == kUnitWall || index >= furniture_slot_count) return false;
    const uint16_t c = furniture_code_of_number(furniture_slots[index].furniture, 0);
    if (!furniture_is_code(c) && c != kFurnitureCover) return false;
    *code = c;
    *slot = index;
    return true;
}

// Runs the bank procedure of each number that holds a bank, giving the same bank for both pointers
// and -1 as index. A bank index of 255 means that the number has none.
void reload_banks() {
    if (live_manager() == nullptr) return;
    for (int32_t n = 0; n < kFurnitureNumbers; n++) {
        if (furniture_kind_bank[n] == 255) continue;
        const FurnitureProcs* procs = furniture_record(static_cast<uint16_t>(n))->procs;
        uint8_t* bank = furniture_banks[furniture_kind_bank[n]];
        if (procs != nullptr && procs->bank_ct != nullptr)
            procs->bank_ct(furniture_code_of_number(static_cast<uint16_t>(n), 0), bank, bank, -1);
    }
}

// Counts other live pieces of the same number, leaving out the slot itself: all for mode 0, those
// switched on for mode 1, those switched off for higher modes.
int32_t count_same(FurnitureSlot* slot, uint8_t mode) {
    if (live_manager() == nullptr || slot == nullptr) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        const FurnitureSlot& s = furniture_slots[i];
        if (!furniture_slot_live[i] || &s == slot || s.furniture != slot->furniture) continue;
        if (mode == 0 || (mode == 1 && s.switch_on) || (mode > 1 && !s.switch_on)) n++;
    }
    return n;
}

bool can_place_on_top(int32_t x, int32_t z) {
    if (live_manager() == nullptr || x < 0 || x > 15 || z < 0 || z > 15) return false;
    const int32_t u = x + 16 * z;
    const FurnitureSlot* s = live_slot_at(0, u);
    return s != nullptr && furniture_top_kind(s->furniture) == 1 && item_at(1, u) == 0;
}

bool event_flag_set() { return common_data.rt.player.player_event_flag != 0; }
// Gives -1 without a player, which matches neither action the use animation waits for, so the
// animation stays where it is.
int32_t player_action() {
    PlayerActor* p = m_player_of(play_running);
    return p != nullptr ? p->action : -1;
}

// One step of the use animation's frame control; true when the end frame was reached.
bool play_step(FurnitureSlot* s) { return keyframe_frame_step(&s->keyframe.frame) != 0; }
// A step of a use animation that rests at its end: the step that reaches the end stops the
// speed, and the next step that reports the end with the speed stopped finishes it.
bool play_to_rest(FurnitureSlot* s) {
    const bool end = play_step(s);
    // The speed is read before the next line clears it. In the other order the animation would
    // already count as finished on the step that reaches the end.
    const bool done = s->keyframe.frame.speed == 0.0f && end;
    if (end) s->keyframe.frame.speed = 0.0f;
    return done;
}
// Closing passes the range the other way round, with start above end. The current frame is not
// touched.
void set_frames(FurnitureSlot* s, float start, float end) {
    s->keyframe.frame.start = start;
    s->keyframe.frame.end = end;
    s->keyframe.frame.speed = 0.5f;
    s->keyframe.frame.mode = 0;
}

// Opening runs through use states 1, 2 and 3 and rests in 4; closing runs from 5 through 7 to 0.
// States 1 and 5 wait for the player's action, and no case here leaves 4, so the piece stays open
// until something else sets the state.
void use_animation_step(FurnitureSlot* s, FurnitureManager* m, PlayState*, float a, float b) {
    const bool kind_a = (furniture_record(s->furniture)->flags & kFurnitureStorageA) != 0;
    switch (s->use_state) {
    case 1:
        set_frames(s, a, b);
        // The frame range is set again on each call while waiting. Opening starts once the event
        // flag is clear and the player is in action 23; closing waits for action 25.
        if (!event_flag_set() && player_action() == 23) s->use_state = 2;
        break;
    case 2:
        play_step(s);
        s->use_state = 3;
        sound_source_se_start(kind_a ? 1070 : 1068, &s->position);
        break;
    case 3:
        if (play_to_rest(s)) s->use_state = 4;
        break;
    case 5:
        set_frames(s, b, a);
        if (!event_flag_set() && player_action() == 25) {
            // Takes the first closing step at once, so state 7 goes on from a moving animation.
            // Only storage kind A sounds here; the other kinds are heard when closing ends.
            play_step(s);
            s->use_state = 7;
            if (kind_a) sound_source_se_start(1071, &s->position);
        }
        break;
    case 7:
        if (play_to_rest(s)) {
            // Ends the interaction together with the animation, so the piece is free for use only
            // once it has fully closed.
            m->interaction = 0;
            s->use_state = 0;
            sound_source_se_start(kind_a ? 58 : 1069, &s->position);
        }
        break;
    default: break;
    }
}

// The variant that does not look at the player's action or play sounds. Use state 5 only prepares
// the closing frames; the change to 7 has to come from outside.
void use_animation_step_b(FurnitureSlot* s, FurnitureManager* m, float, float a, float b) {
    // Handled before the test for an empty frame range, so that a piece without an animation also
    // starts its music. The first stored item gives the tune: 0x2985 - 0x2980 is 5.
    if (s->music_pending == 1) {
        furniture_music_request(m, s, s->stored_items[0] - 0x2980, 0);
        s->music_pending = 0;
    }
    // An empty range means there is nothing to play: opening goes straight to resting and closing
    // straight to idle.
    if (a == 0.0f && b == 0.0f) {
        if (s->use_state == 1) s->use_state = 4;
        if (s->use_state == 5) s->use_state = 0;
        return;
    }
    switch (s->use_state) {
    case 1:
        if (!event_flag_set()) {
            set_frames(s, a, b);
            s->use_state = 2;
        }
        break;
    case 2:
        play_step(s);
        s->use_state = 3;
        break;
    case 3:
        if (play_to_rest(s)) s->use_state = 4;
        break;
    case 5:
        if (!event_flag_set()) set_frames(s, b, a);
        break;
    case 7:
        if (play_to_rest(s)) {
            m->interaction = 0;
            s->use_state = 0;
        }
        break;
    default: break;
    }
}

// Classifies the unit one step from the actor: steps 1 to 4 are +x, -x, -z and +z, and others test
// its own unit. The touched piece gives 1, a piece that is not solid gives 2, and a solid one
// without either 0x18 contact bit gives 0.
int32_t unit_ahead_kind(Actor* actor, int32_t step) {
    FurnitureManager* m = live_manager();
    if (m == nullptr || actor == nullptr) return 0;
    Vec3f at = actor->world.pos;
    switch (step) {
    case 1: at.x += 40.0f; break;
    case 2: at.x -= 40.0f; break;
    case 3: at.z -= 40.0f; break;
    case 4: at.z += 40.0f; break;
    default: break;
    }
    const int32_t u = furniture_unit_of(at.x) + 16 * furniture_unit_of(at.z);
    const uint16_t code = item_at(0, u);
    const uint8_t index = u >= 0 && u < 256 ? furniture_unit_map[0][u] : kUnitWall;
    if ((furniture_is_code(code) || code == kFurnitureCover) && index < furniture_slot_count) {
        if (index == m->touched_slot) return 1;
        const FurnitureRecord* r = furniture_record(furniture_slots[index].furniture);
        if (r->flags & kFurnitureNotSolid) return 2;
        if (!(r->contact_kind & 0x18)) return 0;
        // For a solid piece with such a contact bit, the actor must already be on furniture.
        // Moving across needs both pieces live, at the same angle and in one row or column;
        // anything else gives 0.
        const Vec3f& own_at = actor->world.pos;
        const int32_t own = furniture_unit_of(own_at.x) + 16 * furniture_unit_of(own_at.z);
        const uint16_t own_code = item_at(0, own);
        const uint8_t own_index = own >= 0 && own < 256 ? furniture_unit_map[0][own] : kUnitWall;
        if (!(furniture_is_code(own_code) || own_code == kFurnitureCover) || own_index >= furniture_slot_count)
            return 0;
        const FurnitureSlot& a = furniture_slots[index];
        const FurnitureSlot& b = furniture_slots[own_index];
        if (!furniture_slot_live[index] || !furniture_slot_live[own_index] || a.angle != b.angle) return 0;
        // The step-on spans belong to the contact search; the anchors stand for their first points.
        const bool column = furniture_unit_of(a.position.x) == furniture_unit_of(b.position.x);
        const bool row = furniture_unit_of(a.position.z) == furniture_unit_of(b.position.z);
        return column || row ? 1 : 0;
    }
    if (code != 0xFFFE && code != 0xFE1C && (code >> 12) != 4) return 2;
    return 0;
}

// Takes one request at a time: false means an earlier one is still pending and its position and
// scale were kept.
bool show_item_model(const Vec3f* position, float scale) {
    FurnitureManager* m = live_manager();
    if (m == nullptr || m->model_request) return false;
    m->model_position = *position;
    m->model_scale = scale;
    m->model_request = 1;
    return true;
}

int32_t pick_state() {
    FurnitureManager* m = live_manager();
    return m != nullptr ? static_cast<int32_t>(m->pick_state) : 0;
}
void target_position(Vec3f* out) {
    FurnitureManager* m = live_manager();
    *out = m != nullptr ? m->target_position : Vec3f{0.0f, 0.0f, 0.0f};
}
int32_t target_layer() {
    FurnitureManager* m = live_manager();
    return m != nullptr ? m->target_layer : 0;
}
void clear_busy() {
    if (FurnitureManager* m = live_manager()) m->busy = 0;
}

// Only a listening slot passes its event on to the console; the others are ignored, as is the
// third argument.
void procedure_event(FurnitureSlot* slot, FurnitureManager* m, int32_t, int32_t kind, int32_t value) {
    if (slot == nullptr || !slot->listening) return;
    furniture_console_start(slot, m, kind, value);
}

uint8_t* bank_of_slot(uint16_t number) {
    if (live_manager() == nullptr || number >= kFurnitureNumbers || furniture_kind_bank[number] == 255) return nullptr;
    return furniture_banks[furniture_kind_bank[number]];
}

// Only number 338 reacts, with a level sound at its own position, not at the point that was hit.
void hit_at_position(const Vec3f* position) {
    if (live_manager() == nullptr) return;
    const int32_t u = furniture_unit_of(position->x) + 16 * furniture_unit_of(position->z);
    FurnitureSlot* s = live_slot_at(0, u);
    if (s != nullptr && s->furniture == 338) sound_source_level_start(s, 39, &s->position);
}

// The sound starts only for a listening slot, but its position is passed on in either case, so one
// already running keeps to the piece.
void play_sound(FurnitureSlot* slot, const void*, int32_t sound) {
    if (live_manager() == nullptr || slot == nullptr) return;
    if (slot->listening) sound_object_slot_start(slot, sound, 0, &slot->position);
    sound_object_slot_move(slot, &slot->position);
}

// True when the point lies within the four edges of a solid floor piece. The unit lookup only
// finds the candidate; the edges decide, which matters when a piece does not fill its units.
bool at_position(const Vec3f* position) {
    if (live_manager() == nullptr) return false;
    const int32_t u = furniture_unit_of(position->x) + 16 * furniture_unit_of(position->z);
    const uint16_t code = item_at(0, u);
    if (!furniture_is_code(code) && code != kFurnitureCover) return false;
    FurnitureSlot* s = live_slot_at(0, u);
    if (s == nullptr || (furniture_record(s->furniture)->flags & kFurnitureNotSolid)) return false;
    const Vec3f centre = furniture_slot_centre(s);
    for (const FurnitureEdge& e : s->edges) {
        const float ex = e.end.x - e.start.x, ez = e.end.z - e.start.z;
        // The sign tells on which side of the edge the point lies, and the centre shows which side
        // is inside, so the winding of the edges does not matter. For an edge from (0, 0) to (40,
        // 0), the point (10, 5) gives 200 and a centre (20, 20) gives 800: same sign, so inside. A
        // point on the edge gives 0 and counts as inside.
        const float side = ex * (position->z - e.start.z) - ez * (position->x - e.start.x);
        const float inner = ex * (centre.z - e.start.z) - ez * (centre.x - e.start.x);
        if (side * inner < 0.0f) return false;
    }
    return true;
}

} // namespace

void furniture_service_install(FurnitureManager* m) {
    furniture_service_table& t = m->service;
    t.owner = m;
    t.place_in_front = &place_in_front;
    t.find_facing = &find_facing;
    t.pick_up_target = &pick_up_target;
    t.use_pose = &use_pose;
    t.set_position = &set_position;
    t.get_position = &get_position;
    t.furniture_at_unit = &at_unit;
    t.remove_slot = &remove_slot;
    t.reload_banks = &reload_banks;
    t.queue_place = &queue_place;
    t.count_same = &count_same;
    t.can_place_on_top = &can_place_on_top;
    t.use_animation_step = &use_animation_step;
    t.unit_ahead_kind = &unit_ahead_kind;
    t.use_animation_step_b = &use_animation_step_b;
    t.show_item_model = &show_item_model;
    t.pick_state = &pick_state;
    t.target_position = &target_position;
    t.target_layer = &target_layer;
    t.clear_busy = &clear_busy;
    t.procedure_event = &procedure_event;
    t.bank_of_slot = &bank_of_slot;
    t.hit_at_position = &hit_at_position;
    // Like owner, this points into the manager itself, so the table must not be used once that
    // manager is gone.
    t.cycle = &m->cycle;
    t.play_sound = &play_sound;
    t.furniture_at_position = &at_position;
}

// Carries each queued placement from building to release, and stands still while a submenu is
// being processed. With a start of 46, the first step builds the piece, the second starts the
// flight effect, and the step that finds 0 frees the entry.
void furniture_placement_queue_run(FurnitureManager* m, PlayState* play) {
    if (play == nullptr || play->submenu.process_state != 0) return;
    for (FurniturePlacementEntry& e : m->placement_queue) {
        if (!e.active) continue;
        // Each entry keeps its own remainder of frame time. One frame can hold several steps, so
        // building and effect may fall in the same call.
        const int32_t steps = graph_frame_steps(&play->state, &e.step_accumulator);
        for (int32_t i = 0; i < steps && e.active; i++) {
            if (e.countdown == e.countdown_start) {
                // Two placements found in one frame name the same free slot: the later one takes
                // the next free slot instead of overwriting the first.
                if (e.slot >= 0 && e.slot < furniture_slot_count && furniture_slot_live[e.slot])
                    e.slot = m->slots_used < furniture_slot_count ? furniture_first_free_slot() : -1;
                // Taking the bank is the last test, so no bank is claimed for an entry that fails
                // on its slot or number. A failed entry is dropped and nothing is placed.
                if (e.slot < 0 || e.slot >= furniture_slot_count || e.furniture < 0 ||
                    e.furniture >= kFurnitureNumbers || !furniture_kind_take_bank(m, e.furniture)) {
                    e.active = 0;
                    break;
                }
                // Marked live at once, so the next entry in this loop sees the slot as taken.
                furniture_slot_live[e.slot] = 1;
                m->slots_used++;
                furniture_slot_make(m, play, e.slot, e.unit_x, e.unit_z,
                                    furniture_code_of_number(static_cast<uint16_t>(e.furniture), e.facing), 12, e.layer,
                                    1);
                house_mark_visit();
            } else if (e.countdown == e.countdown_start - 1 && furniture_slot_live[e.slot]) {
                FurnitureSlot* s = &furniture_slots[e.slot];
                furniture_slot_edges(s);
                const Vec3f centre = furniture_slot_centre(s);
                // The flight's first value names the model it carries.
                furniture_effect(80, &centre, 0, furniture_item_variant(furniture_code_of_number(s->furniture, 0)), 0,
                                 play);
            }
            if (e.countdown < 1) {
                e.active = 0;
                break;
            }
            e.countdown--;
        }
    }
}

// Leaves the request on the manager for later; a second one before it is read replaces the value
// of the first.
void furniture_request_startle(FurnitureManager* m, int16_t value) {
    if (m == nullptr) return;
    m->player_request = 1;
    m->player_request_value = value;
}
