/*
 * Turns the furniture codes in a room's layers into live slots, runs those slots frame by frame
 * and writes their switch and music state back into the room's save record. Construction allocates
 * slots and banks, scans layers 0 and 1, gives each kind a bank and builds a slot per piece, then
 * moves items lying on container furniture into it. Each frame refreshes the slots' edges, lets
 * the player interact, then steps each slot through its state machine. The slot arrays, unit maps
 * and bank tables are globals shared with the drawing code, and a slot must be marked live and its
 * kind must hold a bank before it is built. Destruction runs in stages, because the saved switch
 * bits depend on slots that are still live.
 */
#include "actor/furniture/furniture_manager.h"

#include <cmath>
#include <cstring>

#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/m_environment.h"
#include "game/m_house.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_room_rating.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

// Parallel arrays of furniture_slot_count entries, allocated by manager_ct and freed by
// manager_dt. A slot's contents count only while its byte in furniture_slot_live is set.
FurnitureSlot* furniture_slots = nullptr;
uint8_t* furniture_slot_live = nullptr;
int32_t furniture_slot_count = 0;
// One map per layer, indexed by x + 16 * z. A byte is a slot index or one of the markers kUnitFree
// and kUnitWall, so readers compare it with furniture_slot_count before using it as an index.
uint8_t furniture_unit_map[2][256];
// Bank index per furniture number, 255 for none. Pieces of the same number share one bank.
uint8_t furniture_kind_bank[kFurnitureNumbers];
uint8_t* furniture_banks[kFurnitureSlotsMax];
int32_t furniture_ready_flag = 0;

namespace {

FurnitureManager* g_manager = nullptr;

// Room record layout (house rooms and the scene-47 cottage): four 552-byte layer records, then
// the floor and wall bytes, the two music bytes, and the room state byte.
constexpr int32_t kRoomMusicAt = 4 * kHouseRoomLayerBytes + 2;
constexpr uint32_t kHouseSongBits = 0x2684;
constexpr uint32_t kCottageSongBits = 2236; // within the cottage record, after its room
// The 256 two-byte items of a layer end at 512. Eight bytes of switch bits and eight 4-byte rows
// of switch values follow, which fills the 552-byte layer record exactly.
constexpr int32_t kSwitchBitsAt = 512, kSwitchValuesAt = 520;

bool is_wall_unit(int32_t i) {
    const int32_t x = i & 15, z = i >> 4;
    return x == 0 || x == 15 || z == 0 || z == 15;
}

// Writes no walls, only clears old slot indices, so it relies on the pattern laid down by
// UnitMapPattern.
void unit_maps_reset() {
    for (auto& map : furniture_unit_map)
        for (int32_t i = 0; i < 256; i++)
            if (map[i] != kUnitFree && map[i] != kUnitWall) map[i] = kUnitFree;
}

// Runs during static initialisation, before a manager exists, and is where the wall border in both
// maps comes from.
struct UnitMapPattern {
    UnitMapPattern() {
        for (auto& map : furniture_unit_map)
            for (int32_t i = 0; i < 256; i++) map[i] = is_wall_unit(i) ? kUnitWall : kUnitFree;
    }
} const g_unit_map_pattern;

// The limit covers both layers together. Once it is reached, manager_ct passes over the remaining
// pieces and leaves their codes in the layer.
int32_t slot_count_of_scene(int32_t scene) {
    switch (scene) {
    case 6:
    case 13:
    case 48: return 30;
    case 9:
    case 12:
    case 23:
    case 24:
    case 25:
    case 29:
    case 31: return 10;
    case 20: return 32;
    case 21:
    case 41: return 48;
    case 22:
    case 40:
    case 42:
    case 43:
    case 44:
    case 45:
    case 47: return 64;
    case 36: return 20;
    case 37: return 25;
    default: return 3;
    }
}

// Copied byte by byte because the record is reached through a byte offset, and a direct 64-bit
// read would demand alignment and type rules that the pointer does not promise.
uint64_t switch_bits(const uint16_t* layer) {
    uint64_t bits;
    std::memcpy(&bits, reinterpret_cast<const uint8_t*>(layer) + kSwitchBitsAt, sizeof bits);
    return bits;
}
void set_switch_bits(uint16_t* layer, uint64_t bits) {
    std::memcpy(reinterpret_cast<uint8_t*>(layer) + kSwitchBitsAt, &bits, sizeof bits);
}
// One word per row, four bits per unit. z must be 1 to 8: row 3 is read from offset 520 + 8 = 528.
uint32_t switch_word(const uint16_t* layer, int32_t z) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(layer) + kSwitchValuesAt + 4 * (z - 1), sizeof w);
    return w;
}
void set_switch_word(uint16_t* layer, int32_t z, uint32_t w) {
    std::memcpy(reinterpret_cast<uint8_t*>(layer) + kSwitchValuesAt + 4 * (z - 1), &w, sizeof w);
}
// The switch bits and values cover just this 8 by 8 area, so a piece outside it has no saved state
// and callers must test before they shift.
bool inner_8(int32_t x, int32_t z) { return x >= 1 && x <= 8 && z >= 1 && z <= 8; }

uint8_t* bank_of_number(int32_t number) {
    if (number < 0 || number >= kFurnitureNumbers || furniture_kind_bank[number] == 255) return nullptr;
    return furniture_banks[furniture_kind_bank[number]];
}

const FurnitureRecord* record_of(const FurnitureSlot* slot) { return furniture_record(slot->furniture); }

