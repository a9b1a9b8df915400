// Furniture music: disc players play their disc's song and the music maker song 27, one at a
// time, through the music manager's category 3 and its positional song.
#include <cstring>

#include "actor/furniture/furniture_manager.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_npc_island.h"
#include "game/m_sound.h"
#include "static/gamemath/gamemath.h"

namespace {

// Song 27 is the one song played without a hold on the positional song, so the code below tests
// for it wherever a hold, a release or a position is involved.
constexpr int32_t kSong27 = 27;
// Both ends are included, so there are 0x37 = 55 discs, the count the song loops below use.
constexpr uint16_t kFirstDisc = 0x2A00, kLastDisc = 0x2A36;

bool plays_music(const FurnitureSlot* s) {
    return (furniture_record(s->furniture)->flags & (kFurnitureDiscPlayer | kFurnitureMusicMaker)) != 0;
}
bool is_disc_player(const FurnitureSlot* s) {
    return (furniture_record(s->furniture)->flags & kFurnitureDiscPlayer) != 0;
}
bool is_disc(uint16_t code) { return code >= kFirstDisc && code <= kLastDisc; }
// Song n is bit n % 32 of word n / 32, so song 40 is bit 8 of word 1. A null list owns nothing.
bool owns(const uint32_t* songs, int32_t n) { return songs != nullptr && ((songs[n / 32] >> (n % 32)) & 1) != 0; }

void music_started() { bgm_positional_song_hold(); }
void music_ended() { bgm_positional_song_release(); }

} // namespace

// Only records the wish: a later request overwrites an earlier one, and nothing sounds or stops
// until furniture_music_apply runs. Song -1 asks for silence.
void furniture_music_request(FurnitureManager* m, FurnitureSlot* slot, int32_t song, int16_t delay) {
    m->music_change = 1;
    m->music_delay = delay;
    m->song = song;
    m->music_slot = slot;
}

// Carries out the recorded request once and clears music_change, so further calls do nothing until
// the next request. The old song is stopped before a new one starts, which keeps a single song in
// category 3.
void furniture_music_apply(FurnitureManager* m) {
    if (!m->music_change) return;
    if (m->music_on) {
        bgm_stop_kind3(m->playing_song & 0xFF, 0);
        if (m->song == -1) {
            music_ended();
            m->music_on = 0;
            m->playing_slot = nullptr;
            m->playing_song = -1;
            m->music_change = 0;
            return;
        }
        // Going from one disc to another releases here and holds again below, so holds do not pile
        // up. Going from a disc to song 27 releases without a new hold.
        if (m->playing_song != kSong27) music_ended();
    } else if (m->song == -1) {
        // Silence was asked for while nothing played, so the request is dropped without a stop or
        // a release.
        m->music_change = 0;
        m->playing_song = -1;
        return;
    }
    bgm_start_kind3(m->song & 0xFF, 0);
    if (m->song != kSong27) music_started();
    m->playing_slot = m->music_slot;
    m->music_on = 1;
    m->playing_song = m->song;
    m->music_change = 0;
}

// Switches off every live music player and marks each as listening. The loop can also hit the
// starting slot, so that one is switched on only afterwards.
void furniture_music_one_at_a_time(FurnitureSlot* starting) {
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        FurnitureSlot* s = &furniture_slots[i];
        if (!furniture_slot_live[i] || !plays_music(s)) continue;
        s->switch_on = 0;
        s->listening = 1;
    }
    starting->switch_on = 1;
    starting->listening = 1;
}

// Acts only when this slot is the source of the music now playing; removing any other player
// leaves the song alone. The music maker goes through a stop request applied at once, so the stop
// does not wait for a later apply.
void furniture_music_stop_at_removal(FurnitureManager* m, FurnitureSlot* s) {
    if (m->playing_slot != s || !m->music_on) return;
    const uint16_t flags = furniture_record(s->furniture)->flags;
    if (flags & kFurnitureDiscPlayer) {
        bgm_stop_kind3(m->song & 0xFF, 0);
        const bool was_27 = m->song == kSong27;
        m->playing_song = -1;
        m->music_on = 0;
        m->playing_slot = nullptr;
        if (!was_27) music_ended();
    } else if (flags & kFurnitureMusicMaker) {
        furniture_music_request(m, s, -1, 0);
        furniture_music_apply(m);
    }
}

// Gives the positional song its place from the playing slot. Outdoors, in silence and for song 27
// no position is set.
void furniture_music_source(FurnitureManager* m) {
    if (m->outdoor || !m->music_on || m->playing_slot == nullptr || m->song == kSong27) return;
    const FurnitureSlot* s = m->playing_slot;
    bgm_positional_song_set(&s->position, static_cast<uint8_t>(m->playing_song & 0xFF),
                            furniture_music_kind(s->furniture), s);
}

void furniture_music_disc_setup(FurnitureManager* m, FurnitureSlot* s, int32_t argument) {
    if (argument == 1) {
        const uint32_t* songs = furniture_room_of_scene(m->scene).songs;
        int32_t owned = 0;
        for (int32_t n = 0; n < 55; n++) owned += owns(songs, n) ? 1 : 0;
        if (owned > 0) {
            // Picks a rank among the owned songs, not a song number. With songs 3, 10 and 20 owned
            // and a random 0.5, the rank is 1, which the next loop turns into song 10, disc
            // 0x2A0A.
            const int32_t rank = static_cast<int32_t>(random_float01() * static_cast<float>(owned));
            for (int32_t n = 0, seen = 0; n < 55; n++)
                if (owns(songs, n) && seen++ == rank) s->stored_items[0] = static_cast<uint16_t>(kFirstDisc + n);
        }
        s->switch_on = s->listening = 0;
    } else if (s->switch_on == 1) {
        // A player left switched on does not start its song here; it only gets marked as pending.
        s->music_pending = 1;
    }
}

