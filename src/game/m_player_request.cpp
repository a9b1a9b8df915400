// The player's request procedures: the allowed test with the event and visit refusals, one
// procedure per action writing its values into the request area, the deferred procedures and
// the place override handed over through the service table.
#include "game/m_player.h"

#include <array>
#include <cstring>

#include "actor/npc/npc_actor.h"
#include "game/common_block.h"
#include "game/m_player_check.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

namespace {

// Writes values one after another at their natural alignment from the start of an area.
struct DataWriter {
    // Start of the request bytes. The writer knows no size, so the caller must keep its values
    // within the area.
    uint8_t* base;
    // Offset of the next free byte, before the alignment of the next value is applied.
    uint32_t at = 0;
    template <class T>
    DataWriter& put(const T& v) {
        // Rounds the offset up to the alignment of the value, as a struct would. After a 16-bit
        // angle at 0 the offset is 2, and a following float goes to 4. Readers depend on these
        // offsets, so changing the order or type of a value moves everything behind it.
        at = (at + alignof(T) - 1) & ~static_cast<uint32_t>(alignof(T) - 1);
        std::memcpy(base + at, &v, sizeof v);
        at += sizeof v;
        return *this;
    }
    // A null position still takes twelve bytes, as zeros, so the values after it keep their
    // offsets.
    DataWriter& pos(const Vec3f* p) { return put(p != nullptr ? *p : Vec3f{0.0f, 0.0f, 0.0f}); }
    // For a const Vec3f pointer this overload is chosen over the template, so the floats are
    // stored and not the address. A pointer to a non-const Vec3f would pick the template instead.
    DataWriter& put(const Vec3f* p) { return pos(p); }
};

// Writing starts at byte 0 and overwrites the values of a request already pending, so call it only
// after the allowed test has passed.
DataWriter data_of(PlayerActor* p) { return DataWriter{p->request_data.bytes}; }

// The allowed test, then the values in order (a position pointer gives its three floats) and the
// request.
template <class... T>
int32_t request_values(PlayState* play, int32_t action, int32_t priority, const T&... values) {
    PlayerActor* p = m_player_of(play);
    // The test comes before any write: a refused request leaves the values of the one already
    // pending intact.
    if (p == nullptr || !m_player_request_allowed(play, action, priority)) return 0;
    DataWriter w = data_of(p);
    (w.put(values), ...);
    // The request is made last, when its values are complete.
    m_player_request_action(play, action, priority);
    return 1;
}

int32_t current_action(PlayerActor* p) { return p->action; }

// The request of an action without values.
int32_t plain(PlayState* play, int32_t action, int32_t priority) {
    if (m_player_of(play) == nullptr || !m_player_request_allowed(play, action, priority)) return 0;
    m_player_request_action(play, action, priority);
    return 1;
}

// Codes 0 to 3 become 180, 270, 0 and 90 degrees, with 65536 steps to a full turn. Any other code
// gives 0, the same as code 2.
int16_t code_angle_first(int32_t code) {
    static constexpr uint16_t kAngles[4] = {0x8000, 0xC000, 0x0000, 0x4000};
    return static_cast<int16_t>(code >= 0 && code <= 3 ? kAngles[code] : 0);
}
// This numbering starts at 1: codes 1 to 4 become 90, 270, 180 and 0 degrees, and code 0 or
// anything above 4 gives 0. It is not interchangeable with code_angle_first: code 1 means 90
// degrees here and 270 there.
int16_t code_angle_second(int32_t code) {
    static constexpr uint16_t kAngles[4] = {0x4000, 0xC000, 0x8000, 0x0000};
    return static_cast<int16_t>(code >= 1 && code <= 4 ? kAngles[code - 1] : 0);
}

// Takes x and z from the target but keeps the player's own height, so a target given at another
// height does not lift or sink the player.
Vec3f at_own_height(PlayerActor* p, const Vec3f* pos) {
    Vec3f v = pos != nullptr ? *pos : Vec3f{0.0f, 0.0f, 0.0f};
    v.y = p->actor.world.pos.y;
    return v;
}

// Requests whose values are a position and an angle.
int32_t pos_angle(PlayState* play, int32_t action, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return request_values(play, action, priority, pos, angle);
}

// The return record of the interposed actions: the action asked for before them.
int32_t with_return(PlayState* play, int32_t action, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, action, priority)) return 0;
    // requested_action must be read before the new request is made, or the record would name the
    // interposed action as its own return.
    p->request_data.ret.action = p->requested_action;
    m_player_request_action(play, action, priority);
    return 1;
}

// A villager within the radius of the point that is not hidden by its own flag (the draw's hide
// byte is no guide: the camera resets it every frame).
bool npc_near(PlayState* play, float x, float z, float radius_sq) {
    // Walks the villager list and compares squared distances on the ground plane alone, so height
    // does not count. A villager exactly on the radius is not near.
    for (Actor* a = play->actors.lists[kPartVillagers].head; a != nullptr; a = a->next) {
        if (npc_of(a)->hidden != 0) continue;
        const float dx = a->world.pos.x - x, dz = a->world.pos.z - z;
        if (dx * dx + dz * dz < radius_sq) return true;
    }
    return false;
}

