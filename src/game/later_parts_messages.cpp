// Stand-ins of what the message window and the message table use of the parts not built yet: the
// villager actor (subsystem 18), the hand-over control (subsystem 20) and the special characters'
// option host (subsystem 19). Each forwards to its hook in later_message_hooks when a test sets
// one, else gives its least answer.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_messages.h"

MessageNeighbourHooks later_message_hooks{};

namespace {
MessageNeighbourHooks& message_hooks() { return later_message_hooks; }
} // namespace

// The villager actor's voice field (subsystem 18): none.
int16_t npc_actor_voice(Actor* actor) {
    if (message_hooks().npc_actor_voice) return message_hooks().npc_actor_voice(actor);
    LATER_REACHED();
    return 0;
}
LATER_CALL(18, npc_actor_voice);

// The record a villager actor is bound to (subsystem 18): none.
uint8_t* npc_actor_record(Actor* actor) {
    if (message_hooks().npc_actor_record) return message_hooks().npc_actor_record(actor);
    LATER_REACHED();
    return nullptr;
}
LATER_CALL(18, npc_actor_record);

// The hand-over control's service table (subsystem 20): no hand-over installed.
int32_t handover_has_giver(void) {
    if (message_hooks().handover_has_giver) return message_hooks().handover_has_giver();
    LATER_REACHED();
    return 0;
}
LATER_CALL(20, handover_has_giver);

// The voice option that the option host stores (subsystem 19): voices on.
int32_t player_voice_option(void) {
    if (message_hooks().player_voice_option) return message_hooks().player_voice_option();
    LATER_REACHED();
    return 0;
}
LATER_CALL(19, player_voice_option);

namespace later {

// The villager actor (subsystem 18): its binding to a villager record, and its room set-up.
void npc_record_binder(Actor*, int32_t) { LATER_REACHED(); }
void npc_room_setup(const void*, uint16_t) { LATER_REACHED(); }

} // namespace later

void later_message_slots(MessageServices& s) {
    LATER_SLOT(s, 18, npc_record_binder);
    LATER_SLOT(s, 18, npc_room_setup);
}
