/*
 * Drives an indoor keeper who follows the player by choosing a state from their distance and from
 * whether they share a cell. keeper_move refreshes both cells and the angle to the player, then
 * runs the state's step, which offers talks, steers and may switch state through
 * lost_keeper_set_state. Near the player he stands, in the same cell he heads straight for the
 * player, and otherwise he goes from cell centre to cell centre along lost_keeper_next_cell. A
 * talk is made ready only in the greeting and standing step, and chosen_slot carries the requested
 * item from the offer to the answer.
 */
#include "actor/special/ac_lost_keeper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_melody.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_police.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

// Centre coordinates of the 4 columns and 5 rows. Cell 6 is row 1, column 2, so its centre is x
// 260, z 140.
constexpr float kCellX[4] = {60.0f, 140.0f, 260.0f, 340.0f};
constexpr float kCellZ[5] = {100.0f, 140.0f, 180.0f, 220.0f, 300.0f};
// Indexed by state like kSteps, so both must follow the order of the state constants.
constexpr int32_t kAnimations[kLostKeeperStates] = {5, 5, 1, 1, 0, 0, 1, 5, 5};

lost_keeper_actor* keeper_of(Actor* actor) { return lost_keeper_of(actor); }
npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }

uint16_t* lost_list(void) { return common_data.save.lost_and_found; }

int32_t lost_count(void) { return police_count(); }

void start_stop(Actor* a) {
    a->speed = 0.0f;
    npc_of(a)->target_speed = 0.0f;
    npc_of(a)->deceleration = 0.0f;
}
void start_walk(Actor* a) {
    npc_of(a)->target_speed = 1.0f;
    npc_of(a)->acceleration = 0.1f;
    npc_of(a)->deceleration = 0.2f;
}
void start_run(Actor* a) {
    npc_of(a)->target_speed = 4.0f;
    npc_of(a)->acceleration = 0.4f;
    npc_of(a)->deceleration = 0.8f;
}

// The floor of 1 keeps a turn moving even when the frame factor is so small that the product would
// truncate to 0.
int16_t turn_step(void) { return static_cast<int16_t>(std::max(1.0f, 2048.0f * math_frame_factor())); }
// Turns the facing toward an angle; true on arrival.
bool turn_to(Actor* a, int16_t angle) {
    const bool done = math_chase_angle(&a->shape_angle.y, angle, turn_step()) != 0;
    // The movement angle is kept equal to the body's, so he walks the way he faces.
    a->world.angle.y = a->shape_angle.y;
    return done;
}

void set(Actor* a, PlayState* play, int32_t n) { lost_keeper_set_state(keeper_of(a), play, n); }

PlayerActor* player_of(PlayState* play) { return m_player_of(play); }

float player_distance_sq(Actor* a, PlayState* play) {
    const PlayerActor* p = player_of(play);
    // desired, the one caller, has already ruled out a missing player, so this 0 is not taken for
    // a player standing close by.
    if (p == nullptr) return 0.0f;
    const float dx = p->actor.world.pos.x - a->world.pos.x, dz = p->actor.world.pos.z - a->world.pos.z;
    return dx * dx + dz * dz;
}

// The state wanted now (-1: keep the current one).
int32_t desired(Actor* a, PlayState* play) {
    lost_keeper_actor* k = keeper_of(a);
    // This bit overrides the distance and holds him in the standing state, where a talk can be
    // made ready.
    if (k->npc.target_kind & 2) return kLostKeeperStand;
    if (player_of(play) == nullptr) return -1;
    const bool same = k->own_cell == k->player_cell;
    const int32_t want = lost_keeper_desired_state(player_distance_sq(a, play), same);
    if (want == kLostKeeperWalkSame || want == kLostKeeperRunSame) {
        // Parks the route on his own cell, so no old target outlives a chase inside one cell.
        k->next_cell = k->own_cell;
    } else if ((want == kLostKeeperWalkCells || want == kLostKeeperRunCells) && k->state != kLostKeeperWalkCells &&
               k->state != kLostKeeperRunCells) {
        // Reached only when cell travel begins. A change between walking and running keeps the
        // cell he is heading for, so the route does not restart halfway.
        k->next_cell = lost_keeper_next_cell(k->own_cell, k->player_cell, random_float01() < 0.5f ? 0 : 1);
    }
    return want;
}

// Switches to the desired state; false when it is the current one.
bool switch_state(Actor* a, PlayState* play) {
    const int32_t want = desired(a, play);
    if (want < 0 || want == keeper_of(a)->state) return false;
    set(a, play, want);
    return true;
}