// Sets switch_on and switch_value for a new slot. An argument of 0, as manager_ct passes, restores
// what the room has saved; 1 gives the piece a fresh starting state. The slot's layer, index and
// furniture must already be set, since the record, the saved layer and the switch list are found
// through them.
void switch_state_at_creation(FurnitureManager* m, FurnitureSlot* s, int32_t ux, int32_t uz, int32_t argument) {
    const FurnitureRecord* r = record_of(s);
    const FurnitureRoomRecords room = furniture_room_of_scene(m->scene);
    const uint16_t* layer = room.layer[s->layer & 1];
    auto from_bits = [&]() -> uint8_t {
        // Unit (1, 1) is bit 0 and (8, 8) is bit 63; (3, 2) is 16 + 3 - 9 = bit 10. manager_dt
        // writes the bits with the same formula, so the two must change together.
        if (layer != nullptr && inner_8(ux, uz)) return (switch_bits(layer) >> (uz * 8 + ux - 9)) & 1;
        const bool outdoor = m->outdoor != 0;
        // Without a saved bit a piece starts on, except a disc player outdoors.
        return (r->flags & kFurnitureDiscPlayer) && outdoor ? 0 : 1;
    };
    if (r->flags & kFurnitureSwitchKept) {
        if (argument == 1) {
            furniture_switch_list_add(m, s);
        } else {
            s->switch_on = from_bits();
            // The list limits how many kept-switch pieces are on at once, so a piece restored as
            // on has to be entered here or it would escape that limit.
            if (s->switch_on) furniture_switch_list_add(m, s);
        }
        s->switch_value = 255;
        if (argument == 0) {
            if (layer != nullptr) {
                // For x 3 the shift is 8, so the value is bits 8 to 11 of the row's word. Outside
                // the inner area 255 stays.
                if (inner_8(ux, uz)) s->switch_value = (switch_word(layer, uz) >> (4 * (ux - 1))) & 15;
            } else if (m->switch_default_index < 4) {
                // Rooms without a record take the layout bytes of the room's one block in turn.
                const uint8_t* defaults = field_block_layout_bytes(0, 0);
                // The index moves on with each byte used, so creation order decides which piece
                // gets which of the four bytes.
                if (defaults != nullptr) s->switch_value = defaults[m->switch_default_index++];
            }
        }
        return;
    }
    s->switch_value = 255;
    if (argument == 1)
        s->switch_on = (r->flags & (kFurnitureToggleSound | kFurniturePlacedOff)) ? 0 : 1;
    else
        s->switch_on = from_bits();
}

// Leaves collision_id at -1 for furniture that is not solid, unless the manager is outdoors.
// furniture_slot_make repeats that test to tell this wanted -1 from a failed registration.
void register_collision(FurnitureManager* m, FurnitureSlot* s) {
    const FurnitureRecord* r = record_of(s);
    s->collision_id = -1;
    if ((r->flags & kFurnitureNotSolid) && !m->outdoor) return;
    const float height = furniture_top_kind(s->furniture) == 1 ? r->top_height : 100.0f;
    s->collision_id =
        m_collision_bg_move_add(&s->collider, &s->position, &s->last_position, &s->angle, height, s->shape, &s->appear,
                                &s->collider_hits, &s->model_offset, r->collision_kind, 7, 81.0f);
}

// A slot whose collision could not be registered is undone at once: it would otherwise stay live
// without its kind's construction yet be moved, drawn and destroyed.
void undo_slot(FurnitureManager* m, FurnitureSlot* s) {
    // The unit map and switch list hold the slot's index, so both are cleaned before the slot is
    // given up; a leftover entry would later point at whichever piece takes the slot.
    furniture_unit_map_clear_slot(s);
    if (s->switch_on && (record_of(s)->flags & kFurnitureSwitchKept))
        for (int32_t i = 0; i < kFurnitureSwitchList; i++)
            if (m->switch_list[i] == s->index) furniture_switch_list_remove(m, i);
    // Has to be cleared before the bank is released, because furniture_kind_release_bank keeps the
    // bank while a live slot has the same number.
    furniture_slot_live[s->index] = 0;
    m->slots_used--;
    s->in_use = 0;
    furniture_kind_release_bank(s->furniture);
}

// Moves items lying above container furniture out of the upper layers into the container's slot.
// For a piece on layer 0, layers 1 to 3 go to stored_items 0 to 2; for one on layer 1, layers 2
// and 3 go to 0 and 1. It finds the slot through the unit map, so the slots must exist first.
void take_contents(void) {
    for (int32_t i = 0; i < 2; i++) {
        const uint16_t* base = field_room_layer(0, 0, i);
        if (base == nullptr) continue;
        for (int32_t k = i + 1; k <= 3; k++) {
            uint16_t* upper = field_room_layer(0, 0, k);
            if (upper == nullptr) continue;
            for (int32_t u = 0; u < 256; u++) {
                const uint16_t a = upper[u];
                if (a == 0 || a >= 0xFFFE || !furniture_is_code(base[u])) continue;
                const int32_t n = furniture_number_of_code(base[u]);
                if (!(furniture_record(static_cast<uint16_t>(n))->flags & kFurnitureContents)) continue;
                const uint8_t index = furniture_unit_map[i][u];
                // A container that got no slot keeps its items in the layers.
                if (index >= furniture_slot_count || !furniture_slot_live[index]) continue;
                furniture_slots[index].stored_items[k - i - 1] = a;
                upper[u] = 0;
            }
        }
    }
}

// The distance is measured on the ground plane, so height has no influence on it.
void slot_edges_and_distance(FurnitureSlot* s, const Vec3f& player) {
    s->frame_word = 0;
    furniture_slot_edges(s);
    const float dx = s->position.x - player.x, dz = s->position.z - player.z;
    s->player_distance = std::sqrt(dx * dx + dz * dz);
}

// A slot's end up to its kind's destruction; the slot stays live until furniture_slot_free.
void end_slot_kind(FurnitureManager* m, FurnitureSlot* s, bool full) {
    // The kind's destruction still receives its bank here, which is why freeing the slot, and with
    // it perhaps the bank, is left to a later step. The full form also notes where the piece stood
    // and marks the visit; room teardown and state 15 do without both.
    const FurnitureRecord* r = record_of(s);
    if (full && m->busy) {
        m->target_position = furniture_slot_centre(s);
        m->pick_state = 1;
    }
    furniture_contents_put_back(s);
    furniture_music_stop_at_removal(m, s);
    m->slots_used--;
    if (r->procs != nullptr && r->procs->dt != nullptr) r->procs->dt(s, bank_of_number(s->furniture));
    if (full) house_mark_visit();
}

