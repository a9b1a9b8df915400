/*
 * Hands the museum's actor profiles to the actor manager, each under the id held in the profile
 * itself, so a new museum actor needs its profile added to the list in the loop.
 */
#include "actor/museum/museum_actors.h"

#include "actor/museum/design_mural.h"
#include "actor/museum/museum_curator.h"
#include "actor/museum/museum_building.h"
#include "actor/museum/museum_exhibits.h"
#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_insect.h"
#include "actor/museum/tune_board.h"

#include <initializer_list>

void install_museum_actors(void) {
    for (const ActorProfile* profile : {&museum_building_profile, &museum_room_wall_profile, &museum_fossil_profile,
                                        &museum_painting_profile, &museum_fish_profile, &design_mural_profile,
                                        &museum_curator_profile, &tune_board_profile, &insect_exhibit_profile})
        m_actor_register_profile(profile->id, profile);
}