void face_player(Actor* a, PlayState* play) {
    const int16_t angle = keeper_of(a)->player_angle;
    // The 16-bit cast wraps the difference, so 0x7000 against -0x7000 counts as 0x2000 apart and
    // not 0xE000. Beyond a quarter turn he stops and turns on the spot instead of walking round in
    // an arc.
    if (std::abs(static_cast<int16_t>(a->shape_angle.y - angle)) > 0x4000) {
        set(a, play, kLostKeeperTurn);
        return;
    }
    turn_to(a, angle);
}

void offer_talks(Actor* a, PlayState* play) {
    lost_keeper_actor* k = keeper_of(a);
    // While he waits to greet, no other talk is offered, so the arrival line comes first.
    if (k->state == kLostKeeperGreet) {
        demo_queue_request(8, a, &lost_keeper_greeting);
        return;
    }
    PlayerActor* p = player_of(play);
    if (p != nullptr && p->action_button_pressed == 1) {
        // Unit values from 0xF128 on stand for list slots, so 0xF12A is slot 2. A lower value
        // gives a negative n and an emptied slot holds 0; both fall through to the normal talk.
        const int32_t n = p->front_item - kLostItemUnitFirst;
        if (n >= 0 && n < kLostItems && lost_list()[n] != 0) {
            k->chosen_slot = static_cast<int16_t>(n);
            demo_queue_request(8, a, &lost_keeper_item_talk);
            return;
        }
    }
    // Asks the player into action 74 while the talk still waits for the keeper. The action check
    // ends the requests once the player is in it.
    if (demo_is_running(8, a) && !demo_is_talker_ready() && k->state != kLostKeeperStand && p != nullptr &&
        p->action != 74)
        player_lib_request_74(play, 0, a);
    demo_queue_request(7, a, &lost_keeper_normal_talk);
}

void talker_ready(Actor* a) {
    score_play_npc_melody(a);
    demo_set_talker_ready();
}

void step_face_and_talk(Actor* a, PlayState* play) {
    lost_keeper_actor* k = keeper_of(a);
    offer_talks(a, play);
    // Demo 8 carries the greeting or the item talk, demo 7 the normal one. Neither is marked ready
    // until the turn is finished, so he faces the player first.
    if (demo_is_running(8, a) && !demo_is_talker_ready()) {
        if (turn_to(a, k->player_angle)) {
            // His melody plays at the first talk he starts and not again.
            score_play_npc_melody(a);
            k->npc.voice[0] = 0;
            demo_set_talker_ready();
            set(a, play, k->state == kLostKeeperGreet ? kLostKeeperWait : kLostKeeperItemAnswer);
        }
    } else if (demo_is_running(7, a) && !demo_is_talker_ready()) {
        if (turn_to(a, k->player_angle)) {
            talker_ready(a);
            set(a, play, kLostKeeperWait);
        }
    } else if (k->state == kLostKeeperStand && !switch_state(a, play)) {
        // Reached only in the standing state when no switch took place; a keeper still waiting to
        // greet neither follows nor turns.
        face_player(a, play);
    }
    a->world.angle.y = a->shape_angle.y;
}

void step_follow(Actor* a, PlayState* play) {
    offer_talks(a, play);
    // Inside one cell the straight line to the player will do, so facing the player is the whole
    // of the steering.
    if (!switch_state(a, play)) face_player(a, play);
}

void step_cells(Actor* a, PlayState* play) {
    lost_keeper_actor* k = keeper_of(a);
    offer_talks(a, play);
    if (switch_state(a, play)) return;
    const float cx = kCellX[k->next_cell % 4], cz = kCellZ[std::min(k->next_cell / 4, 4)];
    const float dx = cx - a->world.pos.x, dz = cz - a->world.pos.z;
    const Vec3f centre{cx, a->world.pos.y, cz};
    turn_to(a, vec3_angle_y_to(&a->world.pos, &centre));
    // About 14 units from the centre counts as arrival (14 x 14 = 196). The next cell is worked
    // out from the one just reached and the player's newest cell; if the two are already the same,
    // it stays.
    if (dx * dx + dz * dz < 200.0f)
        k->next_cell = lost_keeper_next_cell(k->next_cell, k->player_cell, random_float01() < 0.5f ? 0 : 1);
}

// Distance is not looked at while he turns. Going back to the standing state lets a later frame
// decide whether to follow, and a talk that began meanwhile is made ready there.
void step_turn(Actor* a, PlayState* play) {
    lost_keeper_actor* k = keeper_of(a);
    offer_talks(a, play);
    turn_to(a, k->player_angle);
    if (std::abs(static_cast<int32_t>(a->shape_angle.y) - static_cast<int32_t>(k->player_angle)) <= 0x4000)
        set(a, play, kLostKeeperStand);
}