void furniture_music_construct(FurnitureManager* m, int32_t scene) {
    const FurnitureRoomRecords room = furniture_room_of_scene(scene);
    if (room.music != nullptr) {
        room_sound_record()->music[0] = room.music[0];
        room_sound_record()->music[1] = room.music[1];
    }
    // With a song list, discs whose song is not owned are taken out of their players first. The
    // pass after this one then sees those players as empty and silences them too.
    if (room.songs != nullptr) {
        std::memcpy(m->owned_songs, room.songs, sizeof m->owned_songs);
        for (int32_t i = 0; i < furniture_slot_count; i++) {
            FurnitureSlot* s = &furniture_slots[i];
            if (!furniture_slot_live[i] || !is_disc_player(s) || s->stored_items[0] == 0) continue;
            if (is_disc(s->stored_items[0]) && owns(room.songs, s->stored_items[0] - kFirstDisc)) continue;
            if (!is_disc(s->stored_items[0])) continue;
            s->stored_items[0] = 0;
            if (s->switch_on) s->switch_on = 0;
            s->music_pending = 0;
        }
    }
    bool first = true;
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        FurnitureSlot* s = &furniture_slots[i];
        if (!furniture_slot_live[i] || !is_disc_player(s)) continue;
        // A player without a disc cannot stay on, wait to start or count as listening.
        if (!is_disc(s->stored_items[0])) s->switch_on = s->listening = 0, s->music_pending = 0;
        if (scene != 48) continue;
        // In scene 48 the first live disc player gets the island song's disc and is set to start;
        // the others are switched off, so only one can play.
        if (first) {
            s->switch_on = 1;
            s->stored_items[0] = static_cast<uint16_t>(kFirstDisc + npc_island_song());
            s->music_pending = 1;
            first = false;
        } else {
            s->switch_on = 0;
            s->music_pending = 0;
        }
    }
}

// Takes out each disc whose song is missing from the list; a null list therefore empties every
// disc player. If the player was on, all music players go off and the song stops at once.
void furniture_music_remove_unowned(FurnitureManager* m, const uint32_t* songs) {
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        FurnitureSlot* s = &furniture_slots[i];
        if (!furniture_slot_live[i] || !is_disc_player(s) || !is_disc(s->stored_items[0])) continue;
        if (owns(songs, s->stored_items[0] - kFirstDisc)) continue;
        if (s->switch_on) {
            for (int32_t j = 0; j < furniture_slot_count; j++)
                if (furniture_slot_live[j] && plays_music(&furniture_slots[j])) furniture_slots[j].switch_on = 0;
            s->stored_items[0] = 0;
            furniture_music_request(m, s, -1, 0);
            furniture_music_apply(m);
        } else {
            s->stored_items[0] = 0;
        }
        sound_source_se_start(23, &s->position);
        s->switch_on = 0;
        s->listening = 1;
    }
}

void furniture_music_maker_step(FurnitureSlot* slot, FurnitureManager* m) {
    // A pending start only files the request and returns; furniture_music_apply has to be called
    // elsewhere for it to sound.
    if (slot->music_pending) {
        furniture_music_request(m, slot, kSong27, 0);
        slot->music_pending = 0;
        return;
    }
    if (!slot->listening) return;
    // Kept because furniture_music_one_at_a_time writes 1 to the switch; the value read here is
    // put back at the end.
    const uint8_t on = slot->switch_on;
    if (on) {
        furniture_music_one_at_a_time(slot);
        furniture_music_request(m, slot, kSong27, 0);
    } else {
        for (int32_t i = 0; i < furniture_slot_count; i++) {
            FurnitureSlot* s = &furniture_slots[i];
            if (furniture_slot_live[i] && s != slot && plays_music(s)) {
                s->switch_on = 0;
                s->listening = 1;
            }
        }
        furniture_music_request(m, slot, -1, 0);
    }
    furniture_music_apply(m);
    slot->switch_on = on;
}

void furniture_music_use_switch(FurnitureManager* m, FurnitureSlot* slot, bool on) {
    if (on) {
        furniture_music_one_at_a_time(slot);
        // Disc codes become song numbers by subtracting 0x2980, so 0x2A00 gives 128 and 0x2A36
        // gives 182. They fit in the byte passed to the music manager and cannot meet song 27.
        // Unlike switching off, this start is not applied here and carries a delay of 30.
        furniture_music_request(m, slot, slot->stored_items[0] - 0x2980, 30);
        sound_source_se_start(22, &slot->position);
        return;
    }
    for (int32_t i = 0; i < furniture_slot_count; i++) {
        FurnitureSlot* s = &furniture_slots[i];
        if (furniture_slot_live[i] && plays_music(s)) {
            s->switch_on = 0;
            s->listening = 1;
        }
    }
    furniture_music_request(m, slot, -1, 0);
    furniture_music_apply(m);
    sound_source_se_start(23, &slot->position);
}

// Affects every live slot with this furniture number. It changes the switches only and files no
// music request.
void furniture_kind_switch_off(uint16_t number) {
    for (int32_t i = 0; i < furniture_slot_count; i++)
        if (furniture_slot_live[i] && furniture_slots[i].furniture == number) {
            furniture_slots[i].switch_on = 0;
            furniture_slots[i].listening = 1;
        }
}

// Asks the music manager what is sounding, not the furniture manager's own playing_song.
bool furniture_song_is_27(void) { return bgm_current_song() == kSong27; }
