// The music request list: sorted entries, the ducks, and the per-frame step that starts, stops
// and sets the volume of the music through the sound wrappers.
#include "game/m_bgm.h"

#include "game/common_block.h"
#include "game/m_sound.h"

#include <algorithm>
#include <cstring>

namespace {

// Songs that ignore duck C (the talk dip), stored as a string of song numbers.
constexpr char kTalkDuckFree[] = "\x28\x49\x44\x4A\x4C\x4B\x31\x32\x47\x40\x42\x4E\x7A\x7D"
                                 "\x5C\x5D\x5E\x5F\x60\x61\x62\x63\x64\x65\x66\x67\x68\x69\x6A\x6B"
                                 "\x6C\x6D\x6E\x6F\x70\x71\x72\x73\x74\x75\x76\x77\x78\x79";
// The minus one leaves out the string's closing zero byte, as does the search in in_duck_free.
static_assert(sizeof(kTalkDuckFree) - 1 == 44);

// One stage of the volume chain. A negative level takes no part; changed marks a stage whose new
// level or fade has to be sent in this step.
struct Level {
    float level = -1.0f;
    int16_t fade = 0;
    bool changed = false;
};

// The volume a duck allows while it is on, and the fades used when it switches on and off.
struct Duck {
    float on_level;
    int16_t on_fade, off_fade;
};
constexpr Duck kDucks[4] = {{0.6f, 300, 35}, {0.65f, 100, 17}, {0.7f, 30, 30}, {0.7f, 30, 30}};

// entries is sorted by category and then priority, both ascending, and the first count places are
// in use. The request flags are raised by calls or earlier parts of the step, then sent and
// cleared by bgm_list_step. positional_object is kept as a bare pointer, so the object must last
// until the step has used it.
struct BgmList {
    bgm_entry entries[kBgmEntries];
    int32_t count;
    int32_t duck[5]; // A-D: 0 off, 1 switch on, 2 on, 3 switch off; E also 4 on, 5 switch off
    bool stop_request;
    int16_t stop_fade;
    bool start_request;
    uint8_t start_song;
    bool start_cross;
    Level levels[6]; // leading, ducks A-E
    bool attenuation_request;
    int32_t attenuation_step;
    bool positional;
    Vec3f positional_pos;
    uint8_t positional_song;
    int32_t positional_value;
    const void* positional_object;
    bool positional_held;
    bool hold_request, release_request;
    bool layer_request;
    int32_t layer_mode;
    int32_t variation_countdown;
    int32_t variation_value;
    uint8_t request_bytes[4];
} list;

// The range check comes first because memchr compares just the low byte of its argument; without
// it a value such as 296 would match 40.
bool in_duck_free(int32_t song) {
    return song > 0 && song < 128 && std::memchr(kTalkDuckFree, song, sizeof(kTalkDuckFree) - 1) != nullptr;
}
// Songs in this range get no volume request when they start, and releasing ducks A to D sends no
// volume while one is first in the list.
bool quiet_volume_song(int32_t song) { return song >= 128 && song <= 182; }

bool removed(const bgm_entry& e) { return (e.flags & kBgmRemove) != 0; }

int32_t add_song(int32_t category, int32_t song, int16_t cut_fade, int16_t lifetime, uint16_t flags, uint8_t priority) {
    const bgm_entry e = bgm_template(static_cast<uint8_t>(song), cut_fade);
    return bgm_add(&e, category, lifetime, flags, priority);
}
// A request that holds the lead without a song. While it is first, the entries behind it stay in
// the list but aren't heard.
int32_t add_silent(int32_t category, int16_t cut_fade, uint16_t flags = kBgmSilent, int16_t lifetime = -1,
                   uint8_t priority = 255) {
    return add_song(category, kBgmNoSong, cut_fade, lifetime, flags, priority);
}

// Volume stage order: leading, A, B, C, D, E.
void volume_step() {
    bgm_entry* first = list.count > 0 ? &list.entries[0] : nullptr;
    Level& lead = list.levels[0];
    // The level is 0.5 or 1.0 by the half-volume flag. That flag stays on the entry, while the two
    // flags cleared below last for one step.
    if (first != nullptr && (first->flags & kBgmVolumePending) != 0) {
        lead.level = (first->flags & kBgmHalfVolume) != 0 ? 0.5f : 1.0f;
        lead.fade = (first->flags & kBgmVolumeFade90) != 0 ? 90 : 0;
        lead.changed = true;
    }
    for (int i = 0; i < list.count; i++) list.entries[i].flags &= ~(kBgmVolumePending | kBgmVolumeFade90);
    const int32_t song = bgm_current_song();
    // With silence in the lead the negative level makes the later stages drop out, so no volume is
    // sent at the end.
    if (song == -1) lead.level = -1.0f;
    const bool quiet = first != nullptr && quiet_volume_song(first->song);
    for (int d = 0; d < 4; d++) {
        Level& l = list.levels[d + 1];
        // Requests 1 and 3 become the resting states 2 and 0, so the level and its fade are sent
        // once per switch.
        if (list.duck[d] == 1) {
            list.duck[d] = 2;
            l = {kDucks[d].on_level, kDucks[d].on_fade, true};
        } else if (list.duck[d] == 3) {
            list.duck[d] = 0;
            l = {-1.0f, kDucks[d].off_fade, !quiet};
        }
    }
    Level& e = list.levels[5];
    // The level depends on which request came in, 0.0 for 2 and 0.5 for 1 or 3. State 4 no longer
    // tells them apart, but the stage keeps the level.
    if (list.duck[4] >= 1 && list.duck[4] <= 3) {
        e = {list.duck[4] == 2 ? 0.0f : 0.5f, 2, true};
        list.duck[4] = 4;
    } else if (list.duck[4] == 5) {
        list.duck[4] = 0;
        e = {-1.0f, 2, true};
    }
    // Running minimum over the stages; -1 levels take no part.
    float upto[6];
    // Ducks don't multiply; the lowest level wins. A lead at 1.0 with duck A (0.6) and the talk
    // duck (0.7) gives 0.6, and a lead at 0.5 stays at 0.5. upto[s] is the result with the stages
    // up to s counted.
    float m = lead.level;
    upto[0] = m;
    for (int s = 1; s < 6; s++) {
        const Level& l = list.levels[s];
        bool skip = l.level < 0.0f || m < 0.0f;
        // A skipped stage passes the minimum on unchanged: song 40 ignores ducks A and B.
        if ((s == 1 || s == 2) && song == 40) skip = true;
        if (s == 3 && in_duck_free(song)) skip = true;
        if (!skip) m = std::min(m, l.level);
        upto[s] = m;
    }
    bool has = false;
    float out = 0.0f;
    int16_t fade = 0;
    // The last changed stage supplies the fade, so when several change in one step the later one
    // sets the speed.
    for (int s = 0; s < 4; s++)
        if (list.levels[s].changed) {
            has = true;
            out = upto[s];
            fade = list.levels[s].fade;
        }
    if (list.levels[4].changed) {
        has = true;
        out = upto[4];
        fade = 30;
    }
    if (e.changed) {
        has = true;
        out = upto[5];
        fade = e.fade;
    }
    if (has) {
        // A change in an early stage must not lift a later duck that is still on. When a new song
        // sets the lead to 1.0 during a talk, upto[0] would be 1.0; taking upto[3] keeps the 0.7.
        if (list.duck[4] == 4)
            out = upto[5];
        else if (list.duck[3] == 2)
            out = upto[4];
        else if (list.duck[2] == 2)
            out = upto[3];
        else if (list.duck[1] == 2)
            out = upto[2];
        else if (list.duck[0] == 2)
            out = upto[1];
    }
    if (has && out >= 0.0f) sound_set_master_volume(out, fade);
    for (Level& l : list.levels) l.changed = false;
}

} // namespace

