#include "actor/control/control_actors.h"

#include "actor/control/ac_contest_control.h"
#include "actor/control/ac_first_meeting.h"
#include "actor/control/ac_handover.h"
#include "actor/control/ac_npc_request_control.h"
#include "actor/control/ac_shrine_event.h"
#include "actor/control/ac_spawn_set.h"
#include "actor/control/ac_title_logo.h"
#include "actor/control/ac_tool_maker.h"
#include "actor/control/ac_weather.h"

void install_control_actors(void) {
    m_actor_register_profile(title_logo_profile.id, &title_logo_profile);
    m_actor_register_profile(weather_profile.id, &weather_profile);
    m_actor_register_profile(spawn_set_control_profile.id, &spawn_set_control_profile);
    m_actor_register_profile(placeholder_profile.id, &placeholder_profile);
    m_actor_register_profile(handover_profile.id, &handover_profile);
    m_actor_register_profile(tool_maker_profile.id, &tool_maker_profile);
    m_actor_register_profile(first_meeting_profile.id, &first_meeting_profile);
    m_actor_register_profile(npc_request_control_profile.id, &npc_request_control_profile);
    m_actor_register_profile(shrine_event_profile.id, &shrine_event_profile);
    m_actor_register_profile(contest_control_profile.id, &contest_control_profile);
}
