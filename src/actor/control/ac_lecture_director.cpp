/*
 * Runs the lecturing visit as a two-step machine. The constructor publishes the record and enters
 * step 0, which restricts the player's actions and turns the quit count into a character name.
 * Step 0 then asks for that character every frame until he exists, and step 1 follows him until he
 * can no longer be found. Leaving step 1 drops the light, lifts the restriction, clears the
 * player's event flag and the due visit, and requests the director's own deletion.
 */
#include "actor/control/ac_lecture_director.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

DirectorRecord g_record;

LectureDirector* director(Actor* actor) { return reinterpret_cast<LectureDirector*>(actor); }
uint8_t* quit_count() {
    uint8_t* record = common_data.rt.player_record;
    return record != nullptr ? record + kPrUnsavedQuitCount : nullptr;
}

// The null check lets the daylight switch-off, the end of the visit and the destructor all call
// this in any order.
void remove_light(LectureDirector* d, PlayState* play) {
    if (d->light_node == nullptr) return;
    light_list_remove(&play->lights.list, d->light_node);
    d->light_node = nullptr;
}

void end(LectureDirector* d, PlayState* play) {
    play->touch_restricted = 0;
    m_actor_delete_request(&d->actor);
}

void enter_0(LectureDirector* d, PlayState* play) {
    play->touch_restricted = 1;
    uint8_t* count = quit_count();
    const int32_t folded = lecture_fold_count(count != nullptr ? *count : 0);
    // The folded value is stored so that the cycle goes on from it: 12 becomes 6, and one more
    // quit then gives 7.
    if (count != nullptr && folded != *count) *count = static_cast<uint8_t>(folded);
    // A count of 0 names nobody: the director ends at once instead of waiting for ever with the
    // player's actions restricted, and the visit no longer counts as due.
    if (folded < 1 || folded > 8) {
        d->name_id = 0;
        end(d, play);
        common_data.rt.player.unsaved_quit_visit_due = 0;
        return;
    }
    d->name_id = lecture_names[folded - 1];
}
void move_0(LectureDirector* d, PlayState* play) {
    npc_service_table* npc = service_table_pointers().npc;
    if (d->name_id == 0 || npc == nullptr || npc->make_npc == nullptr) return;
    // Any answer but 1 leaves step 0 in place, so the request is repeated the next frame.
    if (npc->make_npc(play, d->name_id, 0xFF, -1, -1, 3, 2, 0, 0) != 1) return;
    Actor* visitor = m_actor_find_name(&play->actors, d->name_id, kPartVillagers);
    if (visitor == nullptr) return;
    d->visitor = visitor;
    lecture_director_set_step(d, play, 1);
}

void enter_1(LectureDirector*, PlayState*) { player_lib_set_event_flag(1); }
void move_1(LectureDirector* d, PlayState* play) {
    // The visitor is looked up by name again each frame and only compared with the kept pointer,
    // so a deleted actor is noticed before the light code reads its position.
    if (d->visitor != nullptr && m_actor_find_name(&play->actors, d->name_id, kPartVillagers) == d->visitor) {
        lecture_light_update(d, play);
        return;
    }
    d->visitor = nullptr;
    remove_light(d, play);
    end(d, play);
    player_lib_set_event_flag(0);
    common_data.rt.player.unsaved_quit_visit_due = 0;
}

struct Step {
    LectureStepProc entry, move;
};
constexpr Step kSteps[2] = {{&enter_0, &move_0}, {&enter_1, &move_1}};

} // namespace

const uint16_t lecture_names[8] = {0xD07C, 0xD07D, 0xD03E, 0xD065, 0xD07E, 0xD068, 0xD069, 0xD080};

const ActorProfile lecture_director_profile = {
    kLectureDirectorProfile,
    kPartControllers,
    0x20000010,
    0,
    3,
    sizeof(LectureDirector),
    &lecture_director_ct,
    &lecture_director_dt,
    &lecture_director_move,
    nullptr,
    nullptr,
};

// For example 8 stays 8, 9 gives 6, 11 gives 8 and 12 gives 6 again.
int32_t lecture_fold_count(int32_t count) { return count >= 9 ? 6 + (count - 9) % 3 : count; }

void lecture_director_set_step(LectureDirector* d, PlayState* play, int32_t n) {
    if (n < 0 || n > 1) return;
    d->step = n;
    // The move is stored before the entry runs, so an entry that changed the step itself would not
    // be overwritten.
    d->step_proc = kSteps[n].move;
    kSteps[n].entry(d, play);
}

void lecture_light_update(LectureDirector* d, PlayState* play) {
    if (d->lit != 1 || d->visitor == nullptr) return;
    const int32_t t = game_clock().day_seconds;
    // Both ends count as day. Only the node goes: `lit` stays 1, so the light comes back after
    // 19:00.
    if (t >= 18000 && t <= 68400) {
        remove_light(d, play);
        return;
    }
    const Actor* v = d->visitor;
    const int16_t ax = v->shape_angle.x, ay = v->shape_angle.y;
    // The light sits 30 ahead of and 20 above the visitor's position, tilted by his pitch and then
    // turned by his yaw. With both angles 0 this gives r = 30, so the offset is 0, +20, +30.
    const float r = 30.0f * angle_cos_f32(ax) - 20.0f * angle_sin_f32(ax);
    const Vec3f& at = v->world.pos;
    light_init_point(&d->light, static_cast<int16_t>(at.x + r * angle_sin_f32(ay)),
                     static_cast<int16_t>(at.y + 30.0f * angle_sin_f32(ax) + 20.0f * angle_cos_f32(ax)),
                     static_cast<int16_t>(at.z + r * angle_cos_f32(ay)), 255, 200, 0, 92);
    if (d->light_node == nullptr) d->light_node = light_list_add(play, &play->lights.list, &d->light);
}

void lecture_director_ct(Actor* actor, PlayState* play) {
    LectureDirector* d = director(actor);
    g_record = {actor, 5};
    service_table_pointers().director_35 = &g_record;
    lecture_director_set_step(d, play, 0);
}

void lecture_director_dt(Actor* actor, PlayState* play) {
    remove_light(director(actor), play);
    // Cleared only while it still points at this record, so a record published by someone else
    // stays.
    if (service_table_pointers().director_35 == &g_record) service_table_pointers().director_35 = nullptr;
}

void lecture_director_move(Actor* actor, PlayState* play) {
    LectureDirector* d = director(actor);
    if (d->step_proc != nullptr) d->step_proc(d, play);
}
