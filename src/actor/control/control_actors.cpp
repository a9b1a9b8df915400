/*
 * Hands the profiles of the control actors to the actor manager, one call per profile, and lets
 * the held tools register theirs through their own installer. It is a straight run with no
 * branches and no state of its own, and no result is checked. Each call takes the id from the same
 * profile object whose address it passes, so the number and the profile cannot drift apart here.
 */
#include "actor/control/control_actors.h"

#include "actor/special/ac_boatman.h"
#include "actor/control/ac_event_manager.h"
#include "actor/control/ac_arrival_director.h"
#include "actor/control/ac_contest_control.h"
#include "actor/control/ac_first_meeting.h"
#include "actor/control/ac_npc_set.h"
#include "actor/control/ac_handover.h"
#include "actor/control/ac_island_transfer.h"
#include "actor/control/ac_npc_request_control.h"
#include "actor/control/ac_morning_event.h"
#include "actor/control/ac_lecture_director.h"
#include "actor/control/ac_guest_director.h"
#include "actor/control/ac_shrine_event.h"
#include "actor/control/ac_spawn_set.h"
#include "actor/control/ac_title_logo.h"
#include "actor/control/ac_tool_maker.h"
#include "actor/control/ac_weather.h"
#include "actor/tool/held_tool.h"

// A new control actor needs both its header included above and a line in this list. Changing an
// actor's number is done in its profile; for the weather, weather_profile.id is read here, so this
// list stays as it is.
void install_control_actors(void) {
    m_actor_register_profile(title_logo_profile.id, &title_logo_profile);
    m_actor_register_profile(weather_profile.id, &weather_profile);
    m_actor_register_profile(event_manager_profile.id, &event_manager_profile);
    m_actor_register_profile(npc_set_profile.id, &npc_set_profile);
    m_actor_register_profile(spawn_set_control_profile.id, &spawn_set_control_profile);
    m_actor_register_profile(placeholder_profile.id, &placeholder_profile);
    m_actor_register_profile(handover_profile.id, &handover_profile);
    m_actor_register_profile(tool_maker_profile.id, &tool_maker_profile);
    m_actor_register_profile(first_meeting_profile.id, &first_meeting_profile);
    m_actor_register_profile(npc_request_control_profile.id, &npc_request_control_profile);
    m_actor_register_profile(morning_event_profile.id, &morning_event_profile);
    m_actor_register_profile(event14_control_profile.id, &event14_control_profile);
    // Runs after the twelve registrations above and before the eight below, so whatever it
    // registers falls between event14_control_profile and move_in_director_profile.
    install_held_tool_actors();
    m_actor_register_profile(move_in_director_profile.id, &move_in_director_profile);
    m_actor_register_profile(train_arrival_director_profile.id, &train_arrival_director_profile);
    m_actor_register_profile(lecture_director_profile.id, &lecture_director_profile);
    m_actor_register_profile(guest_director_profile.id, &guest_director_profile);
    m_actor_register_profile(island_transfer_profile.id, &island_transfer_profile);
    m_actor_register_profile(boatman_profile.id, &boatman_profile);
    m_actor_register_profile(shrine_event_profile.id, &shrine_event_profile);
    m_actor_register_profile(contest_control_profile.id, &contest_control_profile);
}