// Sets just song and cut_fade apart from the defaults; bgm_add overwrites category, lifetime,
// flags and priority with its own arguments.
bgm_entry bgm_template(uint8_t song, int16_t cut_fade) {
    bgm_entry e{kBgmNoSong, 360, 360, 0, -1, 0, 255};
    e.song = song;
    e.cut_fade = cut_fade;
    return e;
}

// Inserts behind entries of equal category and priority, so the older request keeps its place.
// Priority 5 in category 10 goes after category 9 and after priorities up to 5, but before
// category 11. A full list returns -1 and drops the request. The index returned holds until the
// next insertion or removal.
int32_t bgm_add(const bgm_entry* entry, int32_t category, int16_t lifetime, uint16_t flags, uint8_t priority) {
    if (list.count >= kBgmEntries) return -1;
    int32_t at = 0;
    while (at < list.count) {
        const bgm_entry& e = list.entries[at];
        if (e.category > category || (e.category == category && e.priority > priority)) break;
        at++;
    }
    std::memmove(&list.entries[at + 1], &list.entries[at], (list.count - at) * sizeof(bgm_entry));
    bgm_entry& n = list.entries[at];
    n = *entry;
    n.category = category;
    n.lifetime = lifetime;
    n.flags = flags;
    n.priority = priority;
    list.count++;
    return at;
}