void step_item_answer(Actor* a, PlayState* play) {
    lost_keeper_actor* k = keeper_of(a);
    if (!mMsg_is_waiting_at_continue(window())) return;
    if (window()->choice.chosen_answer == 0 && k->chosen_slot >= 0 && k->chosen_slot < kLostItems) {
        // Works on a copy. Values 0x2C00 to 0x2CFF go through the variant lookup, which receives
        // the copy's address, so the pocket has to be filled from the copy after that call. Other
        // items need a free pocket.
        uint16_t item = lost_list()[k->chosen_slot];
        const int32_t slot = (item >> 12) == 2 && (item & 0xF00) == 0xC00 ? player_lib_pocket_find_variant(&item)
                                                                          : player_lib_pocket_find_free();
        if (slot < 0) {
            // Without a pocket the item stays in the list and can be asked for again.
            mMsg_set_next_message(window(), 1921);
        } else {
            // Marked changed: the room's display rebuilds without the item handed over.
            const Vec3f fixed{20.0f, 0.0f, 20.0f};
            field_set_item_at_pos(0xFFFF, &fixed, 1);
            player_pocket_set(common_data.rt.player_record, slot, item, 0);
            lost_list()[k->chosen_slot] = 0;
            if (PlayerActor* p = player_of(play)) sound_source_se_start(64, &p->actor.world.pos);
        }
    }
    // Cleared on a refusal as well, so a later answer cannot hand over the slot of an earlier
    // question.
    k->chosen_slot = -1;
    set(a, play, kLostKeeperWait);
}

void step_wait(Actor* a, PlayState* play) {
    if (!demo_is_running(8, a) && !demo_is_running(7, a)) set(a, play, kLostKeeperStand);
}

constexpr SpecialProc kSteps[kLostKeeperStates] = {&step_face_and_talk, &step_face_and_talk, &step_follow,
                                                   &step_cells,         &step_follow,        &step_cells,
                                                   &step_turn,          &step_item_answer,   &step_wait};

uint8_t cell_of(const Vec3f& pos) {
    int32_t ux = 0, uz = 0;
    field_pos_to_unit(&ux, &uz, &pos);
    return lost_keeper_cell_of_unit(ux, uz);
}

void keeper_move(Actor* actor, PlayState* play) {
    lost_keeper_actor* k = keeper_of(actor);
    npc_service_table* t = npc_table();
    if (t != nullptr) t->behaviour_begin(actor, play);
    m_collision_bg_check_actor(nullptr, actor, 8.0f, 0.0f, 1, 0, 0);
    // Cells and angle are taken after the collision check and before the step that relies on them.
    // Without a player the last player cell and angle remain.
    k->own_cell = cell_of(actor->world.pos);
    PlayerActor* p = player_of(play);
    if (p != nullptr) {
        k->player_cell = cell_of(p->actor.world.pos);
        k->player_angle = vec3_angle_y_to(&actor->world.pos, &p->actor.world.pos);
    }
    if (k->step != nullptr) k->step(actor, play);
    if (p != nullptr && p->front_item == kLostRoomExit) {
        sound_set_scene_mode(14);
        bgm_start_kind1(405);
        // Slot n belongs to unit value 0xF128 + n while the player is in the room, so the list is
        // compacted only on the way out.
        police_compact(lost_list());
        scene_request_change(play, &scene_return_record, 1);
    }
    if (t != nullptr) t->behaviour_end(actor, play);
}

const npc_ct_record kKeeperRecord = {&keeper_move, &special_main_draw, 0, nullptr, nullptr, nullptr};

void keeper_ct(Actor* actor, PlayState* play) {
    special_self_ct(actor, play, &kKeeperRecord);
    lost_keeper_actor* k = keeper_of(actor);
    k->npc.hidden = 0;
    k->chosen_slot = -1;
    k->npc.anime[0].morph = 0.0f;
    actor->collision.weight = 50;
    // An argument of -1 skips the arrival greeting and starts him standing.
    if (scene_return_record.argument != -1) {
        lost_keeper_set_state(k, play, kLostKeeperGreet);
    } else {
        k->npc.voice[0] = 0;
        lost_keeper_set_state(k, play, kLostKeeperStand);
    }
}

} // namespace

uint8_t lost_keeper_cell_of_unit(int32_t ux, int32_t uz) {
    // Rows outside 2 to 6 are pulled to the nearest one, so a position at the edge still gets a
    // cell. Unit (5, 4) gives row 2, column 2 and so cell 10.
    const int32_t row = std::clamp(uz, 2, 6) - 2;
    const int32_t column = ux > 7 ? 3 : ux > 4 ? 2 : ux > 1 ? 1 : 0;
    return static_cast<uint8_t>(row * 4 + column);
}