// A weaker test than m_player_request_allowed: it checks the visit refusal but neither the event
// refusal nor the priority. A result of 1 also assures the caller that a player exists.
int32_t forced(PlayState* play, int32_t action) {
    if (m_player_of(play) == nullptr || m_player_request_visit_refusal(action)) return 0;
    return 1;
}

} // namespace

// Takes the radius squared, so 900 asks for 30 units.
int32_t m_player_npc_within(PlayState* play, const Vec3f* point, float radius_sq) {
    return npc_near(play, point->x, point->z, radius_sq) ? 1 : 0;
}

// ---- The allowed test ------------------------------------------------------------------------
int32_t m_player_request_event_refusal(int32_t action) {
    const PlayerActionAttributes* a = m_player_action_attributes(action);
    // Refuses only while an event flag is set and the action is marked for refusal; an action
    // without attributes is never refused here.
    return common_data.rt.player.player_event_flag != 0 && a != nullptr && a->event_refusal ? 1 : 0;
}

int32_t m_player_request_visit_table(int32_t action) {
    const PlayerActionAttributes* a = m_player_action_attributes(action);
    return a != nullptr ? a->visit_refusal : 0;
}

// More than a question: when it refuses, it also sets the quit reaction to 3. Testing whether an
// action is allowed can therefore change shared state even if no request follows.
int32_t m_player_request_visit_refusal(int32_t action) {
    const uint8_t* record = common_data.rt.player_record;
    if (common_data.rt.player.unsaved_quit_visit_due == 0 || record == nullptr || record[0x16] != 2 ||
        !m_player_request_visit_table(action))
        return 0;
    if (common_data.rt.player.unsaved_quit_reaction != 3) common_data.rt.player.unsaved_quit_reaction = 3;
    return 1;
}

int32_t m_player_request_priority_diff(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    // Without a player the difference is 0, which m_player_request_allowed treats as a refusal.
    return p != nullptr ? priority - p->request_priority : 0;
}

int32_t m_player_request_allowed(PlayState* play, int32_t action, int32_t priority) {
    // The event refusal is tested first, so an action it turns down does not go on to set the quit
    // reaction.
    if (m_player_request_event_refusal(action)) return 0;
    if (m_player_request_visit_refusal(action)) return 0;
    // The priority must be strictly higher than the one held: 31 against 30 passes, 31 against 31
    // does not, so of two equal requests the first stays.
    return m_player_request_priority_diff(play, priority) > 0 ? 1 : 0;
}

int32_t m_player_request_with_value(PlayState* play, int32_t action, int32_t value, int32_t priority) {
    return request_values(play, action, priority, value);
}

// ---- Request procedures ----------------------------------------------------------------------
int32_t m_player_request_start(PlayState* play, int32_t priority) { return plain(play, 0, priority); }
int32_t m_player_request_intro(PlayState* play, int32_t priority) { return plain(play, 1, priority); }
int32_t m_player_request_intro_alt(PlayState* play, int32_t priority) { return plain(play, 106, priority); }
int32_t m_player_request_hold(PlayState* play, int32_t priority) { return plain(play, 2, priority); }
int32_t m_player_request_wait_msg(PlayState* play, int32_t priority) { return plain(play, 3, priority); }

// next lies at byte 0 and frames at 4.
int32_t m_player_request_wait_timed(PlayState* play, int32_t next, float frames, int32_t priority) {
    return request_values(play, 4, priority, next, frames);
}

int32_t m_player_request_stand(PlayState* play, float blend, float value, int32_t flags, int32_t priority) {
    return request_values(play, 7, priority, blend, value, flags);
}

int32_t m_player_request_walk(PlayState* play, const Vec3f* pos, float blend, int32_t flags, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 8, priority)) return 0;
    DataWriter w = data_of(p);
    // The position is written only with flag 2. Otherwise its twelve bytes are skipped and keep
    // what they held, so a reader must test the flag first; blend stays at 12 and flags at 16 in
    // both cases.
    if (flags & 2)
        w.pos(pos);
    else
        w.at = sizeof(Vec3f);
    w.put(blend).put(flags);
    m_player_request_action(play, 8, priority);
    return 1;
}

// Running and dashing carry no position, so blend starts at byte 0 here and not at 12 as in the
// walk request.
static int32_t blend_flags(PlayState* play, int32_t action, float blend, int32_t flags, int32_t priority) {
    return request_values(play, action, priority, blend, flags);
}
int32_t m_player_request_run(PlayState* play, float blend, int32_t flags, int32_t priority) {
    return blend_flags(play, 9, blend, flags, priority);
}
int32_t m_player_request_dash(PlayState* play, float blend, int32_t flags, int32_t priority) {
    return blend_flags(play, 10, blend, flags, priority);
}
int32_t m_player_request_trip(PlayState* play, int32_t priority) { return plain(play, 11, priority); }
int32_t m_player_request_get_up(PlayState* play, int32_t priority) { return plain(play, 12, priority); }
int32_t m_player_request_auto_walk(PlayState* play, int32_t value, int32_t priority) {
    return m_player_request_with_value(play, 15, value, priority);
}