void end_slot(FurnitureManager* m, FurnitureSlot* s, PlayState* play, bool full) {
    (void)play;
    end_slot_kind(m, s, full);
    furniture_slot_free(m, s);
}

// Starting from 0.6 at a factor of 1, this takes about eight updates to reach 1.
void state_appear_growth(FurnitureSlot* s, float factor) {
    if (s->appear < 1.0f) {
        s->appear += 0.05f * factor;
        if (s->appear > 1.0f) s->appear = 1.0f;
    }
}

// Holds the slot in state 12 while its placement entry still counts down. The draw scale was set
// to 0 at creation and is not touched here, so the piece first gains size in state 13.
void state_appearing(FurnitureManager* m, FurnitureSlot* s, float factor) {
    state_appear_growth(s, factor);
    for (const FurniturePlacementEntry& e : m->placement_queue)
        if (e.slot == s->index) {
            if (e.countdown < 1) {
                s->state = 13;
                sound_source_se_start(87, &s->position);
            }
            return;
        }
    // The entry is gone (dropped with its countdown run out): settle.
    s->state = 13;
    sound_source_se_start(87, &s->position);
}

// Puffs at two opposite corners: first 0 takes corners 0 and 2, first 1 takes 1 and 3. Each is
// pulled in along x to 60 percent of its distance from the centre, so 20 becomes 12, and its angle
// points diagonally away from the centre.
void dust(FurnitureSlot* s, PlayState* play, int32_t first) {
    const Vec3f centre = furniture_slot_centre(s);
    for (int32_t i = first; i < 4; i += 2) {
        const Vec3f& corner = s->edges[i].start;
        const float x = centre.x + (corner.x - centre.x) * 0.6f;
        const Vec3f at = {x, corner.y, corner.z + 3.5f};
        const float ox = at.x - centre.x, oz = at.z - centre.z;
        int16_t angle;
        if (ox > 0.0f)
            angle = oz > 0.0f ? 0x2000 : 0x6000;
        else
            angle = oz > 0.0f ? -0x2000 : -0x6000;
        furniture_effect(1, &at, 0, 0, angle, play);
    }
}

// Wobbles the scale until the swing dies out. The phase is kept as a float so fractional frame
// factors add up, and is wrapped into the signed 16-bit range before it becomes an angle.
void state_settling(FurnitureSlot* s, PlayState* play, float factor, float age_before) {
    state_appear_growth(s, factor);
    const int16_t before = s->wobble_angle;
    s->wobble_phase += s->wobble_speed * factor;
    while (s->wobble_phase > 32767.0f) s->wobble_phase -= 65536.0f;
    while (s->wobble_phase < -32768.0f) s->wobble_phase += 65536.0f;
    s->wobble_angle = static_cast<int16_t>(s->wobble_phase);
    const float w = angle_sin_f32(s->wobble_angle) * s->wobble_amp;
    // Height and width move against each other: w at 0.5 gives 1.5 high and 0.5 wide, which looks
    // like squash and stretch.
    s->scale_xyz[1] = 1.0f + w;
    s->scale_xyz[0] = s->scale_xyz[2] = 1.0f - w;
    // Comparing the age before and after this update lets a puff fire once, even when the factor
    // steps over the exact value.
    if (age_before < 2.0f && s->age >= 2.0f) dust(s, play, 0);
    if (age_before < 6.0f && s->age >= 6.0f) dust(s, play, 1);
    // The angle rising through zero marks a finished swing. The amplitude then runs 0.5, 0.2,
    // 0.08, 0.032, 0.0128, so the fourth finished swing takes it under 0.02 and ends the wobble.
    if (before < 0 && s->wobble_angle >= 0) {
        s->wobble_speed = static_cast<int16_t>(s->wobble_speed + 1500);
        s->wobble_amp *= 0.4f;
    }
    if (std::fabs(s->wobble_amp) < 0.02f) {
        s->state = 0;
        s->scale_xyz[0] = s->scale_xyz[1] = s->scale_xyz[2] = 1.0f;
        s->appear = 1.0f;
    }
}

// Shrinks by a twelfth per update whatever the frame factor. A value below 0.25 snaps to exactly
// 0, which makes the equality test below dependable.
void state_vanishing(FurnitureManager* m, FurnitureSlot* s, PlayState* play) {
    float x = s->scale_xyz[0] - 1.0f / 12.0f;
    if (x < 0.25f) x = 0.0f;
    s->scale_xyz[0] = s->scale_xyz[1] = s->scale_xyz[2] = x;
    const uint16_t before = m->vanish_countdown--;
    if (before == 0) {
        m->target_position = furniture_slot_centre(s);
        furniture_effect(1, &m->target_position, 4, 0, 0, play);
    }
    if (x == 0.0f) {
        // Done before end_slot, while the slot and its position still stand. Pieces on layer 1
        // release nothing.
        if (s->layer == 0) furniture_roach_release(m, play, s->position);
        end_slot(m, s, play, true);
    }
}

