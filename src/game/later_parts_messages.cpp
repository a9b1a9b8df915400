#include "game/later_parts.h"

MessageNeighbourHooks later_message_hooks{};
int32_t last_message_no = -1;

namespace {
MessageNeighbourHooks& message_hooks() { return later_message_hooks; }
} // namespace

void npc_actor_name(uint8_t* out, Actor* actor) {
    if (message_hooks().npc_actor_name) {
        message_hooks().npc_actor_name(out, actor);
        return;
    }
    for (int i = 0; i < 8; i++) out[i] = ' ';
}
void npc_actor_catchphrase(uint8_t* out, Actor* actor) {
    if (message_hooks().npc_actor_catchphrase) {
        message_hooks().npc_actor_catchphrase(out, actor);
        return;
    }
    for (int i = 0; i < 10; i++) out[i] = ' ';
}
int32_t npc_actor_kind_group(Actor* actor) {
    return message_hooks().npc_actor_kind_group ? message_hooks().npc_actor_kind_group(actor) : 2;
}
int32_t npc_actor_group_value(Actor* actor) {
    return message_hooks().npc_actor_group_value ? message_hooks().npc_actor_group_value(actor) : 2;
}
int16_t npc_actor_voice(Actor* actor) {
    return message_hooks().npc_actor_voice ? message_hooks().npc_actor_voice(actor) : 0;
}
int32_t handover_has_giver(void) {
    return message_hooks().handover_has_giver ? message_hooks().handover_has_giver() : 0;
}
uint8_t* npc_actor_record(Actor* actor) {
    return message_hooks().npc_actor_record ? message_hooks().npc_actor_record(actor) : nullptr;
}
void sound_set_voice_mode(int32_t mode) {
    if (message_hooks().sound_set_voice_mode) message_hooks().sound_set_voice_mode(mode);
}
void sound_set_speech_tone(int32_t tone) {
    if (message_hooks().sound_set_speech_tone) message_hooks().sound_set_speech_tone(tone);
}
int32_t player_voice_option(void) {
    return message_hooks().player_voice_option ? message_hooks().player_voice_option() : 0;
}
const uint8_t* travel_block_name(void) {
    return message_hooks().travel_block_name ? message_hooks().travel_block_name() : nullptr;
}