// With eight-byte pointers the layout is angle at 0, position at 4, kind at 16 and door at 24, as
// the pointer is moved up from 20.
int32_t m_player_request_enter_door(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t kind, Actor* door,
                                    int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 16, priority)) return 0;
    const Vec3f at = at_own_height(p, pos);
    data_of(p).put(angle).pos(&at).put(kind).put(door);
    m_player_request_action(play, 16, priority);
    return 1;
}

// Reads back the angle and point that m_player_request_enter_door wrote; the order there and the
// offsets here must change together. It is meaningful only while the request area still holds that
// request.
void m_player_door_request_point(PlayerActor* p, Vec3f* pos, uint16_t* angle) {
    std::memcpy(angle, p->request_data.bytes, sizeof *angle);
    // The angle takes two bytes, and the alignment of the floats moves the position to 4.
    std::memcpy(pos, p->request_data.bytes + 4, sizeof *pos);
}

int32_t m_player_request_exit_door(PlayState* play, int32_t a, int32_t b, int32_t priority) {
    return request_values(play, 17, priority, a, b);
}

int32_t m_player_request_demo_stand(PlayState* play, int32_t priority) { return plain(play, 18, priority); }
int32_t m_player_request_demo_stand_bool(PlayState* play, int32_t priority) {
    return m_player_request_demo_stand(play, priority) != 0 ? 1 : 0;
}

int32_t m_player_request_grab_furniture(PlayState* play, int32_t value, int32_t direction, const Vec3f* pos, float f,
                                        int32_t i, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 19, priority)) return 0;
    // Refused unless the player is walking or already at the furniture, even if the priority would
    // do.
    if (!m_player_in_walk_or_furniture(p)) return 0;
    // The 16-bit angle at 4 ends at 6, so the position starts at 8, followed by f at 20 and i at
    // 24.
    data_of(p).put(value).put(code_angle_first(direction)).pos(pos).put(f).put(i);
    m_player_request_action(play, 19, priority);
    return 1;
}

int32_t m_player_request_push_furniture(PlayState* play, int32_t value, uint16_t angle, const Vec3f* pos,
                                        int32_t priority) {
    PlayerActor* p = m_player_of(play);
    // Pushing can only follow the grab, action 19; from any other action the request is refused
    // before its priority is compared.
    if (p == nullptr || current_action(p) != 19 || !m_player_request_allowed(play, 20, priority)) return 0;
    data_of(p).put(value).put(angle).pos(pos);
    m_player_request_action(play, 20, priority);
    return 1;
}

int32_t m_player_request_close_furniture(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || current_action(p) != 24 || !m_player_request_allowed(play, 25, priority)) return 0;
    // The closing animation follows from the one now playing: 54 gives 51, 55 gives 52 and any
    // other gives 53. It has to be read now, while action 24 still runs.
    const int32_t pose = p->anime_main_index == 54 ? 51 : (p->anime_main_index == 55 ? 52 : 53);
    data_of(p).put(pose);
    m_player_request_action(play, 25, priority);
    return 1;
}

int32_t m_player_request_get_in_bed(PlayState* play, int32_t direction, const Vec3f* pos, int32_t a, int32_t b,
                                    int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 26, priority)) return 0;
    // Getting in is accepted from the walking actions 7 to 10 alone.
    if (!m_player_in_walk(p)) return 0;
    const Vec3f at = at_own_height(p, pos);
    // The bed uses the direction codes that start at 1. Its layout is a at 0, angle at 4, position
    // at 8 and b at 20.
    data_of(p).put(a).put(code_angle_second(direction)).pos(&at).put(b);
    m_player_request_action(play, 26, priority);
    return 1;
}

int32_t m_player_request_lie_in_bed(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 27, priority)) return 0;
    // Lying follows from getting in or from turning, actions 26 and 28, and from nothing else.
    if (!m_player_in_bed_move(p)) return 0;
    m_player_request_action(play, 27, priority);
    return 1;
}

int32_t m_player_request_turn_in_bed(PlayState* play, int32_t side, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 28, priority)) return 0;
    // Turning starts only from lying, action 27; since the end of a turn leads back to lying, the
    // two can alternate.
    if (!m_player_in_lie(p)) return 0;
    data_of(p).put(side);
    m_player_request_action(play, 28, priority);
    return 1;
}