// Returns the first match in list order. kBgmNoSong stands for any song within a category, and a
// category of 12 or more stands for any category, though then a song must be named. active_only
// passes over entries that end by themselves, those with a lifetime or kBgmUntilReplaced.
int32_t bgm_find(int32_t category, int32_t song, int32_t active_only, int32_t include_removed) {
    if (category >= 12 && song == kBgmNoSong) return -1;
    for (int32_t i = 0; i < list.count; i++) {
        const bgm_entry& e = list.entries[i];
        if (category < 12 && e.category != category) continue;
        if (song != kBgmNoSong && e.song != song) continue;
        if (active_only && (e.lifetime != -1 || (e.flags & kBgmUntilReplaced) != 0)) continue;
        if (!include_removed && removed(e)) continue;
        return i;
    }
    return -1;
}

// Just marks the entry; bgm_list_step takes it out. The fade matters if the entry is leading and
// audible, since otherwise there is nothing to fade.
int32_t bgm_stop(int32_t category, int32_t song, int16_t fade, int32_t active_only) {
    const int32_t i = bgm_find(category, song, active_only, 0);
    if (i < 0) return -1;
    list.entries[i].flags |= kBgmRemove;
    list.entries[i].fade_out = fade;
    return i;
}

int32_t bgm_count(void) { return list.count; }
const bgm_entry* bgm_entry_at(int32_t index) {
    return index >= 0 && index < list.count ? &list.entries[index] : nullptr;
}

// Goes by the leading flag and not by index 0, because a request added since the last step may
// already stand in front of the song that is playing. Silence, or no lead, gives -1.
int32_t bgm_current_song(void) {
    for (int32_t i = 0; i < list.count; i++) {
        const bgm_entry& e = list.entries[i];
        if ((e.flags & kBgmLeading) == 0) continue;
        if (e.song == kBgmNoSong || (e.flags & kBgmSilent) != 0) return -1;
        return e.song;
    }
    return -1;
}

// The pending flag has effect if the entry is first at the next step. Otherwise it is cleared
// there, but the half-volume flag stays and is used when the entry does take the lead.
void bgm_volume_update(int32_t song, int32_t fade90, int32_t half) {
    const int32_t i = bgm_find(10, song, 0, 0);
    if (i < 0) return;
    bgm_entry& e = list.entries[i];
    if (fade90) e.flags |= kBgmVolumeFade90;
    if (half)
        e.flags |= kBgmHalfVolume;
    else
        e.flags &= ~kBgmHalfVolume;
    e.flags |= kBgmVolumePending;
}

// Looks among removed entries too, because slots_step has already stopped the song. The marks go
// to the entries behind it, one of which may be the next lead.
void bgm_mark_return(int32_t song, int32_t category) {
    const int32_t i = bgm_find(category, song, 0, 1);
    if (i < 0) return;
    for (int32_t j = i + 1; j < list.count; j++)
        if (list.entries[j].category >= 9 && list.entries[j].category <= 11)
            list.entries[j].flags |= kBgmCrossFade | kBgmVolumeFade90;
}

