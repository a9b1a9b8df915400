// The shovel: the dig decision at the spot ahead, digging (58), filling (59), striking (60),
// finding nothing (61), digging up a buried item (62), showing it (63) and burying it again (64).
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_island.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_check.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_tools.h"
#include "game/m_string.h"
#include "game/play.h"

namespace {

// The first limits differences in height; the second is its square, compared with the squared
// horizontal distance to a diagonal unit so that no root is needed.
constexpr float kSpotReach = 63.245552f;
constexpr float kSpotReach2 = 3999.9998f;
constexpr float kNear2 = 1521.0f;
constexpr uint16_t kSpecialUnit = 0xF102;
constexpr uint16_t kBuriedMarker = 92;
// Offsets in x and z of the eight units round the player's own, which is left out. The order
// settles ties: closest_neighbour keeps the earlier entry.
constexpr int8_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

bool is_plant(uint16_t c) { return (c >= 1 && c <= 4) || (c >= 112 && c <= 119) || (c >= 123 && c <= 126); }
bool is_hole_item(uint16_t c) { return c >= 106 && c <= 111; }
// Trees and the rocks of the field stand in the way of the shovel.
bool is_solid(uint16_t c) { return m_player_is_tree_code(c) || (c >= 99 && c <= 103); }

enum class Spot { kPlain, kPlant, kHole, kSolid, kSpecial };

Spot spot_of(uint16_t c) {
    if (is_plant(c)) return Spot::kPlant;
    if (is_hole_item(c)) return Spot::kHole;
    if (is_solid(c)) return Spot::kSolid;
    if (c == kSpecialUnit) return Spot::kSpecial;
    return Spot::kPlain;
}

// The inner cast wraps the difference to the shorter way round. For 32000 and -32000 the plain
// difference is 64000, which wraps to -1536 and gives 1536.
int32_t difference(int16_t a, int16_t b) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b))); }

// The neighbour of the player's unit that the facing points at, among those the filter passes.
int32_t closest_neighbour(const Vec3f& at, int16_t facing, const Vec3f centres[8], bool sides_only) {
    // The start value lies above the largest possible difference, 32768, so the first unit looked
    // at is taken and the result is a valid index, which the caller uses untested.
    int32_t best = -1, best_difference = 0x10000;
    for (int32_t i = 0; i < 8; ++i) {
        if (sides_only && kNeighbours[i][0] != 0 && kNeighbours[i][1] != 0) continue;
        const int32_t d = difference(act_direction(at, centres[i]), facing);
        if (d < best_difference) {
            best_difference = d;
            best = i;
        }
    }
    return best;
}

int32_t neighbour_index(int32_t ox, int32_t oz) {
    for (int32_t i = 0; i < 8; ++i)
        if (kNeighbours[i][0] == ox && kNeighbours[i][1] == oz) return i;
    return -1;
}

bool raised_above(const Vec3f& side, float corner_flat) {
    const float line = m_collision_bg_ground_height_at(&side);
    const float flat = m_collision_bg_ground_height_flat(&side, 0.0f);
    // A side counts as raised only when its ground differs from its own flat height and also tops
    // the corner's. With the corner at 40, ground 80 over flat 40 is raised; ground and flat both
    // at 80 are not.
    return line != flat && line > corner_flat;
}

bool walls_between(const Vec3f& a, const Vec3f& b) {
    const auto probe = [](const Vec3f& from, float fy, const Vec3f& to, float ty) {
        const Vec3f s{from.x, fy, from.z}, e{to.x, ty, to.z};
        return player_tool_neighbours.line_blocked(&s, &e) != 0;
    };
    // Lines are tried one unit above and one below the ends, first level and then crossing. One
    // blocked line of each kind is needed, so a single line that catches the ground is not taken
    // for a wall.
    const bool straight = probe(a, a.y + 1.0f, b, b.y + 1.0f) || probe(a, a.y - 1.0f, b, b.y - 1.0f);
    const bool crossed = probe(a, a.y + 1.0f, b, b.y - 1.0f) || probe(a, a.y - 1.0f, b, b.y + 1.0f);
    return straight && crossed;
}

Actor* actor_at(PlayState* play, const Vec3f& spot) {
    if (Actor* a = player_lib_find_actor_88_near(play, &spot, kNear2)) return a;
    if (Actor* a = player_tool_neighbours.actor_27_near(play, &spot)) return a;
    return player_lib_find_actor_9_near(play, &spot);
}