// Works out where the player would land and refuses if a villager is there. The spot serves this
// test only: the request passes on the side, not the point.
int32_t m_player_request_get_out_bed(PlayState* play, int32_t side, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 29, priority)) return 0;
    if (!m_player_in_lie(p)) return 0;
    const int16_t facing = p->actor.shape_angle.y;
    float x = p->actor.world.pos.x, z = p->actor.world.pos.z;
    // Sides 1 and 2 leave along x, side 3 towards smaller z and any other side towards larger z,
    // each by 40 units plus a shift of 5 across. From x 100, z 200 with facing 0, side 1 tests x
    // 140, z 205.
    if (side == 1) {
        x += 40.0f;
        z += facing != 0 ? -5.0f : 5.0f;
    } else if (side == 2) {
        x -= 40.0f;
        z += facing != 0 ? 5.0f : -5.0f;
    } else {
        z += side == 3 ? -40.0f : 40.0f;
        // The shift across depends on the facing. From x 100, z 200 facing 0x4000, side 3 tests x
        // 105, z 160.
        x += facing == 0x4000 ? 5.0f : -5.0f;
    }
    // 900 is the square of 30 units. Refusing here keeps the player in bed, and the request can be
    // repeated once the villager has moved.
    if (npc_near(play, x, z, 900.0f)) return 0;
    data_of(p).put(side);
    m_player_request_action(play, 29, priority);
    return 1;
}

int32_t m_player_request_pick_up(PlayState* play, uint16_t item, const Vec3f* a, const Vec3f* b, int32_t slot,
                                 int32_t mark) {
    // Skips the priority comparison, so a pick-up replaces a pending request of any priority
    // unless the visit refusal applies.
    if (!forced(play, 30)) return 0;
    PlayerActor* p = m_player_of(play);
    // p needs no further null test, as forced has already looked the player up. The layout is slot
    // at 0, item at 4, the two points at 8 and 20, and mark at 32.
    data_of(p).put(slot).put(item).pos(a).pos(b).put(mark);
    m_player_request_action(play, 30, 8);
    return 1;
}

int32_t m_player_request_sit_down(PlayState* play, int32_t direction, const Vec3f* pos, int32_t value,
                                  int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 34, priority)) return 0;
    // Sitting down is accepted only from the walking actions.
    if (!m_player_in_walk(p)) return 0;
    const Vec3f at = at_own_height(p, pos);
    // Seats use the direction codes that start at 0, unlike beds. The angle lies at 0, the
    // position at 4 and the value at 16.
    data_of(p).put(code_angle_first(direction)).pos(&at).put(value);
    m_player_request_action(play, 34, priority);
    return 1;
}

int32_t m_player_request_stand_up(PlayState* play, int32_t value, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 36, priority)) return 0;
    // The place where the player would stand, 35 units ahead, must have no villager within 30
    // units; otherwise the player stays seated and 0 is returned.
    const Vec3f ahead = m_player_point_ahead(p, 35.0f);
    if (npc_near(play, ahead.x, ahead.z, 900.0f)) return 0;
    data_of(p).put(value);
    m_player_request_action(play, 36, priority);
    return 1;
}

// Item at 12 and flag at 16, as the 16-bit item ends at 14 and the flag is moved up.
int32_t m_player_request_bury(PlayState* play, const Vec3f* pos, uint16_t item, int32_t flag, int32_t priority) {
    return request_values(play, 64, priority, pos, item, flag);
}

int32_t m_player_request_talk_hold(PlayState* play, Actor* partner, int32_t a, float b, int32_t c, int32_t priority) {
    return request_values(play, 65, priority, partner, a, b, c);
}

// With eight-byte pointers extra ends up at byte 20, the offset at which
// m_player_handover_attach_unless_flag reads its flag from the action's work. Adding or resizing a
// value before it would break that.
static int32_t exchange(PlayState* play, int32_t action, Actor* partner, int32_t value, int32_t return_action,
                        uint16_t item, int32_t extra, int32_t priority) {
    return request_values(play, action, priority, partner, value, return_action, item, extra);
}
int32_t m_player_request_exchange_wait(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                       uint16_t item, int32_t extra, int32_t priority) {
    return exchange(play, 66, partner, value, return_action, item, extra, priority);
}

int32_t m_player_request_exchange_give(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                       uint16_t item, int32_t a, int32_t b, int32_t c, int32_t priority) {
    // The first four values lie as in exchange, and a, b and c follow at 20, 24 and 28.
    return request_values(play, 70, priority, partner, value, return_action, item, a, b, c);
}

// Taking out and putting away a tool are interposed: they leave a return record so that the action
// asked for before can be taken up afterwards.
int32_t m_player_request_take_out_tool(PlayState* play, int32_t priority) { return with_return(play, 72, priority); }
int32_t m_player_request_put_away_tool(PlayState* play, int32_t priority) { return with_return(play, 73, priority); }

// The pointer lies at 8, not 4, when pointers are eight bytes wide.
int32_t m_player_request_talk(PlayState* play, int32_t value, void* pointer, int32_t priority) {
    return request_values(play, 74, priority, value, pointer);
}

int32_t m_player_request_demo_walk(PlayState* play, float x, float y, float z, int32_t value, int32_t priority) {
    return request_values(play, 75, priority, x, y, z, value);
}