void bgm_duck_a_on(void) { list.duck[0] = 1; }
void bgm_duck_a_off(void) { list.duck[0] = 3; }
void bgm_duck_b_on(void) { list.duck[1] = 1; }
void bgm_duck_b_off(void) { list.duck[1] = 3; }
void bgm_talk_start(void) { list.duck[2] = 1; }
// The test keeps an idle duck from entering its switch-off state, which would send a volume change
// for a talk that never started.
void bgm_talk_end(void) {
    if (list.duck[2] != 0) list.duck[2] = 3;
}
int32_t bgm_talk_state(void) { return list.duck[2]; }
void bgm_duck_d_on(void) { list.duck[3] = 1; }
void bgm_duck_d_off(void) {
    if (list.duck[3] != 0) list.duck[3] = 3;
}
void bgm_set_duck_e(int32_t state) { list.duck[4] = state; }
void bgm_set_request_byte_2(void) { list.request_bytes[2] = 1; }
void bgm_scene_change(void) { bgm_set_duck_e(5); }

// Lasts for one step unless the song is held, so the caller has to repeat it each frame or call
// bgm_positional_song_hold.
void bgm_positional_song_set(const Vec3f* position, uint8_t song, int32_t value, const void* object) {
    list.positional = true;
    list.positional_pos = *position;
    list.positional_song = song;
    list.positional_value = value;
    list.positional_object = object;
}
void bgm_positional_song_hold(void) { list.hold_request = true; }
void bgm_positional_song_release(void) { list.release_request = true; }

// The count goes down at the end of each list step, so 0 is sent in the next step and other values
// one step later. A second call before then replaces the first.
void bgm_request_variation(int32_t value) {
    list.variation_countdown = value == 0 ? 1 : 2;
    list.variation_value = value;
}
void bgm_set_sound_scene(int32_t mode) { sound_set_scene_mode(mode); }

void bgm_list_clear(void) { list = {}; }

// Entries are marked and not erased, so the leading song still gets its fade from the next step.
// bgm_list_clear, in contrast, drops everything without a stop request.
void bgm_list_reset(void) {
    for (int32_t i = 0; i < list.count; i++) {
        list.entries[i].flags |= kBgmRemove;
        list.entries[i].fade_out = 360;
    }
    bgm_duck_a_off();
    bgm_duck_b_off();
    bgm_talk_end();
    bgm_duck_d_off();
    list.duck[4] = 5;
}

