/*
 * Makes creature and prop actors known to the actor system and links the player code to them.
 * install_creature_actors registers the profiles under their ids and runs the install functions of
 * some groups. The creature_insect functions forward to the insect service table, which they fetch
 * anew on each call, and have no effect or return 0 or null while the table or the needed entry is
 * missing. The last two functions fill the caller's neighbour tables with pointers to these
 * forwarders and to functions of the fish, float, balloon and tree effect code, so the player code
 * can call them through those tables.
 */
#include "actor/ac_creatures.h"

#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_gyo_kage.h"
#include "actor/creature/ac_insect.h"
#include "actor/prop/ac_event_rope.h"
#include "actor/prop/ac_field_background.h"
#include "actor/prop/ac_ball.h"
#include "actor/prop/ac_handheld_point.h"
#include "actor/creature/ac_turi.h"
#include "actor/prop/ac_balloon_present.h"
#include "actor/prop/ac_house_figure.h"
#include "actor/prop/ac_talking_figure.h"
#include "actor/prop/ac_snowman.h"
#include "actor/prop/ac_standing_snowman.h"
#include "actor/prop/ac_building_clock.h"
#include "actor/prop/ac_glider.h"
#include "actor/prop/ac_lighthouse_lamp.h"
#include "actor/prop/ac_snow_hut.h"
#include "actor/prop/ac_test_block.h"
#include "actor/prop/ac_released_balloon.h"
#include "actor/furniture/ac_room_item.h"
#include "actor/creature/ac_small_creatures.h"
#include "actor/prop/ac_tree_effect.h"
#include "actor/creature/ac_uki.h"
#include "game/m_player_act.h"
#include "game/m_player_neighbours.h"
#include "game/service_tables.h"

// Id and profile are paired by hand, and nothing here checks the pairs: a mismatch would put one
// actor's profile under another's id.
void install_creature_actors(void) {
    m_actor_register_profile(kInsectManagerProfile, &insect_manager_profile);
    m_actor_register_profile(kFishControlProfile, &fish_control_profile);
    m_actor_register_profile(kFloatProfile, &fishing_float_profile);
    m_actor_register_profile(kReleasedFishProfile, &released_fish_profile);
    m_actor_register_profile(kFishShadowProfile, &fish_shadow_profile);
    m_actor_register_profile(kReleasedBalloonProfile, &released_balloon_profile);
    m_actor_register_profile(kTreeEffectProfile, &tree_effect_profile);
    m_actor_register_profile(kEventRopeProfile, &event_rope_profile);
    m_actor_register_profile(kFieldBackgroundProfile, &field_background_profile);
    m_actor_register_profile(kGliderProfile, &glider_profile);
    m_actor_register_profile(kBallProfile, &ball_profile);
    m_actor_register_profile(kSnowballProfile, &snowball_profile);
    // The snowball has an install step of its own besides its profile.
    snowball_install();
    m_actor_register_profile(kStandingSnowmanProfile, &standing_snowman_profile);
    // These three groups are installed by their own functions, so their ids do not appear in this
    // list.
    install_small_creatures();
    install_room_items();
    install_test_block_actors();
    m_actor_register_profile(kBuildingClockProfile, &building_clock_profile);
    m_actor_register_profile(kSnowHutProfile, &snow_hut_profile);
    m_actor_register_profile(kLighthouseLampProfile, &lighthouse_lamp_profile);
    m_actor_register_profile(kHandheldPointProfile, &handheld_point_profile);
    m_actor_register_profile(kTuriStandProfile, &turi_stand_profile);
    // This id belongs to the balloon present; the released balloon has its own id and profile
    // above.
    m_actor_register_profile(kBalloonProfile, &balloon_present_profile);
    m_actor_register_profile(kHouseFigureProfile, &house_figure_profile);
    m_actor_register_profile(kTalkingFigureProfile, &talking_figure_profile);
}

// Tells whether a disturbance could be passed on, without passing one. It yields 1 when both the
// table and its set_disturbance entry are present.
int32_t creature_insect_disturbance_offered(void) {
    const insect_service_table* t = service_table_pointers().insect;
    return t != nullptr && t->set_disturbance != nullptr ? 1 : 0;
}

// Repeats the check made by creature_insect_disturbance_offered, so a caller that did not ask
// first does no harm: the disturbance is dropped.
void creature_insect_set_disturbance(int32_t kind, int32_t unit_x, int32_t unit_z) {
    insect_service_table* t = service_table_pointers().insect;
    if (t != nullptr && t->set_disturbance != nullptr) t->set_disturbance(kind, unit_x, unit_z);
}

Actor* creature_insect_make_at(PlayState* play, int32_t kind, const Vec3f* point) {
    insect_service_table* t = service_table_pointers().insect;
    if (t == nullptr || t->make_insect_at == nullptr) return nullptr;
    InsectRecord* r = t->make_insect_at(play, kind, point);
    // The caller gets the actor inside the insect's record. The null test comes first because a
    // member's address must not be taken through a null record; null therefore also means that no
    // insect was made.
    return r != nullptr ? &r->actor : nullptr;
}

void creature_insect_release(Actor* insect, PlayState* play, PlayerActor*) {
    insect_service_table* t = service_table_pointers().insect;
    // Goes back from the actor to its record, the reverse of what creature_insect_make_at returns.
    // Without a record nothing is released. The unnamed player parameter is unused and is there
    // for the signature of the insect_release slot.
    InsectRecord* r = insect_record_of(insect);
    if (t != nullptr && t->release_insect != nullptr && r != nullptr) t->release_insect(r, play);
}

// Sets just the slots listed and leaves any others in the table as they were.
void creature_player_neighbours(PlayerNeighbours& n) {
    n.insect_disturbance_offered = &creature_insect_disturbance_offered;
    n.insect_set_disturbance = &creature_insect_set_disturbance;
    n.insect_make_at = &creature_insect_make_at;
    n.display_actor_spawn = &released_fish_spawn_shown;
    n.shown_actor_done = &creature_shown_done;
    // The float's command and stage functions also serve float_command and float_report in the
    // other table, so a change to either function reaches both users.
    n.float_set_mode = &float_player_set_command;
    n.float_mode = &float_player_stage;
    n.float_set = &float_player_set;
    n.balloon_show = &balloon_show;
    n.tree_effect_registered = &tree_effect_registered;
    n.tree_effect_request = &tree_effect_player_request;
}

void creature_player_act_neighbours(PlayerActNeighbours& n) {
    n.insect_place = &insect_player_place;
    n.insect_scale = &insect_player_scale;
    // Scale, like most insect slots here, points straight at the insect code; insect_release alone
    // takes the route through the service table.
    n.insect_release = &creature_insect_release;
    n.insect_set_free = &insect_player_set_free;
    n.insect_number = &insect_player_number;
    n.insect_item = &insect_player_item;
    n.float_report = &float_player_stage;
    n.float_command = &float_player_set_command;
    n.float_fish_kind = &float_player_fish_kind;
    n.float_fish_item = &float_player_fish_item;
    n.float_fish_actor = &float_player_fish_actor;
    n.balloon_let_go = &balloon_let_go;
}
