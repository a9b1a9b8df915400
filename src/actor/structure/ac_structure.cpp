/*
 * Installs the structure service for as long as its actor lives and passes on one door request
 * after a scene change. The constructor copies the request from scene_door_data. In field 0 the
 * move then tries each frame to deliver it, until door_name is back at 0.
 */
#include "actor/structure/ac_structure.h"

#include "actor/structure/structure_actor.h"
#include "actor/structure/structure_service.h"
#include "game/m_field_info.h"
#include "game/m_scene.h"
#include "game/play.h"

const ActorProfile structure_control_profile = {
    kStructureControlProfile,
    kPartControllers,
    kActorMoveAlways | kActorDrawAlways,
    0,
    3,
    kStructureControlBytes,
    &structure_control_ct,
    &structure_control_dt,
    &structure_control_move,
    &structure_proc_empty,
    nullptr,
};

void structure_control_ct(Actor* actor, PlayState*) {
    auto* control = reinterpret_cast<StructureControl*>(actor);
    structure_service_install();
    control->door_name = scene_door_data.door_name;
    control->exit_kind = scene_door_data.exit_kind;
}

void structure_control_dt(Actor*, PlayState*) { structure_service_remove(); }

void structure_control_move(Actor* actor, PlayState* play) {
    if (field_current_id() == 0)
        structure_control_deliver_door_request(reinterpret_cast<StructureControl*>(actor), play);
}

void structure_control_deliver_door_request(StructureControl* control, PlayState* play) {
    // The top digit 5 marks a structure: 0x5806 passes, while 0 or 0xF0F9 ends here.
    if ((control->door_name >> 12) != 5) {
        control->door_name = 0;
        return;
    }
    // Kept until the building exists and stands idle.
    Actor* found = m_actor_find_name(&play->actors, control->door_name, kPartStructures);
    if (found == nullptr) return;
    auto* building = reinterpret_cast<StructureActor*>(found);
    if (building->door_state != 0) return;
    // Exit kind 1 starts door state 5, any other kind 4. Clearing the name afterwards keeps the
    // request from being delivered twice.
    building->door_state = control->exit_kind == 1 ? 5 : 4;
    control->door_name = 0;
}