// Advances one live slot: state first, then angle, animation, the kind's own move and finally
// anything it carries. States 1 to 3 lead into 4, and 5 and 6 into 7, one per update; 14 and 15
// can free the slot.
void slot_update(FurnitureManager* m, FurnitureSlot* s, PlayState* play, float factor, int32_t steps) {
    const float age_before = s->age;
    s->age += factor;
    switch (s->state) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6: s->state++; break;
    case 8:
    case 10:
        for (int32_t i = 0; i < graph_frame_steps(&play->state, &s->turn_timer); i++) {
            if (s->turn_wait <= 0) s->state++;
            s->turn_wait--;
        }
        break;
    case 4:
    case 7: furniture_motion_follow(m, s); break;
    case 9:
    case 11: furniture_turn_step(m, s, factor); break;
    case 12: state_appearing(m, s, factor); break;
    case 13: state_settling(s, play, factor, age_before); break;
    case 14:
        state_vanishing(m, s, play);
        // After removal the kind may have lost its bank, so nothing below may run for this slot.
        if (!furniture_slot_live[s->index]) return; // removed
        break;
    case 15:
        if (furniture_slot_live[s->index]) end_slot(m, s, play, false);
        return;
    default: break;
    }
    // The binary angle is derived afresh from angle_deg at each update, so a lasting turn has to
    // be made in degrees.
    s->angle = furniture_angle_of_degrees(s->angle_deg);
    const FurnitureRecord* r = record_of(s);
    if (r->skeleton != nullptr && s->keyframe.skeleton != nullptr) {
        keyframe_play(&s->keyframe);
        s->keyframe.frame.speed = 0.5f;
    }
    if (r->anim != nullptr && r->anim->frame_count > 0) {
        s->anim_frame = static_cast<int16_t>(s->anim_frame + steps);
        // Running past the end restarts at 0 instead of carrying the surplus: frame 7 of 8 plus 2
        // steps gives 0, not 1.
        if (s->anim_frame >= r->anim->frame_count || s->anim_frame < 0) s->anim_frame = 0;
    }
    // A vanishing piece is no longer moved by its kind.
    if (s->state != 14 && r->procs != nullptr && r->procs->move != nullptr)
        r->procs->move(s, m, play, bank_of_number(s->furniture));
    // Taken after the kind's move, so until the next update changes position, both fields agree.
    s->last_position = s->position;
    furniture_carry_follow(m, s);
}

void manager_ct(Actor* actor, PlayState* play);
void manager_dt(Actor* actor, PlayState* play);
void manager_move(Actor* actor, PlayState* play);
void manager_draw(Actor* actor, PlayState* play) { furniture_draw(reinterpret_cast<FurnitureManager*>(actor), play); }

} // namespace

// The size given is that of FurnitureManager, because the callbacks cast the Actor pointer they
// receive to that type.
const ActorProfile furniture_manager_profile = {
    11,
    kPartObjects,
    0x20000030,
    static_cast<int16_t>(0x8002),
    3,
    sizeof(FurnitureManager),
    manager_ct,
    manager_dt,
    manager_move,
    manager_draw,
    nullptr,
};

// Null before construction and after destruction, so callers outside the manager's lifetime must
// check.
FurnitureManager* furniture_manager(void) { return g_manager; }
furniture_service_table* furniture_service(void) { return service_table_pointers().furniture_service; }

// Returns false while no field is loaded; otherwise the id has to be 0x3001 or lie in 0x3006 to
// 0x3009.
bool field_is_outdoor(void) {
    if (field_current == nullptr) return false;
    const uint16_t id = field_current_id();
    return id == 0x3001 || (id >= 0x3006 && id <= 0x3009);
}

bool furniture_may_rearrange(int32_t scene) { return common_data.rt.place_kind == 1 || scene == 47; }

// Gives pointers into the save record itself, so writing through them changes the save. Scenes
// with no such record get a struct of null pointers, which callers test member by member.
FurnitureRoomRecords furniture_room_of_scene(int32_t scene) {
    FurnitureRoomRecords room{};
    uint8_t* record = nullptr;
    if (scene == 47) {
        uint8_t* cottage = common_data.save.island + kIslCottage;
        record = cottage + 8;
        room.songs = reinterpret_cast<uint32_t*>(cottage + kCottageSongBits);
    } else {
        const uint16_t id = field_current != nullptr ? field_current_id() : 0;
        const int32_t index = field_house_room_of_scene(scene);
        // The top four bits of the field id must be 6 and the low two pick the house: 0x6002 means
        // house 2. With no field the id is 0 and the result stays empty.
        if ((id >> 12) != 6 || index < 0) return room;
        uint8_t* house = house_record(id & 3);
        record = reinterpret_cast<uint8_t*>(house_room_layer(house, index, 0));
        room.songs = reinterpret_cast<uint32_t*>(house + kHouseSongBits);
    }
    room.layer[0] = reinterpret_cast<uint16_t*>(record);
    room.layer[1] = reinterpret_cast<uint16_t*>(record + kHouseRoomLayerBytes);
    room.music = record + kRoomMusicAt;
    return room;
}

int32_t furniture_first_free_slot(void) {
    for (int32_t i = 0; i < furniture_slot_count; i++)
        if (!furniture_slot_live[i]) return i;
    return -1;
}

// Makes sure a kind has a bank and returns false if none is left. Free banks are worked out from
// furniture_kind_bank on each call, so no second table has to be kept in step. The kind's bank_ct
// runs only when a bank is newly assigned; further pieces of that kind share it as it is.
bool furniture_kind_take_bank(FurnitureManager* m, int32_t number) {
    if (number < 0 || number >= kFurnitureNumbers) return false;
    if (furniture_kind_bank[number] != 255) return true;
    const int32_t banks = m->banks_in_block + m->banks_extra;
    bool used[kFurnitureSlotsMax] = {};
    int32_t kinds = 0;
    for (uint8_t b : furniture_kind_bank)
        if (b != 255) {
            used[b] = true;
            kinds++;
        }
    // Also the way out when the bank block could not be allocated: both counts are 0, so no kind
    // gets a bank and manager_ct builds no slots.
    if (kinds >= banks) return false;
    for (int32_t b = 0; b < banks; b++)
        if (!used[b]) {
            furniture_kind_bank[number] = static_cast<uint8_t>(b);
            const FurnitureProcs* procs = furniture_record(static_cast<uint16_t>(number))->procs;
            if (procs != nullptr && procs->bank_ct != nullptr)
                procs->bank_ct(furniture_code_of_number(static_cast<uint16_t>(number), 0), furniture_banks[b],
                               furniture_banks[b], b);
            return true;
        }
    return false;
}

// Lets the bank go once no live slot has this number. A caller giving up a slot must clear its
// live byte first, or the slot itself would hold on to the bank.
void furniture_kind_release_bank(int32_t number) {
    if (number < 0 || number >= kFurnitureNumbers) return;
    for (int32_t i = 0; i < furniture_slot_count; i++)
        if (furniture_slot_live[i] && furniture_slots[i].furniture == number) return;
    furniture_kind_bank[number] = 255;
}

