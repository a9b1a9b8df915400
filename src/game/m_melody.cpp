/*
 * Converts melodies between packed and one-byte-per-note form and starts them in a voice. The town
 * tune is unpacked from the save into a shared buffer before each play, and actor calls first look
 * up the actor's voice. Starts and status queries go through a replaceable table, except for two
 * voices answered here.
 */
#include "game/m_melody.h"

#include "game/common_block.h"
#include "game/least_forms.h"
#include "game/m_actor.h"
#include "game/m_sound.h"
#include "game/svc_table.h"
#include "actor/npc/npc_actor.h"

#include <cstring>

namespace {

// The built-in default town tune: its notes are the game's data, which nothing gives, so all 0.
uint8_t g_default_melody[kMelodyNotes] = {};
// Static, so the notes remain valid after the call that starts them; the next town tune overwrites
// them.
uint8_t g_play_buffer[kMelodyNotes];

MelodySound melody_sound_program_table() { return {&least::sound_melody_start, &least::sound_melody_status}; }

int16_t npc_voice(const Actor* actor) {
    // The part must be tested before the cast, since only part 4 actors are read as npc_actor. A
    // result of 0 means no voice.
    if (actor == nullptr || actor->part != 4) return 0;
    return reinterpret_cast<const npc_actor*>(actor)->voice[0];
}

} // namespace

void score_unpack_melody_real(uint8_t* notes, const uint8_t* packed) {
    uint64_t value;
    std::memcpy(&value, packed, sizeof value);
    // Note 0 is shifted by 60 and note 15 by 0, so a value starting with hex digits 1, 2, 3 gives
    // notes 1, 2, 3.
    for (int i = 0; i < kMelodyNotes; i++) notes[i] = static_cast<uint8_t>((value >> (60 - 4 * i)) & 15);
}

void score_pack_melody(uint8_t* packed, const uint8_t* notes) {
    uint64_t value = 0;
    // The mask keeps a note from spilling into its neighbours: 18 is stored as 2.
    for (int i = 0; i < kMelodyNotes; i++) value |= static_cast<uint64_t>(notes[i] & 15) << (60 - 4 * i);
    std::memcpy(packed, &value, sizeof value);
}

void score_unpack_town_tune(uint8_t* notes) { score_unpack_melody_real(notes, common_data.save.town_melody); }
void score_pack_town_tune(const uint8_t* notes) { score_pack_melody(common_data.save.town_melody, notes); }
void score_reset_town_tune(void) { score_pack_town_tune(score_default_melody()); }
uint8_t* score_default_melody(void) {
    LEAST_FORM_REACHED();
    return g_default_melody;
}
LEAST_FORM_CALL(17, score_default_melody);

void score_play_town_tune(uint16_t voice) {
    score_unpack_town_tune(g_play_buffer);
    sound_melody_start(voice, g_play_buffer);
}

void score_play_npc_melody(const Actor* actor) {
    const int16_t voice = npc_voice(actor);
    if (voice != 0) score_play_town_tune(static_cast<uint16_t>(voice));
}

intptr_t score_play_notes_npc(const uint8_t* notes, const Actor* actor) {
    const int16_t voice = npc_voice(actor);
    return voice != 0 ? sound_melody_start(static_cast<uint16_t>(voice), notes) : reinterpret_cast<intptr_t>(notes);
}

MelodySound& melody_sound() { return service_table<MelodySound, melody_sound_program_table>(); }
// Replaces both procedures at once for all later calls.
void install_melody_sound(const MelodySound& table) { melody_sound() = table; }
int32_t sound_melody_start(uint16_t voice, const uint8_t* notes) {
    // The sound system never turns its special voices on: they answer 0 and 1 at once.
    if (voice == 254 || voice == 255) return voice - 254;
    return melody_sound().start(voice, notes);
}
int32_t sound_melody_status(void) { return melody_sound().status(); }
