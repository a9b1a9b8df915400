#include "game/later_parts.h"

MessageNeighbourHooks later_message_hooks{};
int32_t last_message_no = -1;

namespace {
MessageNeighbourHooks& message_hooks() { return later_message_hooks; }
} // namespace

int32_t handover_has_giver(void) {
    return message_hooks().handover_has_giver ? message_hooks().handover_has_giver() : 0;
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
