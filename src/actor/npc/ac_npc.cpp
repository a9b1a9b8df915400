/*
 * Connects the town villager actor to the villager service table and registers the villager
 * profiles. The actor's procedures hold no behaviour of their own: they look up the table and pass
 * the call on, or do nothing when there is none. Construction is the exception, since without a
 * table it asks for the actor's deletion. It also hands the table a record with the move and draw
 * procedures for the villager's main behaviour, which differ from those in the profile.
 */
#include "actor/npc/ac_npc.h"

#include "actor/npc/ac_npc_ctrl.h"
#include "actor/special/ac_house_character.h"
#include "actor/special/ac_work_supervisor.h"
#include "actor/special/ac_station_attendant.h"
#include "actor/special/ac_train_passenger.h"
#include "actor/npc/ac_npc_countdown.h"
#include "actor/npc/ac_npc_day_visitor.h"
#include "actor/npc/ac_npc_fireworks_watchers.h"
#include "actor/npc/ac_npc_group.h"
#include "actor/npc/ac_npc_lone_spectator.h"
#include "actor/npc/ac_npc_lone_stroller.h"
#include "actor/npc/ac_npc_reveller.h"
#include "actor/npc/ac_npc_morning.h"
#include "actor/npc/ac_npc_onlookers.h"
#include "actor/npc/ac_npc_request.h"
#include "actor/npc/ac_npc_room.h"
#include "actor/npc/ac_npc_show_stroller.h"
#include "actor/npc/ac_npc_spectators.h"
#include "actor/npc/ac_npc_trader.h"
#include "actor/npc/npc_actor.h"
#include "actor/npc/svc_npc.h"

namespace {

// Looked up anew at each call and not kept, so a table put in or taken out later takes effect at
// once. The result can be null and the callers test it.
npc_service_table* table() { return service_table_pointers().npc; }

void town_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->main_move(actor, play);
}
void town_draw(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->main_draw(actor, play);
}

// Passed by address to the table's constructor. As a constant at namespace scope it stays valid
// for the whole run.
const npc_ct_record kTownRecord = {&town_move, &town_draw, 1, nullptr, nullptr, nullptr};

// Without the villager table there is nothing to build the villager with: it is deleted unsaved.
void town_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = table();
    if (t == nullptr) {
        m_actor_delete_request(actor);
        // With both procedures cleared, the deletion runs neither town_dt nor town_save on an
        // actor that was never built.
        actor->destroy = actor->save = nullptr;
        return;
    }
    // The constructor proper runs only if the first stage returns 1; any other result leaves the
    // villager at that point.
    if (t->ct_begin(actor, play) != 1) return;
    t->ct(actor, play, &kTownRecord);
}
void town_dt(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->dt(actor, play);
}
void town_save(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->save(actor, play);
}
// This stands in the profile's move slot and calls the table's move. The table's main_move is
// reached through town_move, which is passed in kTownRecord.
void town_first_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->move(actor, play);
}
// Fills the profile's draw slot, so drawing through the profile shows nothing; town_draw is handed
// over in the record instead.
void nothing(Actor*, PlayState*) {}

} // namespace

// The instance size is that of npc_actor, so the town villager has no room for fields beyond it.
const ActorProfile npc_town_profile = {
    kNpcTownProfile, kPartVillagers,   0,        0,          3, sizeof(npc_actor), &town_ct,
    &town_dt,        &town_first_move, &nothing, &town_save,
};

// Puts each profile under its number in the actor system. The first three numbers come from
// constants and the rest from the id in the profile itself, so for those a changed id needs no
// edit here.
void install_villager_actors(void) {
    m_actor_register_profile(kNpcControllerProfile, &npc_controller_profile);
    m_actor_register_profile(kNpcTownProfile, &npc_town_profile);
    m_actor_register_profile(kNpcRoomProfileSlot, &npc_room_profile);
    m_actor_register_profile(npc_request_profile.id, &npc_request_profile);
    m_actor_register_profile(npc_countdown_profile.id, &npc_countdown_profile);
    m_actor_register_profile(npc_morning_profile.id, &npc_morning_profile);
    m_actor_register_profile(npc_reveller_profile.id, &npc_reveller_profile);
    m_actor_register_profile(npc_group_profile.id, &npc_group_profile);
    m_actor_register_profile(npc_day_visitor_profile.id, &npc_day_visitor_profile);
    m_actor_register_profile(npc_trader_profile.id, &npc_trader_profile);
    m_actor_register_profile(npc_spectators_profile.id, &npc_spectators_profile);
    m_actor_register_profile(npc_onlookers_profile.id, &npc_onlookers_profile);
    m_actor_register_profile(npc_lone_spectator_profile.id, &npc_lone_spectator_profile);
    m_actor_register_profile(npc_fireworks_watchers_profile.id, &npc_fireworks_watchers_profile);
    m_actor_register_profile(npc_lone_stroller_profile.id, &npc_lone_stroller_profile);
    m_actor_register_profile(npc_show_stroller_profile.id, &npc_show_stroller_profile);
    m_actor_register_profile(station_attendant_profile.id, &station_attendant_profile);
    m_actor_register_profile(train_passenger_profile.id, &train_passenger_profile);
    m_actor_register_profile(house_character_profile.id, &house_character_profile);
    m_actor_register_profile(work_supervisor_profile.id, &work_supervisor_profile);
    // Besides the profiles, this sets the shared neighbour table to the program's own one,
    // replacing what was there before the call.
    npc_neighbours = npc_neighbours_program_table();
}