// Builds a slot in place. The caller must already have set the live byte, counted the slot and
// secured a bank for the kind. If collision registration fails the slot is undone before the
// kind's constructor runs, so on return the live byte tells whether the piece exists.
void furniture_slot_make(FurnitureManager* m, PlayState* play, int32_t index, int32_t ux, int32_t uz, uint16_t code,
                         int32_t state, int32_t layer, int32_t argument) {
    (void)play;
    FurnitureSlot* s = &furniture_slots[index];
    // Fields not set below start at zero, among them the age, the edges and the keyframe skeleton
    // pointer, whose null value later code tests.
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->layer = static_cast<int16_t>(layer);
    s->in_use = 1;
    // The low two bits of the code are the facing in quarter turns, so 3 gives 270 degrees.
    const int32_t facing = code & 3;
    s->angle_deg = s->target_angle_deg = 90.0f * facing;
    s->angle = furniture_angle_of_degrees(s->angle_deg);
    s->furniture = static_cast<uint16_t>(furniture_number_of_code(code));
    s->state = static_cast<uint16_t>(state);
    const FurnitureRecord* r = record_of(s);
    s->size_kind = r->size_kind;
    s->footprint = static_cast<uint8_t>(furniture_footprint_of(r->size_kind, facing));
    const float scale = (state == 12 || state == 13) ? 0.0f : 1.0f;
    s->scale_xyz[0] = s->scale_xyz[1] = s->scale_xyz[2] = scale;
    s->wobble_amp = 0.5f;
    s->wobble_speed = 6000;
    // Footprint 5 is centred between units, so its position lies 20 further along both axes: for
    // unit 3, at 160 instead of 140.
    const float extra = s->footprint == 5 ? 20.0f : 0.0f;
    s->position = {40.0f * ux + 20.0f + extra, 0.0f, 40.0f * uz + 20.0f + extra};
    s->position.y = m_collision_bg_ground_height(nullptr, &s->position, 0.0f);
    s->last_position = s->position;
    s->index = index;
    int32_t units[4];
    const int32_t n = furniture_footprint_units(s->footprint, ux + 16 * uz, units);
    // Units that fall outside the map are left out, which keeps the write inside its 256 entries.
    for (int32_t i = 0; i < n; i++)
        if (units[i] >= 0 && units[i] < 256) furniture_unit_map[layer & 1][units[i]] = static_cast<uint8_t>(index);
    switch_state_at_creation(m, s, ux, uz, argument);
    if (r->flags & kFurnitureDiscPlayer) furniture_music_disc_setup(m, s, argument);
    if (r->flags & kFurnitureMusicMaker) s->switch_on = s->listening = 0;
    s->appear = state == 12 ? 0.6f : 1.0f;
    if (r->flags & kFurnitureSwitchKept) s->proc_delay = static_cast<int16_t>(argument);
    register_collision(m, s);
    // A -1 is accepted just where register_collision skips the registration on purpose; elsewhere
    // it means failure.
    if (s->collision_id == -1 && !((r->flags & kFurnitureNotSolid) && !m->outdoor)) {
        undo_slot(m, s);
        return;
    }
    // The joint arrays live inside the slot, so a skeleton too large for them is not set up. Its
    // keyframe pointer then stays null, and both update and drawing pass over it.
    if (r->skeleton != nullptr && r->skeleton->skeleton != nullptr &&
        r->skeleton->skeleton->joint_count < kFurnitureJoints) {
        keyframe_skeleton_ct(&s->keyframe, r->skeleton->skeleton, r->skeleton->animation, s->joints, s->morph);
        keyframe_set_animation_loop_speed(&s->keyframe, r->skeleton->animation, nullptr, 0.5f, 0.0f);
        // One step now gives the joints a pose before the first draw.
        keyframe_play(&s->keyframe);
        s->keyframe.frame.speed = 0.5f;
    }
    if (r->procs != nullptr && r->procs->ct != nullptr) r->procs->ct(s, bank_of_number(s->furniture));
    furniture_grid_write(s, true);
}

// Writes the piece into the room's item layer, or clears its units when place is false. The facing
// comes from target_angle_deg, so a turning piece is recorded as it will end up, not as it
// currently stands.
void furniture_grid_write(FurnitureSlot* s, bool place) {
    if (s->state == 14) return;
    uint16_t* items = field_room_layer(0, 0, s->layer);
    if (items == nullptr) return;
    const float a = s->target_angle_deg * (3.14159265f / 180.0f);
    const float sn = std::sin(a), cs = std::cos(a);
    uint16_t code = furniture_code_of_number(s->furniture, 0);
    // Sine and cosine near 1 or -1 pick the quarter turn despite rounding: 270 degrees has sine -1
    // and adds 3. Facing 0 adds nothing.
    if (sn > 0.8f)
        code = static_cast<uint16_t>(code + 1);
    else if (sn < -0.8f)
        code = static_cast<uint16_t>(code + 3);
    else if (cs < -0.8f)
        code = static_cast<uint16_t>(code + 2);
    auto put = [&](int32_t u, uint16_t value) {
        if (u >= 0 && u < 256) items[u] = value;
    };
    // Footprint 5 has its position shifted by 20, which is taken off again to find the anchor
    // unit: 160 becomes 140, unit 3. The anchor holds the code and the rest hold kFurnitureCover.
    if (s->footprint == 4 || s->footprint == 5) {
        int32_t units[4];
        const int32_t anchor = furniture_unit_of(s->position.x - (s->footprint == 5 ? 20.0f : 0.0f)) +
                               16 * furniture_unit_of(s->position.z - (s->footprint == 5 ? 20.0f : 0.0f));
        const int32_t n = furniture_footprint_units(s->footprint, anchor, units);
        put(units[0], place ? code : 0);
        for (int32_t i = 1; i < n; i++) put(units[i], place ? kFurnitureCover : 0);
        return;
    }
    // Other footprints cover two units, at 0 and 40 along the piece's own x. At 90 degrees that
    // axis points to -z, so a piece at (140, 140) has its second unit at (140, 100).
    for (int32_t i = 0; i < 2; i++) {
        const float x = s->model_offset.x + 40.0f * i, z = s->model_offset.z;
        const float px = s->position.x + z * sn + x * cs, pz = s->position.z + z * cs - x * sn;
        put(furniture_unit_of(px) + 16 * furniture_unit_of(pz), place ? (i == 0 ? code : kFurnitureCover) : 0);
    }
}

