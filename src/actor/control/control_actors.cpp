#include "actor/control/control_actors.h"

#include "actor/control/ac_spawn_set.h"
#include "actor/control/ac_title_logo.h"
#include "actor/control/ac_weather.h"

void install_control_actors(void) {
    m_actor_register_profile(title_logo_profile.id, &title_logo_profile);
    m_actor_register_profile(weather_profile.id, &weather_profile);
    m_actor_register_profile(spawn_set_control_profile.id, &spawn_set_control_profile);
    m_actor_register_profile(placeholder_profile.id, &placeholder_profile);
}