// The angle comes first, at byte 0, and the position at 4, the reverse of pos_angle.
static int32_t angle_pos(PlayState* play, int32_t action, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return request_values(play, action, priority, angle, pos);
}
int32_t m_player_request_demo_go_to_spot(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return angle_pos(play, 76, pos, angle, priority);
}
int32_t m_player_request_demo_go_and_talk(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return angle_pos(play, 78, pos, angle, priority);
}
int32_t m_player_request_demo_wait(PlayState* play, int32_t priority) { return plain(play, 79, priority); }
int32_t m_player_request_freeze(PlayState* play, int32_t priority) { return plain(play, 81, priority); }
int32_t m_player_request_stand_still(PlayState* play, int32_t priority) { return plain(play, 82, priority); }

int32_t m_player_request_show_item(PlayState* play, int32_t a, int32_t b, const uint8_t* block, void* pointer,
                                   int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 83, priority)) return 0;
    DataWriter w = data_of(p);
    w.put(a).put(b);
    // The block is copied as 16 raw bytes from offset 8. With a null block those bytes keep their
    // old contents, but the offset moves on regardless, so the pointer stays at 24.
    if (block != nullptr) std::memcpy(p->request_data.bytes + w.at, block, 16);
    w.at += 16;
    w.put(pointer);
    m_player_request_action(play, 83, priority);
    return 1;
}

// The points lie at 0 and 12 and v at 24; eight-byte alignment then moves w from 26 to 32.
int32_t m_player_request_carried(PlayState* play, const Vec3f* a, const Vec3f* b, uint16_t v, uint64_t w,
                                 int32_t priority) {
    return request_values(play, 84, priority, a, b, v, w);
}

int32_t m_player_request_carried_end(PlayState* play, int32_t priority) { return plain(play, 85, priority); }

// With eight-byte pointers the partner lies at 0, value at 8, return action at 12, position at 16
// and angle at 28.
int32_t m_player_request_go_and_talk(PlayState* play, Actor* partner, int32_t value, int32_t return_action,
                                     const Vec3f* pos, uint16_t angle, int32_t priority) {
    return request_values(play, 86, priority, partner, value, return_action, pos, angle);
}

int32_t m_player_request_house_enter_scene(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return pos_angle(play, 87, pos, angle, priority);
}
int32_t m_player_request_house_scene(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return pos_angle(play, 88, pos, angle, priority);
}
int32_t m_player_request_open_mailbox(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return pos_angle(play, 90, pos, angle, priority);
}
int32_t m_player_request_close_mailbox(PlayState* play, int32_t priority) { return plain(play, 91, priority); }

// The scene actions: those that keep the item flags.
static bool scene_action(int32_t action) {
    // An action without attributes counts as none of these, so it does not block a sting or a hit.
    const PlayerActionAttributes* a = m_player_action_attributes(action);
    return a != nullptr && a->keeps_item_flags;
}

int32_t m_player_request_stung(PlayState* play, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    // Action 52 is not interrupted from outside. The sting is noted in the first word of its work
    // for the action itself to act on, and 0 is returned because no request was made.
    if (p->action == 52) {
        const int32_t one = 1;
        std::memcpy(p->action_work, &one, sizeof one);
        return 0;
    }
    // Stings during these actions are dropped, not stored for later.
    if (scene_action(p->action)) return 0;
    return plain(play, 96, priority);
}

int32_t m_player_request_watch_bees(PlayState* play, float f, uint16_t v, uint8_t b, int32_t i, int32_t priority) {
    // f takes bytes 0-3, v 4-5 and b byte 6; byte 7 stays as it was and i starts at 8.
    return request_values(play, 99, priority, f, v, b, i);
}

int32_t m_player_request_knock(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 100, priority)) return 0;
    // Fills the named return record in place of running offsets. The earlier requested action has
    // to be saved before the request below.
    p->request_data.ret.action = p->requested_action;
    p->request_data.ret.position = pos != nullptr ? *pos : Vec3f{0.0f, 0.0f, 0.0f};
    p->request_data.ret.angle = angle;
    m_player_request_action(play, 100, priority);
    return 1;
}

int32_t m_player_request_npc_reaction(PlayState* play, Actor* partner, int32_t value, int32_t return_action, uint16_t a,
                                      uint16_t b, int32_t c, int32_t priority) {
    // a and b share one word at 16 and 18, which leaves c at 20.
    return request_values(play, 101, priority, partner, value, return_action, a, b, c);
}

int32_t m_player_request_npc_reaction_in_talk(PlayState* play, uint16_t a, uint16_t b, int32_t value) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    Actor* partner;
    int32_t partner_value;
    // The partner and its value come from the talk in progress, and this call must set both, since
    // they have no value before it.
    player_lib_talk_partner(p, &partner, &partner_value);
    // The current action is given as the return action, so the talk can resume after the reaction.
    // The priority is fixed at 19.
    return m_player_request_npc_reaction(play, partner, partner_value, p->action, a, b, value, 19);
}

