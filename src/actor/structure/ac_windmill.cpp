// The windmill (profiles 169, items 0x583C-0x5840): a marker only. Its first move writes the
// marker into its home unit and it does nothing more and draws nothing; going, it lays its nine
// units flat.
#include "actor/structure/event_structures.h"

#include "game/m_field_info.h"

namespace {

constexpr int32_t kWindmillUnitLines[9] = {109, 113, 117, 109, 113, 117, 109, 113, 117};

void windmill_dt(Actor* actor, PlayState*) {
    event_structure_set_units(actor, windmill_units[0], 9, "ac_windmill_move", kWindmillUnitLines);
    keyframe_skeleton_dt(&reinterpret_cast<StructureActor*>(actor)->anime);
}

void windmill_first_move(Actor* actor, PlayState*) {
    field_set_item_at_pos(kWindmillMarker, &actor->home.pos, 0);
    actor->move = &structure_proc_empty;
}

} // namespace

const ActorProfile windmill_profile = {
    kWindmillProfile,
    kPartStructures,
    0,
    static_cast<int16_t>(kWindmillFirstItem),
    3,
    kBuildingInstanceBytes,
    &structure_proc_empty,
    &windmill_dt,
    &windmill_first_move,
    &structure_proc_empty,
    nullptr,
};
