// What the message window and the message table use of the parts not built yet: the hooks a test
// sets in later_message_hooks.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"
#include "game/svc_messages.h"

MessageNeighbourHooks later_message_hooks{};

void later_message_slots(MessageServices&) {}