int32_t m_player_request_push_snowball(PlayState* play, Actor* snowball, int32_t value, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    // A push already running is not restarted by a second request.
    if (p == nullptr || p->action == 102) return 0;
    if (p->action == 104) {
        Actor* carried;
        std::memcpy(&carried, p->action_work, sizeof carried);
        if (carried != snowball) return 0;
    }
    if (!m_player_request_allowed(play, 102, priority)) return 0;
    data_of(p).put(snowball).put(value);
    m_player_request_action(play, 102, priority);
    return 1;
}

int32_t m_player_request_auto_walk_snowball(PlayState* play, int32_t value, const Vec3f* pos, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    // Accepted only during a push, action 102, because the snowball is taken from the work of that
    // push.
    if (p == nullptr || p->action != 102 || !m_player_request_allowed(play, 104, priority)) return 0;
    Actor* snowball;
    // Copied out before the request is made, while the work still belongs to the push. In the
    // request it lies at 16, behind the value and the position.
    std::memcpy(&snowball, p->action_work, sizeof snowball);
    data_of(p).put(value).pos(pos).put(snowball);
    m_player_request_action(play, 104, priority);
    return 1;
}

int32_t m_player_request_hit_start(PlayState* play, void* pointer, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    // No hit starts during a numbered demo or while director_12 is set.
    if (p == nullptr || event_get_demo_play_no() > 0 || service_table_pointers().director_12 != nullptr) return 0;
    if (p->action == 52) {
        const int32_t one = 1;
        // As with a sting, action 52 is told through its work: the second word stands for a hit
        // and the first for a sting, so both can be noted at once.
        std::memcpy(p->action_work + sizeof(int32_t), &one, sizeof one);
        return 0;
    }
    // The action flag must be exactly 1 for a hit to start; m_player_set_action_flag sets it.
    if (scene_action(p->action) || p->action_flag_b != 1) return 0;
    if (!m_player_request_allowed(play, 107, priority)) return 0;
    data_of(p).put(pointer);
    m_player_request_action(play, 107, priority);
    return 1;
}

int32_t m_player_request_press_switch(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr || !m_player_request_allowed(play, 110, priority)) return 0;
    // The angle lies at 0 and the position at 4, with the player's own height in place of the
    // given one.
    const Vec3f at = at_own_height(p, pos);
    data_of(p).put(angle).pos(&at);
    m_player_request_action(play, 110, priority);
    return 1;
}

// Unlike the switch request, the position comes first and keeps the height it was given.
int32_t m_player_request_scene_move_a(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return pos_angle(play, 112, pos, angle, priority);
}
int32_t m_player_request_scene_turn_a(PlayState* play, const Vec3f* pos, uint16_t angle, int32_t priority) {
    return pos_angle(play, 116, pos, angle, priority);
}
int32_t m_player_request_fanfare(PlayState* play, int32_t value, int32_t priority) {
    return m_player_request_with_value(play, 118, value, priority);
}
int32_t m_player_request_fanfare_req(PlayState* play, int32_t value, int32_t priority) {
    return m_player_request_with_value(play, 119, value, priority);
}
int32_t m_player_request_demo_timer(PlayState* play, int32_t priority) { return plain(play, 120, priority); }

// ---- Place override --------------------------------------------------------------------------
uint8_t m_player_forced_placement(PlayState* play, Vec3f* pos, RotAngles* angles) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return 0;
    const PlayerPlaceOverride& o = p->place_override;
    if (pos != nullptr) {
        if (o.mask & 0x02) pos->x = o.position.x;
        if (o.mask & 0x04) pos->y = o.position.y;
        if (o.mask & 0x08) pos->z = o.position.z;
    }
    if (angles != nullptr) {
        if (o.mask & 0x10) angles->x = o.angles.x;
        if (o.mask & 0x20) angles->y = o.angles.y;
        if (o.mask & 0x40) angles->z = o.angles.z;
    }
    return o.mask;
}

void m_player_apply_place_override(PlayerActor* p, PlayState* play) {
    // The world angles and the shape angles both take the override, so that movement and drawn
    // facing agree; the second call passes no position because it has been applied already.
    p->service_table.forced_placement(play, &p->actor.world.pos, &p->actor.world.angle);
    p->service_table.forced_placement(play, nullptr, &p->actor.shape_angle);
    // Cleared last: an earlier reset would leave the second call with nothing to apply, and no
    // reset would pin the player in place every frame.
    p->place_override.mask = 0;
}