void bgm_list_step(void) {
    // 1-2: the positional song, then what stops the music.
    if (list.positional_held) list.positional = true;
    // Finds the entry that led after the last step. Its flag still marks it even if new requests
    // now stand before it.
    int32_t lead = -1;
    for (int32_t i = 0; i < list.count; i++)
        if ((list.entries[i].flags & kBgmLeading) != 0) {
            lead = i;
            break;
        }
    // A silent lead has no music to stop. For an audible one there are two cases: a live entry now
    // in front cuts it with the newcomer's cut_fade, or it was removed and ends with its own
    // fade_out. A kBgmOneStep entry is left out so that its song isn't stopped when the entry
    // goes.
    if (lead >= 0 && (list.entries[lead].flags & kBgmSilent) == 0) {
        int32_t earlier = -1;
        for (int32_t i = 0; i < lead; i++)
            if (!removed(list.entries[i])) {
                earlier = i;
                break;
            }
        if (earlier >= 0) {
            list.stop_request = true;
            list.stop_fade = list.entries[earlier].cut_fade;
        } else if (removed(list.entries[lead]) && (list.entries[lead].flags & kBgmOneStep) == 0) {
            list.stop_request = true;
            list.stop_fade = list.entries[lead].fade_out;
        }
    }
    // 3: removals.
    for (int32_t i = list.count - 1; i >= 0; i--)
        if (removed(list.entries[i])) {
            // Going from the end keeps the indexes still to be visited valid. Removal comes after
            // the stop test, which needs the old lead and its fade.
            std::memmove(&list.entries[i], &list.entries[i + 1], (list.count - i - 1) * sizeof(bgm_entry));
            list.count--;
        }
    // 4: the lead.
    if (list.count > 0 && (list.entries[0].flags & kBgmLeading) == 0) {
        // An entry without the flag in first place has just taken the lead. A silent one gets the
        // flag but starts nothing.
        bgm_entry& first = list.entries[0];
        if ((first.flags & kBgmSilent) == 0) {
            list.start_request = true;
            list.start_song = first.song;
            list.start_cross = (first.flags & kBgmCrossFade) != 0;
            if (!quiet_volume_song(first.song)) first.flags |= kBgmVolumePending;
        }
        for (int32_t i = 0; i < list.count; i++) list.entries[i].flags &= ~kBgmLeading;
        first.flags |= kBgmLeading;
        // Cross-fade marks count for one handover. start_cross has already saved the new lead's,
        // and the others are dropped so they don't affect a later change.
        for (int32_t i = 0; i < list.count; i++) list.entries[i].flags &= ~kBgmCrossFade;
    }
    // 5: the attenuation from duck E.
    switch (list.duck[4]) {
    case 1:
    case 3:
        list.attenuation_request = true;
        list.attenuation_step = 1;
        break;
    case 2:
        list.attenuation_request = true;
        list.attenuation_step = 2;
        break;
    case 5:
        list.attenuation_request = true;
        list.attenuation_step = 0;
        break;
    default: break;
    }
    // 6-7: volume and outputs.
    if (list.positional) {
        // The song plays as the music; the sound system turns it by the source's kind.
        sound_footstep_start(&list.positional_pos, list.positional_song, list.positional_value, list.positional_object);
        list.positional = false;
    }
    // Stands before the start below, so the request raised there is first handled one step later.
    // While song 43 plays with a nonzero mode the command is sent again in every step; mode 0 is
    // sent once.
    if (list.layer_request) {
        if (bgm_current_song() == 43 && list.layer_mode != 0) {
            sound_set_flag_commands(list.layer_mode);
        } else {
            if (bgm_current_song() == 43) sound_set_flag_commands(0);
            list.layer_request = false;
        }
    }
    // The stop is sent before the start, so in a change of song the new one is the last request of
    // the step.
    if (list.stop_request) {
        sound_music_request_3(list.stop_fade);
        list.stop_request = false;
    }
    if (list.start_request) {
        if (list.start_cross)
            sound_music_request_2(list.start_song);
        else
            sound_music_request_1(list.start_song);
        if (list.start_song == 43) {
            list.layer_request = true;
            list.layer_mode = common_data.save.header.scene == 27 ? 1 : 0;
        }
        list.start_request = false;
    }
    if (list.attenuation_request) {
        sound_set_music_attenuation(list.attenuation_step);
        list.attenuation_request = false;
    }
    volume_step();
    if (list.variation_countdown > 0 && --list.variation_countdown == 0) sound_set_ambient(list.variation_value);
    // 8: hold and release of the positional song.
    if (list.hold_request) list.positional_held = true;
    if (list.release_request) {
        list.positional_held = false;
        list.positional = false;
    }
    list.hold_request = list.release_request = false;
    // 9-11: lifetimes and the self-removing entries.
    for (int32_t i = 0; i < list.count; i++) {
        bgm_entry& e = list.entries[i];
        // A lifetime of 1 is marked at the end of its first step and taken out in the next, so it
        // can lead for one step. Values of 0 or below don't run out.
        if (e.lifetime > 0 && --e.lifetime == 0) e.flags |= kBgmRemove;
    }
    bool idle = sound_music_players_idle() != 0;
    for (int32_t i = 0; i < list.count; i++) {
        bgm_entry& e = list.entries[i];
        // Such an entry leaves when an audible lead stands before it or when the music players are
        // idle. A silence of this kind therefore lasts until the old music has ended, and the next
        // step can start the song behind it.
        if ((e.flags & kBgmUntilReplaced) == 0) continue;
        bool replaced = false;
        for (int32_t j = 0; j < i; j++)
            if ((list.entries[j].flags & kBgmLeading) != 0 && list.entries[j].song != kBgmNoSong &&
                (list.entries[j].flags & kBgmSilent) == 0)
                replaced = true;
        if (replaced || idle) {
            e.flags &= ~kBgmUntilReplaced;
            e.flags |= kBgmRemove;
        }
    }
    // Marked after it had its chance to lead and start its song. The next step removes the entry
    // without a stop request.
    for (int32_t i = 0; i < list.count; i++)
        if ((list.entries[i].flags & kBgmOneStep) != 0) list.entries[i].flags |= kBgmRemove;
}

