/*
 * Offers a talk to a player who stands in front of the spot. The first move sets the marker and
 * hands over to the regular move, which queues a request while no talk of this actor is running.
 * The talk's start procedure then fills in the name and sets up the message, camera and window.
 */
#include "actor/structure/ac_house_talk_spot.h"

#include "actor/structure/structure_actor.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_npc_record.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kHouseTalkColour = demo_window_rgba(205, 120, 0, 255);

} // namespace

const ActorProfile house_talk_spot_profile = {
    kHouseTalkSpotProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kHouseTalkSpotItem),
    3,
    792,
    &structure_proc_empty,
    &structure_proc_empty,
    &house_talk_spot_first_move,
    nullptr,
    nullptr,
};

bool house_talk_spot_faces_player(const Actor* spot, const Actor* player) {
    // The limit of 8191 is one below 0x2000, an eighth of a full turn. A null player is rejected
    // first, so the caller need not check.
    return player != nullptr && player->world.pos.z >= spot->world.pos.z &&
           std::abs(static_cast<int32_t>(spot->angle_to_player)) <= 8191;
}

void house_talk_spot_talk_start(Actor* actor, PlayState* play) {
    // Eight spaces stand in when no villager's home lies behind the spot.
    uint8_t name[8];
    // The spaces are laid down before the lookup, so they remain if it writes nothing. The name
    // has no end mark; its length of 8 is passed along.
    std::memset(name, ' ', sizeof name);
    npc_name_of_home_at(name, &actor->world.pos);
    mMsg_set_insert_word(0, name, 8);
    demo_set_talk_message(kHouseTalkSpotMessage);
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talk_window_colour(&kHouseTalkColour);
}

void house_talk_spot_first_move(Actor* actor, PlayState* play) {
    field_set_item_at_pos(kHouseTalkSpotMarker, &actor->home.pos, 0);
    // Called directly once, so the talk can already be offered on the first frame.
    house_talk_spot_move(actor, play);
    actor->move = &house_talk_spot_move;
}

void house_talk_spot_move(Actor* actor, PlayState* play) {
    if (demo_is_running(7, actor) || demo_is_running(8, actor)) return;
    if (house_talk_spot_faces_player(actor, structure_player(play)))
        demo_queue_request(7, actor, &house_talk_spot_talk_start);
}