// Searches by index instead of position, so it also works for a piece that has moved since it was
// entered.
void furniture_unit_map_clear_slot(FurnitureSlot* s) {
    uint8_t* map = furniture_unit_map[s->layer & 1];
    for (int32_t u = 0; u < 256; u++)
        if (map[u] == s->index) map[u] = kUnitFree;
}

// Reverses take_contents: stored_items 0 returns to the layer just above the piece, 1 to the next,
// at the anchor unit.
void furniture_contents_put_back(FurnitureSlot* s) {
    const int32_t anchor = furniture_unit_of(s->position.x - (s->footprint == 5 ? 20.0f : 0.0f)) +
                           16 * furniture_unit_of(s->position.z - (s->footprint == 5 ? 20.0f : 0.0f));
    if (anchor < 0 || anchor >= 256) return;
    int32_t next = 0;
    for (int32_t k = s->layer + 1; k <= 3 && next < 3; k++) {
        uint16_t* layer = field_room_layer(0, 0, k);
        const uint16_t item = s->stored_items[next];
        if (item == 0) {
            // Empty places advance along with the layer, so the items behind them still return to
            // the layer they came from.
            next++;
            continue;
        }
        if (layer != nullptr) layer[anchor] = item;
        s->stored_items[next++] = 0;
    }
}

// Switches a piece on and records it, oldest first. If the list is full, the oldest piece is
// switched off and dropped to make room. Both pieces get the listening flag, which marks the
// change until manager_move clears it at the end of a frame.
void furniture_switch_list_add(FurnitureManager* m, FurnitureSlot* s) {
    for (int32_t& entry : m->switch_list)
        if (entry == -1) {
            entry = s->index;
            s->switch_on = s->listening = 1;
            return;
        }
    FurnitureSlot* oldest = &furniture_slots[m->switch_list[0]];
    oldest->switch_on = 0;
    oldest->listening = 1;
    furniture_switch_list_remove(m, 0);
    m->switch_list[kFurnitureSwitchList - 1] = s->index;
    s->switch_on = s->listening = 1;
}

// Closes the gap by shifting, which keeps the entries in order of age and the free ones at the
// end.
void furniture_switch_list_remove(FurnitureManager* m, int32_t i) {
    for (; i < kFurnitureSwitchList - 1; i++) m->switch_list[i] = m->switch_list[i + 1];
    m->switch_list[kFurnitureSwitchList - 1] = -1;
}

void furniture_slot_free(FurnitureManager*, FurnitureSlot* s) {
    // Cleared ahead of the bank release, which would otherwise count this slot as a user of its
    // kind.
    furniture_slot_live[s->index] = 0;
    furniture_kind_release_bank(s->furniture);
    s->switch_on = 0;
    s->switch_value = 255;
}

// Midpoint of two opposite corners, so it is right for pieces that are not centred on their
// position. It depends on furniture_slot_edges: for a slot whose edges have not been worked out
// since creation, x and z come out as 0.
Vec3f furniture_slot_centre(const FurnitureSlot* s) {
    return {(s->edges[0].start.x + s->edges[2].start.x) * 0.5f, s->position.y,
            (s->edges[0].start.z + s->edges[2].start.z) * 0.5f};
}

// The four edges in the furniture's own frame (-z, -x, +z, +x), moved by the model offset, turned
// by the angle, scaled by x of the draw scale and moved to the position.
void furniture_slot_edges(FurnitureSlot* s) {
    const FurnitureEdgeSpan& e = furniture_edge_span(s->size_kind);
    const float a = s->angle_deg * (3.14159265f / 180.0f);
    const float sn = std::sin(a), cs = std::cos(a);
    // Corners run round the piece from (+x, -z), so edge i goes from corner i to the next and edge
    // 3 closes the loop.
    const float corners[4][2] = {
        {e.to_plus_x, -e.to_minus_z},
        {-e.to_minus_x, -e.to_minus_z},
        {-e.to_minus_x, e.to_plus_z},
        {e.to_plus_x, e.to_plus_z},
    };
    Vec3f world[4];
    for (int32_t i = 0; i < 4; i++) {
        const float x = corners[i][0] + s->model_offset.x, z = corners[i][1] + s->model_offset.z;
        // At 90 degrees the corner (20, -20) turns into (-20, -20) before the position is added.
        world[i] = {s->position.x + z * sn + x * cs, s->position.y, s->position.z + z * cs - x * sn};
    }
    for (int32_t i = 0; i < 4; i++) {
        FurnitureEdge& edge = s->edges[i];
        edge.start = world[i];
        edge.end = world[(i + 1) & 3];
        // The outward normal in the own frame, (0, -1), (-1, 0), (0, 1), (1, 0), turned.
        static constexpr float kNormal[4][2] = {{0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
        // The same turn as for the corners: at 90 degrees the normal of edge 0 changes from (0,
        // -1) to (-1, 0).
        edge.nx = kNormal[i][1] * sn + kNormal[i][0] * cs;
        edge.nz = kNormal[i][1] * cs - kNormal[i][0] * sn;
        edge.end_fraction = (i & 1) ? e.end_x : e.end_z;
    }
}

// Steps a counter that wraps at 120 and raises each pulse for the one update in which its mark is
// passed.
void furniture_cycle_advance(FurnitureCycle* c, float factor) {
    const float a = c->counter;
    float b = a + factor;
    while (b >= 120.0f) b -= 120.0f;
    // The mark must lie after the old value and up to the new one, with a second form for the
    // wrap. From 119 with factor 2 the counter reaches 1, so pulse_0 fires and pulse_15 does not.
    auto passed = [&](float n) -> int32_t { return a <= b ? (a < n && b >= n) : (a < n || b >= n); };
    c->pulse_15 = passed(15.0f);
    c->pulse_45 = passed(45.0f);
    c->pulse_0 = passed(0.0f);
    c->counter = b;
    c->frame = static_cast<int32_t>(b);
}

void furniture_effect(int32_t type, const Vec3f* position, int32_t argument1, int32_t argument2, int16_t angle,
                      PlayState* play) {
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects != nullptr && effects->make != nullptr)
        effects->make(type, position, 2, angle, play, static_cast<uint16_t>(argument1), static_cast<int16_t>(argument2),
                      0);
}

// Saves the music position and the switch values while the slots are still there. The switch bits
// are not touched; manager_dt writes those.
void furniture_before_scene_change(void) {
    FurnitureManager* m = g_manager;
    if (m == nullptr || furniture_slots == nullptr) return;
    const FurnitureRoomRecords room = furniture_room_of_scene(m->scene);
    PlayState* play = play_running;
    // Derived from the running play state and forced to be non-zero, so repeated calls within one
    // play state store the music just once.
    const uint32_t stamp = play != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(play)) | 1u : 1u;
    if (room.music != nullptr && m->music_stored != stamp) {
        const GameMusicPosition at = sound_music_position();
        // Counts four units per bar: bar 3 with fraction 96 gives 672 / 48 = 14. The cast keeps
        // the low byte, so bar 64 starts again at 0.
        room_sound_record()->music[0] = static_cast<uint8_t>((at.bar * 192 + at.fraction) / 48);
        room.music[0] = room_sound_record()->music[0];
        room.music[1] = room_sound_record()->music[1];
        m->music_stored = stamp;
    }
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        const FurnitureSlot& s = furniture_slots[i];
        if (!furniture_slot_live[i] || s.furniture >= kFurnitureNumbers) continue;
        if (!(furniture_record(s.furniture)->flags & kFurnitureSwitchKept)) continue;
        uint16_t* layer = room.layer[s.layer & 1];
        const int32_t x = furniture_unit_of(s.position.x), z = furniture_unit_of(s.position.z);
        if (layer == nullptr || !inner_8(x, z)) continue;
        const uint32_t shift = 4 * (x - 1);
        // Replaces four bits and leaves the row's other units alone: x 3 clears and refills bits 8
        // to 11. An unset 255 is stored as 15.
        set_switch_word(layer, z, (switch_word(layer, z) & ~(15u << shift)) | ((s.switch_value & 15u) << shift));
    }
}