// Starts and stops by category; songs without flags, silent entries with 0x040.
int32_t bgm_start_kind0(int32_t song, int16_t cut_fade) { return add_song(0, song, cut_fade, -1, 0, 255); }
int32_t bgm_start_kind0_once(int32_t song, int16_t cut_fade) {
    return add_song(0, song, cut_fade, -1, kBgmOneStep, 255);
}
int32_t bgm_stop_kind0(int32_t song) { return bgm_stop(0, song, 360, 0); }
// Refused while one is already live or while the play-mode counter runs, so repeated calls don't
// stack silences that a single stop would leave behind.
void bgm_start_kind1(int32_t cut_fade) {
    if (bgm_find(1, kBgmNoSong, 0, 0) < 0 && bgm_play_mode_counter() == 0)
        add_silent(1, static_cast<int16_t>(cut_fade));
}
int32_t bgm_stop_kind1(void) { return bgm_stop(1, kBgmNoSong, 360, 0); }
int32_t bgm_start_kind2(int16_t cut_fade) { return add_silent(2, cut_fade); }
int32_t bgm_start_kind2_timed(int16_t cut_fade, int16_t lifetime, uint8_t priority) {
    return add_silent(2, cut_fade, kBgmSilent, lifetime, priority);
}
int32_t bgm_start_kind2_until_replaced(int16_t cut_fade) {
    return add_silent(2, cut_fade, kBgmSilent | kBgmUntilReplaced);
}
// Ends just the permanent silence; timed and until-replaced entries of the category run out by
// themselves.
int32_t bgm_stop_kind2(void) { return bgm_stop(2, kBgmNoSong, 360, 1); }
void bgm_start_kind3(int32_t song, int32_t cut_fade) { add_song(3, song, static_cast<int16_t>(cut_fade), -1, 0, 255); }
int32_t bgm_stop_kind3(int32_t song, int16_t fade) { return bgm_stop(3, song, fade, 0); }
int32_t bgm_start_kind4(int32_t song, int16_t cut_fade) { return add_song(4, song, cut_fade, -1, 0, 255); }
int32_t bgm_stop_kind4(int32_t song, int16_t fade) { return bgm_stop(4, song, fade, 0); }
int32_t bgm_start_kind5(int16_t cut_fade) { return add_silent(5, cut_fade); }
// With active_only set, an entry that has a lifetime would be passed over; bgm_start_kind5 adds
// permanent ones, so they are found.
int32_t bgm_stop_kind5(void) { return bgm_stop(5, kBgmNoSong, 360, 1); }
int32_t bgm_start_kind6(int32_t song, int16_t cut_fade) { return add_song(6, song, cut_fade, -1, 0, 255); }
int32_t bgm_stop_kind6(int32_t song, int16_t fade) { return bgm_stop(6, song, fade, 0); }
int32_t bgm_start_kind7(void) { return add_silent(7, 2160); }
int32_t bgm_stop_kind7(void) { return bgm_stop(7, kBgmNoSong, 360, 0); }
int32_t bgm_start_kind8(int16_t cut_fade) { return add_silent(8, cut_fade); }
int32_t bgm_start_kind8_until_replaced(int16_t cut_fade) {
    return add_silent(8, cut_fade, kBgmSilent | kBgmUntilReplaced);
}
int32_t bgm_stop_kind8(void) { return bgm_stop(8, kBgmNoSong, 360, 1); }
// The caller's priority orders songs within the category, lower first, where most other kinds use
// 255 and keep their order of arrival.
int32_t bgm_start_kind9(int32_t song, int16_t cut_fade, uint8_t priority) {
    return add_song(9, song, cut_fade, -1, 0, priority);
}
int32_t bgm_stop_kind9(int32_t song, int16_t fade) { return bgm_stop(9, song, fade, 0); }
int32_t bgm_start_kind10(int32_t song, int16_t cut_fade, uint16_t flags, uint8_t priority) {
    return add_song(10, song, cut_fade, -1, flags, priority);
}
int32_t bgm_stop_kind10(int32_t song, int16_t fade) { return bgm_stop(10, song, fade, 0); }
int32_t bgm_start_kind11(int32_t song, int16_t cut_fade) { return add_song(11, song, cut_fade, -1, 0, 255); }
int32_t bgm_stop_kind11(int32_t song, int16_t fade) { return bgm_stop(11, song, fade, 0); }