namespace {

// Gives one step towards a target in another row, changing rows in the outer columns 0 and 3
// alone. From an inner column he first moves towards the target's column or, if already in it, out
// to the adjacent outer one. From cell 5 to cell 13 the route is 4, 8, 9, 13, where the last two
// steps come from lost_keeper_next_cell itself.
uint8_t corridor(int32_t orow, int32_t ocol, int32_t trow, int32_t tcol) {
    int32_t row = orow, col = ocol;
    if (ocol == 0 || ocol == 3) {
        row += trow > orow ? 1 : -1;
    } else if (ocol != tcol) {
        col += tcol > ocol ? 1 : -1;
    } else {
        col = ocol == 1 ? 0 : 3;
    }
    return static_cast<uint8_t>(row * 4 + col);
}

} // namespace

uint8_t lost_keeper_next_cell(uint8_t o, uint8_t t, int32_t coin) {
    const int32_t orow = o / 4, ocol = o % 4, trow = t / 4, tcol = t % 4;
    if (orow == 1 || orow == 3) {
        if (orow != trow) return corridor(orow, ocol, trow, tcol);
        if (ocol == tcol) return t;
        return static_cast<uint8_t>((orow + (coin & 1)) * 4 + ocol);
    }
    // From rows 0, 2 and 4 a neighbouring row needs no detour: he lines up with the target's
    // column and then steps straight into its cell, as from 8 over 9 to 13.
    if (std::abs(orow - trow) > 1) return corridor(orow, ocol, trow, tcol);
    if (ocol == tcol) return t;
    return static_cast<uint8_t>(orow * 4 + ocol + (tcol > ocol ? 1 : -1));
}

int32_t lost_keeper_desired_state(float d, bool same_cell) {
    // The limits are squared: 2450 is about 49.5 units, 5000 about 70.7. A player 60 away gives
    // 3600 and is followed at a walk, one 80 away gives 6400 and at a run. Closeness is tested
    // before the cell, so a near player across a cell border still leaves him standing.
    if (d < 2450.0f) return kLostKeeperStand;
    if (same_cell) return d < 5000.0f ? kLostKeeperWalkSame : kLostKeeperRunSame;
    return d < 5000.0f ? kLostKeeperWalkCells : kLostKeeperRunCells;
}

void lost_keeper_set_state(lost_keeper_actor* k, PlayState* play, int32_t n) {
    if (n < 0 || n >= kLostKeeperStates) return;
    Actor* a = npc_base(&k->npc);
    k->state = n;
    k->step = kSteps[n];
    switch (n) {
    case kLostKeeperWalkSame:
    case kLostKeeperWalkCells: start_walk(a); break;
    case kLostKeeperRunSame:
    case kLostKeeperRunCells: start_run(a); break;
    // Greeting, standing, turning, answering and waiting end up here, so the speed of an earlier
    // chase does not carry over into them.
    default: start_stop(a); break;
    }
    (void)play;
    if (npc_service_table* t = npc_table()) t->set_animation(a, kAnimations[n], 0);
}

void lost_keeper_greeting(Actor* actor, PlayState*) {
    if (lost_count() == 0) {
        demo_set_talk_message(1924);
        return;
    }
    // Remembered so that lost_keeper_normal_talk can choose 1927 over 1926 when the list is empty
    // after he has spoken of lost items.
    keeper_of(actor)->mentioned = 1;
    demo_set_talk_message(1925);
}

void lost_keeper_item_talk(Actor* actor, PlayState*) {
    // Reads the slot that offer_talks stored when it queued this talk; a slot out of range is
    // shown as item 0.
    const int32_t n = keeper_of(actor)->chosen_slot;
    const uint16_t item = n >= 0 && n < kLostItems ? lost_list()[n] : 0;
    uint8_t name[16];
    item_name_get(name, item);
    mMsg_set_insert_item_with_article(window(), 0, name, 16, item_name_article(item));
    demo_set_talk_message(1918);
}

void lost_keeper_normal_talk(Actor* actor, PlayState*) {
    const first_meeting_service_table* meet = service_table_pointers().first_meeting;
    // An unseen first meeting goes before the lines about the list, whatever the list holds.
    if (meet != nullptr && meet->seen(kLostKeeperId) == 0) {
        demo_set_talk_message(meet->message(kLostKeeperId, 1));
        return;
    }
    if (lost_count() > 0)
        demo_set_talk_message(1917);
    else
        demo_set_talk_message(keeper_of(actor)->mentioned ? 1927 : 1926);
}

const ActorProfile lost_keeper_profile = {kLostKeeperProfile,
                                          kPartVillagers,
                                          0,
                                          static_cast<int16_t>(kLostKeeperId),
                                          3,
                                          sizeof(lost_keeper_actor),
                                          &keeper_ct,
                                          &special_profile_dt,
                                          &special_profile_move,
                                          &special_draw_nothing,
                                          &special_profile_save};
