// The music: one sorted list of music requests whose first entry leads and is played, with five
// volume dips (ducks), and the selection that fills it with the town's hourly, room, shop and
// event songs and the hourly chime.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

inline constexpr uint8_t kBgmNoSong = 127;
inline constexpr int kBgmEntries = 14;

struct bgm_entry {
    uint8_t song;
    int16_t fade_out;
    int16_t cut_fade;
    int32_t category;
    int16_t lifetime;
    uint16_t flags;
    uint8_t priority;
};

enum : uint16_t {
    kBgmRemove = 0x001,
    kBgmVolumePending = 0x002,
    kBgmLeading = 0x004,
    kBgmCrossFade = 0x008,
    kBgmVolumeFade90 = 0x010,
    kBgmHalfVolume = 0x020,
    kBgmSilent = 0x040,
    kBgmUntilReplaced = 0x080,
    kBgmOneStep = 0x100,
};

// The list and its ducks.
bgm_entry bgm_template(uint8_t song, int16_t cut_fade);
int32_t bgm_add(const bgm_entry* entry, int32_t category, int16_t lifetime, uint16_t flags, uint8_t priority);
int32_t bgm_find(int32_t category, int32_t song, int32_t active_only, int32_t include_removed);
int32_t bgm_stop(int32_t category, int32_t song, int16_t fade, int32_t active_only);
int32_t bgm_count(void);
const bgm_entry* bgm_entry_at(int32_t index);
int32_t bgm_current_song(void);
void bgm_volume_update(int32_t song, int32_t fade90, int32_t half);
void bgm_mark_return(int32_t song, int32_t category);
void bgm_duck_a_on(void);
void bgm_duck_a_off(void);
void bgm_duck_b_on(void);
void bgm_duck_b_off(void);
void bgm_talk_start(void);
void bgm_talk_end(void);
// The talk duck: 0 none, 1 a talk started, 3 it ended.
int32_t bgm_talk_state(void);
void bgm_duck_d_on(void);
void bgm_duck_d_off(void);
void bgm_set_duck_e(int32_t state);
// The manager's request bytes: byte 2 is set by the shop assistant's goodbye; nothing in the
// list's step reads them.
void bgm_set_request_byte_2(void);
// A scene change: duck E switches off (state 5).
void bgm_scene_change(void);
void bgm_positional_song_set(const Vec3f* position, uint8_t song, int32_t value, const void* object);
void bgm_positional_song_hold(void);
void bgm_positional_song_release(void);
void bgm_request_variation(int32_t value);
void bgm_set_sound_scene(int32_t mode);
void bgm_list_clear(void);
void bgm_list_reset(void);
void bgm_list_step(void);

// Starts and stops by category.
int32_t bgm_start_kind0(int32_t song, int16_t cut_fade);
int32_t bgm_start_kind0_once(int32_t song, int16_t cut_fade);
int32_t bgm_stop_kind0(int32_t song);
void bgm_start_kind1(int32_t cut_fade);
int32_t bgm_stop_kind1(void);
int32_t bgm_start_kind2(int16_t cut_fade);
int32_t bgm_start_kind2_timed(int16_t cut_fade, int16_t lifetime, uint8_t priority);
int32_t bgm_start_kind2_until_replaced(int16_t cut_fade);
int32_t bgm_stop_kind2(void);
void bgm_start_kind3(int32_t song, int32_t cut_fade);
int32_t bgm_stop_kind3(int32_t song, int16_t fade);
int32_t bgm_start_kind4(int32_t song, int16_t cut_fade);
int32_t bgm_stop_kind4(int32_t song, int16_t fade);
int32_t bgm_start_kind5(int16_t cut_fade);
int32_t bgm_stop_kind5(void);
int32_t bgm_start_kind6(int32_t song, int16_t cut_fade);
int32_t bgm_stop_kind6(int32_t song, int16_t fade);
int32_t bgm_start_kind7(void);
int32_t bgm_stop_kind7(void);
int32_t bgm_start_kind8(int16_t cut_fade);
int32_t bgm_start_kind8_until_replaced(int16_t cut_fade);
int32_t bgm_stop_kind8(void);
int32_t bgm_start_kind9(int32_t song, int16_t cut_fade, uint8_t priority);
int32_t bgm_stop_kind9(int32_t song, int16_t fade);
int32_t bgm_start_kind10(int32_t song, int16_t cut_fade, uint16_t flags, uint8_t priority);
int32_t bgm_stop_kind10(int32_t song, int16_t fade);
int32_t bgm_start_kind11(int32_t song, int16_t cut_fade);
int32_t bgm_stop_kind11(int32_t song, int16_t fade);

// The selection, run from the game-state frame.
void bgm_boot(void);
void bgm_state_start(void);
void bgm_state_end(void);
void bgm_main(void);
void bgm_reset(void);
// The tool words of the player's net (group 1) and rod (group 2) actions: 1 when a group begins,
// 3 when it ends; other groups are ignored.
void bgm_tool_state(int32_t group, int32_t value);
int32_t bgm_tool_word(int32_t group);
void bgm_play_mode_start(void);
void bgm_play_mode_end(void);
void bgm_play_mode_count(void);
int32_t bgm_play_mode_counter(void);
void bgm_set_weather_ambience(void);
void clock_swap_field_layer(PlayState* play);
void clock_swap_cancel(void);
// A date that moved into another season term during play: the clock takes the new term and, when
// its item layer differs, the present layer is swapped for it.
void clock_follow_season_term(PlayState* play);
// The pending field item-layer swap that the actor walk runs (null: none).
extern void (*field_item_layer_swap)(void);

// Date-time packing of the selection's window tests (second bits 0-5 up to month bits 22-25).
uint32_t bgm_pack_time(int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
