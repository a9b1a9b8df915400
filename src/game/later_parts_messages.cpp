// Stand-ins of what the message window and the message table use of the parts not built yet: the
// special characters' option host (subsystem 19). Each forwards to its hook in later_message_hooks when a test sets
// one, else gives its least answer.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_messages.h"

MessageNeighbourHooks later_message_hooks{};

namespace {
MessageNeighbourHooks& message_hooks() { return later_message_hooks; }
} // namespace

// The voice option that the option host stores (subsystem 19): voices on.
int32_t player_voice_option(void) {
    if (message_hooks().player_voice_option) return message_hooks().player_voice_option();
    LATER_REACHED();
    return 0;
}
LATER_CALL(19, player_voice_option);

void later_message_slots(MessageServices&) {}