int32_t by_dig_state(int32_t state, bool actor, uint16_t item) {
    // An actor or a hole item turns the shovel's work into a strike: state 5 gives 62 on a free
    // spot but 60 with item 106. State 0 answers 61 before either counts.
    const bool hole_item = is_hole_item(item);
    switch (state) {
    case 0: return 61;
    case 2: return actor || hole_item ? 60 : 59;
    case 3:
    case 4: return actor || hole_item ? 60 : 58;
    case 5: return actor || hole_item ? 60 : 62;
    default: return 60;
    }
}

// ---- 58-61 ----------------------------------------------------------------------------------------
// A frame of digging, filling or burying: the turn toward the spot at the start of the work, and
// the body bending toward it until the limit frame in place of the turn smoothing.
bool lean_turn_frame(PlayerActor* p, PlayState* play, float limit) {
    // The point is read from offset 0, so each work record used with this frame has to begin with
    // it, BuryWork included.
    const Vec3f point = act_get<Vec3f>(p->action_work, 0);
    m_player_move_turn_to(&p->actor, &point);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    m_player_apply_place_override(p, play);
    float before;
    const bool end = m_player_anime_step(p, &before);
    m_player_cue_step(p, play, before);
    m_player_lean_to_point(p, &point, limit);
    act_after_anime(p, play);
    return end;
}

void setup_dig_work(PlayerActor* p, PlayState* play, int32_t animation) {
    std::memcpy(p->action_work, p->request_data.bytes, sizeof(PlayerDigWork));
    act_pose(p, play, animation, -5.0f, false);
    m_player_change_action(p, play);
}

void setup_dig(PlayerActor* p, PlayState* play) {
    const auto item = static_cast<uint16_t>(act_get<int16_t>(p->request_data.bytes, 12));
    setup_dig_work(p, play, is_plant(item) ? 88 : 78);
    activity_count(1);
}

void main_dig(PlayerActor* p, PlayState* play) {
    const bool end = lean_turn_frame(p, play, 21.0f);
    const bool plant = p->anime_main_index == 88;
    // The plant animation 88 is followed 20 frames later than 78: at 54.5 and 55 in place of 34.5
    // and 35.
    act_tool_follow(p, play, end, plant ? 54.5f : 34.5f, plant ? 55.0f : 35.0f, &m_player_shovel_use);
}

void setup_fill(PlayerActor* p, PlayState* play) { setup_dig_work(p, play, 79); }
void main_fill(PlayerActor* p, PlayState* play) {
    const float limit = p->anime_main_index == 89 ? 49.0f : 42.0f;
    act_tool_follow(p, play, lean_turn_frame(p, play, limit), 44.5f, 45.0f, &m_player_shovel_use);
}

void setup_strike(PlayerActor* p, PlayState* play) { setup_dig_work(p, play, 80); }
// The strike turns toward the struck spot; the walking direction follows only before frame 13.
void main_strike(PlayerActor* p, PlayState* play) {
    const bool early = p->anime_main.frame.current < 13.0f;
    const Vec3f target = player_action_work<PlayerDigWork>(p).point;
    m_player_move_turn_to(&p->actor, &target);
    if (early) p->actor.world.angle.y = p->actor.shape_angle.y;
    act_tool_follow(p, play, act_plain_frame(p, play), 29.5f, 30.0f, &m_player_shovel_use);
}
void leave_strike(PlayerActor* p, PlayState*) { p->actor.speed = 0.0f; }