namespace {

// Sets up the globals, memory and tables, then builds the slots, then moves in contents and music.
// The switch list, bank table and unit maps have to be reset before the scan, because
// furniture_slot_make fills them.
void manager_ct(Actor* actor, PlayState* play) {
    auto* m = reinterpret_cast<FurnitureManager*>(actor);
    furniture_slots = nullptr;
    furniture_slot_live = nullptr;
    furniture_slot_count = 0;
    m->scene = static_cast<int32_t>(common_data.save.header.scene);
    g_manager = m;
    furniture_service_install(m);
    service_table_pointers().furniture_service = &m->service;
    unit_maps_reset();
    room_sound_record_init();
    m->first_frame_proc = &furniture_roach_setup;
    pest_counter_reset();
    m->outdoor = field_is_outdoor() || (field_current != nullptr && field_current_id() == 12290) ? 1 : 0;
    m->may_rearrange = furniture_may_rearrange(m->scene) ? 1 : 0;
    m->song = -1;
    m->playing_song = -1;
    int32_t count = slot_count_of_scene(m->scene);
    furniture_slots =
        static_cast<FurnitureSlot*>(game_arena_alloc(static_cast<uint32_t>(count * sizeof(FurnitureSlot))));
    furniture_slot_live = static_cast<uint8_t*>(game_arena_alloc(static_cast<uint32_t>(count)));
    // Both arrays or neither: if one allocation fails the other is freed and the count becomes 0,
    // so the loops over slots do nothing.
    if (furniture_slots == nullptr || furniture_slot_live == nullptr) {
        if (furniture_slots != nullptr) game_arena_free(furniture_slots);
        if (furniture_slot_live != nullptr) game_arena_free(furniture_slot_live);
        furniture_slots = nullptr;
        furniture_slot_live = nullptr;
        count = 0;
    }
    furniture_slot_count = count;
    if (count > 0) {
        std::memset(static_cast<void*>(furniture_slots), 0, count * sizeof(FurnitureSlot));
        std::memset(furniture_slot_live, 0, static_cast<size_t>(count));
    }
    // Banks: the first min(count, 100) in one block, any further ones apart; the count is capped.
    if (furniture_slot_count > kFurnitureSlotsMax) furniture_slot_count = kFurnitureSlotsMax;
    std::memset(furniture_banks, 0, sizeof furniture_banks);
    m->banks_in_block = m->banks_extra = 0;
    if (furniture_slot_count > 0) {
        m->bank_block = static_cast<uint8_t*>(
            game_arena_alloc_aligned(static_cast<uint32_t>(furniture_slot_count * kFurnitureBankBytes), 32));
        if (m->bank_block != nullptr) {
            m->banks_in_block = furniture_slot_count;
            for (int32_t b = 0; b < furniture_slot_count; b++)
                furniture_banks[b] = m->bank_block + b * kFurnitureBankBytes;
        }
    }
    for (int32_t& entry : m->switch_list) entry = -1;
    m->interaction = 0;
    m->cycle.counter = play != nullptr ? static_cast<float>(graph_frame_counter_mod(&play->state, 120)) : 0.0f;
    std::memset(furniture_kind_bank, 255, sizeof furniture_kind_bank);
    // Layer 0 is scanned before layer 1, unit by unit, so when slots or banks run out it is the
    // later pieces that go without.
    for (int32_t layer = 0; layer < 2; layer++) {
        const uint16_t* items = field_room_layer(0, 0, layer);
        if (items == nullptr) continue;
        for (int32_t u = 0; u < 256; u++) {
            const uint16_t code = items[u];
            if (!furniture_is_code(code)) continue;
            const int32_t number = furniture_number_of_code(code);
            // Numbers past the record tables get no slot; the code stays in the layer.
            if (number >= kFurnitureNumbers || m->slots_used >= furniture_slot_count) continue;
            const int32_t index = furniture_first_free_slot();
            if (index < 0 || !furniture_kind_take_bank(m, number)) continue;
            // Marked live and counted before the build, as furniture_slot_make expects; if the
            // build fails, undo_slot takes both back.
            furniture_slot_live[index] = 1;
            m->slots_used++;
            furniture_slot_make(m, play, index, u & 15, u >> 4, code, 0, layer, 0);
        }
    }
    m->carry_slot = -1;
    furniture_motion_ct(m);
    furniture_ready_flag = 1;
    take_contents();
    furniture_music_construct(m, m->scene);
    m->stick_released = 1;
    m->lean_timer = 0.0f;
    m->talk_state = 0;
    m->music_change = 0;
    m->song = -1;
    const FurnitureRoomRecords room = furniture_room_of_scene(m->scene);
    // The new slots have read their saved bits by now. The record stays at zero from here until
    // manager_dt writes the final state.
    for (uint16_t* layer : room.layer)
        if (layer != nullptr) set_switch_bits(layer, 0);
    m->console_active = 0;
    m->console_ready = 0;
    m->console_link = 255;
    m->game_names = nullptr;
    m->link_image = nullptr;
    m->link_size = 0;
    // No piece is touched until the contact search names one (slot 0 is a real slot).
    m->touched_slot = -1;
}

// Ends the kinds, saves the switch bits, frees the slots and then the memory, in that order, since
// each step reads what the next one clears.
void manager_dt(Actor* actor, PlayState*) {
    auto* m = reinterpret_cast<FurnitureManager*>(actor);
    sound_object_sounds_stop_all();
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        if (!furniture_slot_live[i]) continue;
        FurnitureSlot* s = &furniture_slots[i];
        // Registration was given addresses inside the slot, so it is withdrawn before the slot
        // array is freed.
        if (s->collision_id >= 0) m_collision_bg_move_remove(s->collision_id);
        s->collision_id = -1;
        end_slot_kind(m, s, false);
    }
    // The switch bits after the kinds' destruction: a toggled kind hands its own state back through
    // switch_on there, and that is the state the room keeps.
    const FurnitureRoomRecords room = furniture_room_of_scene(m->scene);
    for (int32_t layer = 0; layer < 2; layer++) {
        uint16_t* record = room.layer[layer];
        const uint16_t* items = field_room_layer(0, 0, layer);
        if (record == nullptr) continue;
        uint64_t bits = 0;
        for (int32_t z = 1; z <= 8; z++)
            for (int32_t x = 1; x <= 8; x++) {
                const uint8_t index = furniture_unit_map[layer][x + 16 * z];
                // A large piece has its index in several map units but its code in one, so this
                // test sets a single bit for it.
                if (items == nullptr || !furniture_is_code(items[x + 16 * z])) continue;
                if (index < furniture_slot_count && furniture_slot_live[index] && furniture_slots[index].switch_on)
                    bits |= uint64_t{1} << (z * 8 + x - 9);
            }
        set_switch_bits(record, bits);
    }
    // Left until after the bits are saved, because freeing a slot clears both its live byte and
    // switch_on.
    for (int32_t i = 0; i < furniture_slot_count; i++)
        if (furniture_slot_live[i]) furniture_slot_free(m, &furniture_slots[i]);
    if (furniture_slots != nullptr) game_arena_free(furniture_slots);
    if (furniture_slot_live != nullptr) game_arena_free(furniture_slot_live);
    if (m->bank_block != nullptr) game_arena_free(m->bank_block);
    furniture_slots = nullptr;
    furniture_slot_live = nullptr;
    furniture_slot_count = 0;
    m->bank_block = nullptr;
    furniture_roach_return(m);
    service_table_pointers().furniture_service = nullptr;
    island_house_runtime_store(m->scene);
    furniture_talk_release(m);
    if (g_manager == m) g_manager = nullptr;
}