// ---- Deferred requests -----------------------------------------------------------------------
namespace {

// The offset has to match the layout in which the deferred values were stored; nothing here checks
// the type or the size.
template <class T>
T read_at(const PlayerDeferredRequest& d, uint32_t offset) {
    T v;
    std::memcpy(&v, d.values + offset, sizeof v);
    return v;
}

// The deferred procedures ask with priority 31, so they pass unless the priority held is 31 or
// more or the action is refused.
void deferred_stand(PlayerActor*, PlayState* play) { m_player_request_stand(play, -5.0f, 0.0f, 0, 31); }
void deferred_bury(PlayerActor*, PlayState* play) {
    const PlayerDeferredRequest& d = player_deferred_request;
    const Vec3f pos = read_at<Vec3f>(d, 0);
    // Deferred values keep the item as a full 32-bit word at 12 and narrow it here, while the
    // request itself stores 16 bits.
    m_player_request_bury(play, &pos, static_cast<uint16_t>(read_at<int32_t>(d, 12)), read_at<int32_t>(d, 16), 31);
}
void deferred_give(PlayerActor* p, PlayState* play) {
    const PlayerDeferredRequest& d = player_deferred_request;
    Actor* partner;
    int32_t value;
    // The partner is not part of the deferred values but is looked up when the request is made, so
    // it is the partner of that moment.
    player_lib_talk_partner(p, &partner, &value);
    m_player_request_exchange_give(play, partner, value, p->action, static_cast<uint16_t>(read_at<int32_t>(d, 0)),
                                   read_at<int32_t>(d, 4), read_at<int32_t>(d, 8), read_at<int32_t>(d, 12), 31);
}
void deferred_talk(PlayerActor*, PlayState* play) {
    const PlayerDeferredRequest& d = player_deferred_request;
    // The pointer is read from 8, leaving bytes 4-7 unused as padding.
    m_player_request_talk(play, read_at<int32_t>(d, 0), read_at<void*>(d, 8), 31);
}
void deferred_show(PlayerActor*, PlayState* play) {
    const PlayerDeferredRequest& d = player_deferred_request;
    // The block is handed over in place from offset 8, so the stored values must reach at least to
    // byte 24. The request copies it at once.
    m_player_request_show_item(play, read_at<int32_t>(d, 0), read_at<int32_t>(d, 4), d.values + 8, nullptr, 31);
}
void deferred_close_mailbox(PlayerActor*, PlayState* play) { m_player_request_close_mailbox(play, 31); }
void deferred_fanfare(PlayerActor*, PlayState* play) { m_player_request_fanfare(play, 3, 31); }

// Built at compile time and indexed by action number, so each entry must stand at the number its
// procedure asks for. Actions without a deferred form stay null.
constexpr std::array<PlayerActionProc, kPlayerActions> deferred_table() {
    std::array<PlayerActionProc, kPlayerActions> t{};
    t[7] = &deferred_stand;
    t[64] = &deferred_bury;
    t[70] = &deferred_give;
    t[74] = &deferred_talk;
    t[83] = &deferred_show;
    t[91] = &deferred_close_mailbox;
    t[118] = &deferred_fanfare;
    return t;
}
constexpr auto kDeferred = deferred_table();

} // namespace

// A plain array cannot be initialised from a std::array, so the entries are spelled out. Fifteen
// groups of eight give 0 to 119 and the last entry is 120; if kPlayerActions grows, the list must
// grow too, or the new entries are null.
PlayerActionProc m_player_action_deferred_table[kPlayerActions] = {
#define D8(i)                                                                                                          \
    kDeferred[i], kDeferred[i + 1], kDeferred[i + 2], kDeferred[i + 3], kDeferred[i + 4], kDeferred[i + 5],            \
        kDeferred[i + 6], kDeferred[i + 7]
    D8(0),  D8(8),  D8(16), D8(24), D8(32), D8(40),  D8(48),  D8(56),
    D8(64), D8(72), D8(80), D8(88), D8(96), D8(104), D8(112), kDeferred[120],
#undef D8
};

// ---- Tool actions ------------------------------------------------------------------------------
namespace {
// Refused unless the current action shows a net.
bool net_shown(PlayState* play) {
    PlayerActor* p = m_player_of(play);
    if (p == nullptr) return false;
    // Looks at the tool of the current action, not of the requested one; kinds 9 and 10 are the
    // nets.
    const int32_t k = m_player_tool_kind(p, p->action);
    return k == 9 || k == 10;
}
} // namespace

