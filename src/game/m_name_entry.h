// The name entry window (window kind 4): a titled one-line panel whose text the keyboard edits in
// its name use. Seven uses: the player's name, the town's name, a word for a villager's record,
// something to say, a song request, a name and a destination.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

inline constexpr int32_t kNameEntryUses = 7;
inline constexpr int32_t kSongNames = 55;
inline constexpr int32_t kSongNameChars = 16;
inline constexpr uint16_t kSongItemBase = 0x2A00;
inline constexpr uint16_t kSongUnknown = 0x2A37;

struct name_entry_use {
    float text_x, text_y, text_scale;
    float title_x, title_y, title_scale;
    const char* title;
    int32_t title_length;
    int32_t length;     // characters of the text
    int32_t line_width; // pixels
    uint8_t colour[3];
    const char* panel; // the panel's display lists (asset name)
};
const name_entry_use& name_entry_use_of(int32_t use);

// The 55 song names of 16 characters, in song order (game data; none until set: no song
// matches). Copied into the window's own table when a song is requested.
void name_entry_set_song_names(const uint8_t* names);
// Declares the song names as game data.
void name_entry_data_tables(void);

// Opened with argument a the use and, for uses 3-6 (and as the reference of use 2), the caller's
// buffer as data. Use 4 leaves the song's item code in the first hand-over entry.
void name_entry_construct(submenu_manager* manager);
void name_entry_destruct(submenu_manager* manager);
void name_entry_set(submenu_manager* manager);
void name_entry_move(submenu_manager* manager);
void name_entry_draw(submenu_manager* manager, PlayState* play);