void setup_nothing(PlayerActor* p, PlayState* play) {
    act_pose(p, play, 85, -5.0f, false);
    m_player_change_action(p, play);
}
void main_nothing(PlayerActor* p, PlayState* play) {
    if (!act_tool_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

// ---- 62 -------------------------------------------------------------------------------------------
constexpr float kDigUpTalkDelay = 86.0f;

PlayerDigUpWork load_up(const PlayerActor* p) {
    PlayerDigUpWork w;
    std::memcpy(&w, p->action_work, sizeof w);
    return w;
}
void store_up(PlayerActor* p, const PlayerDigUpWork& w) { std::memcpy(p->action_work, &w, sizeof w); }

void start_dig_up_talk(Actor* actor, PlayState* play) {
    PlayerActor* p = m_player_of(play);
    (void)actor;
    demo_set_talk_camera(5);
    act_talk_words(6063, kTalkColourCatch);
    if (message_window* w = mMsg_get_window(); w != nullptr && p != nullptr) {
        uint8_t name[16];
        item_name_get(name, static_cast<uint16_t>(load_up(p).item));
        mMsg_set_insert_item(w, 0, name, 16);
    }
    // The message stays locked until main_dig_up releases it at the end of the animation. Clearing
    // the answer keeps an earlier choice from being taken for the reply to this question.
    act_lock_advance(true);
    act_clear_answer();
    bgm_start_kind0(40, 360);
}

void setup_dig_up(PlayerActor* p, PlayState* play) {
    PlayerDigUpWork w{};
    w.point = act_get<Vec3f>(p->request_data.bytes, 0);
    w.item = act_get<int16_t>(p->request_data.bytes, 12);
    uint16_t code = static_cast<uint16_t>(w.item);
    // The code goes in by address and may come back changed, so the pocket gets that code while
    // w.item keeps the item as dug up. A negative slot means it is not pocketed.
    const int32_t slot = player_lib_pocket_find_variant(&code);
    const uint16_t* unit = field_item_ptr_at_pos(&w.point);
    // The unit is read before dig_up is called: one that holds the marker is reported as the
    // marker, any other as the item itself.
    const uint16_t told = unit != nullptr && *unit == kBuriedMarker ? kBuriedMarker : static_cast<uint16_t>(w.item);
    player_tool_neighbours.dig_up(told, &p->actor.world.pos, 12, 40);
    if (slot >= 0) {
        m_player_pocket_put(slot, code);
        w.pocketed = 1;
    }
    store_up(p, w);
    act_pose(p, play, 86, -5.0f, false);
    activity_count(1);
    m_player_change_action(p, play);
}

// The body bends towards the spot until frame 21; the dug-up item grows from frame 21 to 27.
void dig_up_pose(PlayerActor* p, PlayerDigUpWork* w) {
    const float f = p->anime_main.frame.current;
    m_player_lean_to_point(p, &w->point, 21.0f);
    // The factor is 0.01 spread over six frames: frame 24 gives 3 * 0.0016666666, about 0.005, and
    // frame 27 meets the full 0.01 without a jump.
    if (f < 21.0f)
        w->scale = 0.0f;
    else if (f < 27.0f)
        w->scale = (f - 21.0f) * 0.0016666666f;
    else
        w->scale = 0.01f;
}

// Digging up turns toward the spot until the talk is due, then to the front.
void main_dig_up(PlayerActor* p, PlayState* play) {
    if (load_up(p).talk_timer < kDigUpTalkDelay) {
        const Vec3f target = load_up(p).point;
        m_player_move_turn_to(&p->actor, &target);
        p->actor.world.angle.y = p->actor.shape_angle.y;
    } else {
        m_player_move_face_front(&p->actor);
    }
    const float before = p->anime_main.frame.current;
    m_player_apply_place_override(p, play);
    const bool end = m_player_anime_step(p, nullptr);
    PlayerDigUpWork w = load_up(p);
    dig_up_pose(p, &w);
    act_after_anime(p, play);
    // The record goes back before the cue step and is read again after it, so that neither side
    // overwrites what the other wrote.
    store_up(p, w);
    m_player_cue_step(p, play, before);
    w = load_up(p);
    // With a frame factor of 1 the timer fills in 86 calls, with 0.5 in 172. The talk starts on
    // the call after that, because this branch returns.
    if (w.talk_timer < kDigUpTalkDelay) {
        w.talk_timer += act_frame_factor();
        store_up(p, w);
        return;
    }
    const bool running = act_player_talk(p, &start_dig_up_talk, offsetof(PlayerDigUpWork, talk)) != 0;
    // act_player_talk keeps its state inside the stored record, so the copy has to be read again;
    // storing the old copy at the end would set the talk back.
    w = load_up(p);
    message_window* window = mMsg_get_window();
    // State 1 waits for the end of the animation, 2 for an answer and 3 for the end of the talk. A
    // pocketed item raises no question and goes from 1 straight to 3.
    switch (w.state) {
    case 0: w.state = 1; break;
    case 1:
        if (!end) break;
        if (window != nullptr) {
            if (w.pocketed)
                mMsg_hold_at_continue(window);
            else
                mMsg_set_next_message(window, 6067);
            mMsg_unlock_advance(window);
        }
        w.state = w.pocketed ? 3 : 2;
        break;
    case 2: {
        choice_window* c = choice_get_window();
        const int32_t answer = c != nullptr ? choice_selected_answer(c) : -1;
        if (answer == 0 || answer == 1) {
            w.keep = answer == 0 ? 1 : 0;
            w.state = 3;
        }
        break;
    }
    default:
        // The request is repeated each frame until the action changes. Burying is asked for with
        // item 0, so setup_bury places nothing; leave_dig_up puts the item back.
        if (running) break;
        if (w.pocketed || w.keep)
            m_player_request_dig_up_show(play, &w.point, static_cast<uint16_t>(w.item), w.keep, 21);
        else
            m_player_request_bury(play, &w.point, 0, 0, 21);
        break;
    }
    store_up(p, w);
}

void leave_dig_up(PlayerActor* p, PlayState*) {
    const PlayerDigUpWork w = load_up(p);
    // This also covers an action broken off before the answer: keep is still 0 then, and the item
    // goes back to its spot.
    if (!w.pocketed && !w.keep)
        player_tool_neighbours.put_item_at(static_cast<uint16_t>(w.item), &p->other_hand_position, &w.point);
    player_tool_neighbours.bgm_stop_kind0(40, 360);
}

// ---- 63 -------------------------------------------------------------------------------------------
constexpr uint32_t kShowMenuAsked = sizeof(PlayerDigShowWork);

void setup_dig_show(PlayerActor* p, PlayState* play) {
    // The request holds the point, the item and the keep flag.
    PlayerDigShowWork w{};
    w.point = act_get<Vec3f>(p->request_data.bytes, 0);
    w.item = act_get<int16_t>(p->request_data.bytes, 12);
    w.keep = act_get<int32_t>(p->request_data.bytes, 16);
    // The size at which dig_up_pose leaves the item, so it shrinks from there without a jump.
    w.scale = 0.01f;
    std::memcpy(p->action_work, &w, sizeof w);
    act_put(p->action_work, kShowMenuAsked, 0);
    act_pose(p, play, 87, -3.0f, false);
    m_player_change_action(p, play);
}

bool fanfare_owed(uint16_t item) {
    const uint8_t* record = common_data.rt.player_record;
    return item == kSecondShovel && record != nullptr && (record[0x23DA] & 0x08) == 0;
}

void main_dig_show(PlayerActor* p, PlayState* play) {
    const bool end = act_tool_frame(p, play);
    PlayerDigShowWork w;
    std::memcpy(&w, p->action_work, sizeof w);
    // The shrink goes by calls and takes no account of the frame factor: after 20 calls about a
    // tenth is left, 0.001 of the first 0.01.
    w.scale *= 0.89125f;
    std::memcpy(p->action_work, &w, sizeof w);
    if (!end) return;
    if (w.keep) {
        if (act_get<int32_t>(p->action_work, kShowMenuAsked)) return;
        // The spot goes with the request: an item put down in the menu is buried there.
        player_neighbours.pocket_menu_request(
            play, static_cast<uint16_t>(w.item), p->actor.shape_angle.y,
            reinterpret_cast<const Vec3f*>(p->action_work + offsetof(PlayerDigShowWork, point)));
        act_put(p->action_work, kShowMenuAsked, 1);
        return;
    }
    m_player_lower_priority(p);
    if (fanfare_owed(static_cast<uint16_t>(w.item)))
        m_player_request_fanfare(play, 3, 34);
    else
        m_player_request_stand(play, -5.0f, 0.0f, 0, 1);
}

// ---- 64 -------------------------------------------------------------------------------------------
struct BuryWork {
    // The layout has to match the request data, which setup_bury copies whole: the point at byte
    // 0, the item at 12, the flag at 16.
    Vec3f point;
    uint16_t item;
    int32_t fanfare;
};

void setup_bury(PlayerActor* p, PlayState* play) {
    BuryWork w;
    std::memcpy(&w, p->request_data.bytes, sizeof w);
    std::memcpy(p->action_work, &w, sizeof w);
    act_pose(p, play, 89, -5.0f, false);
    // Item 0 plays the burying without placing anything. A copy of the point is snapped to the
    // unit's centre, so the one kept for turning and leaning stays as requested; if the snap
    // fails, no item is placed.
    if (w.item != 0 && player_neighbours.field_items_present()) {
        Vec3f unit = w.point;
        if (field_snap_to_unit_center(&unit)) player_neighbours.field_drop_item_at_unit(w.item, &unit);
    }
    m_player_change_action(p, play);
}

void main_bury(PlayerActor* p, PlayState* play) {
    const bool end = lean_turn_frame(p, play, 49.0f);
    BuryWork w;
    std::memcpy(&w, p->action_work, sizeof w);
    if (!w.fanfare) {
        act_tool_follow(p, play, end, 51.5f, 52.0f, &m_player_shovel_use);
        return;
    }
    if (!end) return;
    m_player_lower_priority(p);
    m_player_request_fanfare(play, 3, 34);
}

} // namespace

// Answers with the number of the action to request, 58 to 62. The results are cleared first, so an
// early answer leaves the rest at zero: target and item are filled before the height tests, the
// actor only after the structure test.
int32_t m_player_shovel_decision(PlayerActor* p, PlayState* play, bool second_shovel, Vec3f* target, uint16_t* item_out,
                                 Actor** actor_out) {
    *target = {};
    *item_out = 0;
    *actor_out = nullptr;
    const Vec3f at = p->actor.world.pos;
    int32_t cx, cz;
    if (!field_pos_to_unit(&cx, &cz, &at)) return 61;
    Vec3f centres[8];
    for (int32_t i = 0; i < 8; ++i) {
        centres[i] = {0.0f, at.y, 0.0f};
        field_unit_to_pos(&centres[i], cx + kNeighbours[i][0], cz + kNeighbours[i][1]);
    }
    const int16_t facing = p->actor.shape_angle.y;
    int32_t chosen = closest_neighbour(at, facing, centres, false);
    const int32_t ox = kNeighbours[chosen][0], oz = kNeighbours[chosen][1];
    // A diagonal unit gives way to the closest side unit when both sides next to it are raised or
    // when it is too far off. At dx 50 and dz 40 the sum is 4100, over the limit; 45 and 40 give
    // 3625 and the corner stays.
    if (ox != 0 && oz != 0) {
        const Vec3f& corner = centres[chosen];
        const float corner_flat = m_collision_bg_ground_height_flat(&corner, 0.0f);
        const bool walled = raised_above(centres[neighbour_index(ox, 0)], corner_flat) &&
                            raised_above(centres[neighbour_index(0, oz)], corner_flat);
        const float dx = corner.x - at.x, dz = corner.z - at.z;
        if (walled || dx * dx + dz * dz >= kSpotReach2) chosen = closest_neighbour(at, facing, centres, true);
    }
    Vec3f spot = centres[chosen];
    const uint16_t* unit_item = field_item_ptr_at_pos(&spot);
    const uint16_t item = unit_item != nullptr ? *unit_item : 0;
    const Spot kind = spot_of(item);
    spot.y = m_collision_bg_ground_height_at(&spot);
    *target = spot;
    *item_out = item;

    const float step = spot.y - m_collision_bg_ground_height_flat(&spot, 0.0f);
    const bool own_step = kind == Spot::kPlant || kind == Spot::kHole || kind == Spot::kSolid;
    // A plant, hole or solid item may differ in height from the player by its own step and no
    // more. With ground at 50 and flat at 40 the limit is 10: a player at 38 strikes, since the
    // rise is 12, and one at 65 finds nothing. Other units allow 63.245552 either way.
    const float limit = own_step ? step : kSpotReach;
    const float rise = spot.y - at.y;
    if (rise > limit) return 60;
    if (rise < -limit) return 61;
    // A solid item skips this test, as it may block the lines itself. Behind a wall, a spot level
    // with the player or higher is struck; a lower one counts as nothing found.
    if (kind != Spot::kSolid && walls_between(at, spot)) return rise >= 0.0f ? 60 : 61;

    uint16_t buried = 0;
    const int32_t state = player_tool_neighbours.dig_state(&buried, &spot, second_shovel ? 1 : 0);
    if (player_lib_find_structure_near(play, &spot, kNear2) != nullptr) return 61;
    *actor_out = actor_at(play, spot);
    if (kind == Spot::kSolid || kind == Spot::kSpecial) return 60;
    const int32_t action = by_dig_state(state, *actor_out != nullptr, item);
    // For digging up, the item handed out is the buried one in place of the code lying in the
    // unit.
    if (action == 62) *item_out = buried;
    return action;
}

void m_player_main_dig_install(void) {
    act_install({{58, &setup_dig, &main_dig, nullptr},
                 {59, &setup_fill, &main_fill, nullptr},
                 {60, &setup_strike, &main_strike, &leave_strike},
                 {61, &setup_nothing, &main_nothing, nullptr},
                 {62, &setup_dig_up, &main_dig_up, &leave_dig_up},
                 {63, &setup_dig_show, &main_dig_show, nullptr},
                 {64, &setup_bury, &main_bury, nullptr}});
}
