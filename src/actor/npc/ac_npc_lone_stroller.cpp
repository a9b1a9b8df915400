// The fireworks watcher who strolls near its spot (profile 25, 0xD027).
#include "actor/npc/ac_npc_lone_stroller.h"

#include "actor/npc/npc_stroller.h"

namespace {

const NpcStroller kStroller = {{5711, 5726, 5696, 5741, 5756, 5771},
                               {{2, &npc_stroller_turn}, {2, &npc_stroller_walk}, {66, &npc_stroller_pause}},
                               41,
                               true};

} // namespace

const ActorProfile npc_lone_stroller_profile = npc_event_profile(25, &NpcStrollerFile<kStroller>::construct);