int32_t m_player_request_axe_hit_tree(PlayState* play, const Vec3f* pos, uint16_t item, uint16_t worn, int32_t ux,
                                      int32_t uz, int32_t priority) {
    // item and worn sit side by side at 12 and 14, so ux starts at 16 and uz at 20.
    return request_values(play, 37, priority, pos, item, worn, ux, uz);
}
int32_t m_player_request_swing_axe(PlayState* play, int32_t priority) { return plain(play, 38, priority); }
int32_t m_player_request_axe_hit_hard(PlayState* play, const Vec3f* pos, uint16_t item, uint16_t worn, Actor* actor,
                                      int32_t priority) {
    return request_values(play, 39, priority, pos, item, worn, actor);
}
int32_t m_player_request_axe_break_actor(PlayState* play, const Vec3f* pos, uint16_t item, Actor* actor,
                                         int32_t priority) {
    // Shares action 40 with the field form below. With eight-byte pointers the actor covers 16-23,
    // the bytes that hold ux and uz there, and the two words at 24 and 28 are 1 here and 0 there,
    // so a reader can tell the forms apart. The braces fix the width of each constant and with it
    // the offsets.
    return request_values(play, 40, priority, pos, item, uint16_t{0}, actor, int32_t{1}, int32_t{1});
}
int32_t m_player_request_axe_break_field(PlayState* play, const Vec3f* pos, uint16_t item, int32_t ux, int32_t uz,
                                         int32_t priority) {
    return request_values(play, 40, priority, pos, item, uint16_t{0}, ux, uz, int32_t{0}, int32_t{0});
}
int32_t m_player_request_ready_net_dash(PlayState* play, int32_t priority) {
    // The net test guards the actions that need a net already in hand, 41, 44 and 45; actions 42,
    // 43 and 46 are asked for without it.
    return net_shown(play) ? plain(play, 41, priority) : 0;
}
int32_t m_player_request_ready_net(PlayState* play, int32_t priority) { return plain(play, 42, priority); }
int32_t m_player_request_walk_net(PlayState* play, int32_t priority) { return plain(play, 43, priority); }
int32_t m_player_request_swing_net(PlayState* play, int32_t priority) {
    return net_shown(play) ? plain(play, 44, priority) : 0;
}
int32_t m_player_request_net_catch(PlayState* play, int32_t priority) {
    return net_shown(play) ? plain(play, 45, priority) : 0;
}
int32_t m_player_request_net_miss(PlayState* play, int32_t priority) { return plain(play, 46, priority); }
int32_t m_player_request_net_show(PlayState* play, int32_t value, int32_t priority) {
    return request_values(play, 47, priority, value);
}
int32_t m_player_request_net_message(PlayState* play, int32_t value, int32_t priority) {
    return request_values(play, 48, priority, value);
}
int32_t m_player_request_ready_rod(PlayState* play, int32_t priority) { return plain(play, 49, priority); }
int32_t m_player_request_cast_rod(PlayState* play, const Vec3f* pos, int32_t priority) {
    // A null position would cast to the zero point, since the writer stores zeros for it.
    return request_values(play, 50, priority, pos);
}
int32_t m_player_request_cast_rod_dry(PlayState* play, int32_t priority) { return plain(play, 51, priority); }
int32_t m_player_request_fish_wait(PlayState* play, int32_t priority) { return plain(play, 52, priority); }
int32_t m_player_request_fish_reel_empty(PlayState* play, int32_t priority) { return plain(play, 53, priority); }
int32_t m_player_request_fish_hooked(PlayState* play, int32_t priority) { return plain(play, 54, priority); }
int32_t m_player_request_fish_pull_out(PlayState* play, int32_t priority) { return plain(play, 55, priority); }
int32_t m_player_request_fish_catch(PlayState* play, int16_t facing, int32_t priority) {
    return request_values(play, 56, priority, facing);
}
int32_t m_player_request_fish_show(PlayState* play, int16_t facing, int32_t exchange, int32_t priority) {
    // facing takes two bytes, so exchange lies at 4 and not at 2.
    return request_values(play, 57, priority, facing, exchange);
}
int32_t m_player_request_dig_hole(PlayState* play, const Vec3f* pos, uint16_t item, int32_t priority) {
    return request_values(play, 58, priority, pos, item);
}
int32_t m_player_request_fill_hole(PlayState* play, const Vec3f* pos, int32_t priority) {
    return request_values(play, 59, priority, pos);
}
int32_t m_player_request_shovel_hit(PlayState* play, const Vec3f* pos, uint16_t item, void* pointer, int32_t priority) {
    // The item ends at 14, and the pointer follows at 16.
    return request_values(play, 60, priority, pos, item, pointer);
}
int32_t m_player_request_shovel_fail(PlayState* play, int32_t priority) { return plain(play, 61, priority); }
int32_t m_player_request_dig_up(PlayState* play, const Vec3f* pos, uint16_t item, int32_t priority) {
    return request_values(play, 62, priority, pos, item);
}
int32_t m_player_request_dig_up_show(PlayState* play, const Vec3f* pos, uint16_t item, int32_t value,
                                     int32_t priority) {
    // value lies at 16, where the shovel hit keeps its pointer, so the bytes must be read
    // according to the action.
    return request_values(play, 63, priority, pos, item, value);
}
int32_t m_player_request_umbrella_spin(PlayState* play, int32_t priority) { return plain(play, 103, priority); }
int32_t m_player_request_hit_end(PlayState* play, void* pointer, int32_t priority) {
    // The pointer must stay the first value: ask_hit_by reads it from byte 0 for both 107 and 108.
    return request_values(play, 108, priority, pointer);
}
int32_t m_player_request_toy_use(PlayState* play, int32_t value, int32_t priority) {
    return request_values(play, 109, priority, value);
}
int32_t m_player_request_gesture(PlayState* play, int32_t gesture, float speed, int32_t priority) {
    // gesture lies at 0 and speed at 4; the types of the arguments decide this, so passing speed
    // as a double would change the layout.
    return request_values(play, 111, priority, gesture, speed);
}