// Runs one frame in a fixed order. Edges and distances are refreshed for the live slots before the
// player interaction, so that it sees up-to-date shapes, and the slots move afterwards.
void manager_move(Actor* actor, PlayState* play) {
    auto* m = reinterpret_cast<FurnitureManager*>(actor);
    if (m->first_frame_proc != nullptr) m->first_frame_proc(m, play);
    if (m->interaction == 0 && m->player_request) {
        PlayerActor* player = m_player_of(play);
        // The request is repeated each frame until the player is found in action 99, and is then
        // dropped.
        if (player != nullptr && player->action == 99)
            m->player_request = 0;
        else
            player_lib_request_tree_wait(play, 20.0f, static_cast<uint16_t>(m->player_request_value), 0);
    }
    const float factor = math_frame_factor();
    furniture_music_source(m);
    furniture_placement_queue_run(m, play);
    if (m->music_delay > 0) m->music_delay--;
    // A pending music change waits until its delay has run out and the message window is closed,
    // and is not applied outdoors.
    if (m->music_delay == 0 && m->music_change && mMsg_state_is_closed(message_window_record()) && !m->outdoor)
        furniture_music_apply(m);
    furniture_cycle_advance(&m->cycle, factor);
    furniture_contact_reset(&m->contact_a);
    PlayerActor* player = m_player_of(play);
    const Vec3f at = player != nullptr ? player->actor.world.pos : Vec3f{};
    for (int32_t i = 0; i < furniture_slot_count; i++)
        if (furniture_slot_live[i]) slot_edges_and_distance(&furniture_slots[i], at);
    furniture_player_interaction(m, play);
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        // Checked anew for each slot, since an earlier step in this frame may have removed it.
        if (!furniture_slot_live[i]) continue;
        FurnitureSlot* s = &furniture_slots[i];
        const int32_t steps = graph_frame_steps(&play->state, &s->step_accumulator);
        slot_update(m, s, play, factor, steps);
    }
    furniture_grip_walk_end(m, play);
    furniture_stick_release_update(m, play);
    furniture_talk_step(m, play);
    // Clears the flag across the array once the slots have run, so a switch change is signalled
    // during this frame and not repeated in the next.
    for (int32_t i = 0; i < furniture_slot_count; i++) furniture_slots[i].listening = 0;
}

} // namespace
