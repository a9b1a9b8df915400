// The mailbox window (kind 11) and the music list window (kind 21): grid windows over the item
// tag and the hand; the tag moves the cursor, opens the menus and acts, the windows draw their
// cells and step between their states.
#pragma once

#include <cstdint>

struct PlayState;
struct submenu_manager;

struct mailbox_record {
    // 1 after construction, 0 once back in the main state after a child window.
    uint8_t refresh;
    // Set: the mailbox's letters move into the pockets one by one until it is empty.
    uint8_t auto_move;
    // Set: the panel's extra piece is drawn.
    uint8_t post_mark;
    // 1 while letters are being moved into the pockets.
    uint8_t busy;
    uint8_t spare1[4];
    // Letters marked by the item tag (bit n slot n).
    uint16_t marked_slots;
    // The move state the item tag keeps: 0 none (the marked letters are highlighted), 1 the marked
    // letters go at the pocket's action timer's end (they shrink with it), 2 they are being moved
    // into the pockets.
    int32_t mark_mode;
    int32_t (*last_letter_proc)(void);
};

inline constexpr int32_t kMusicSongs = 55;
inline constexpr uint16_t kMusicItemBase = 0x2A00;

struct music_list_record {
    uint8_t name[16];
    uint16_t name_width;
    int16_t current_song;
    uint32_t marked[2];
};

void mailbox_ct(submenu_manager* manager);
void mailbox_dt(submenu_manager* manager);
void mailbox_set(submenu_manager* manager);
void mailbox_move(submenu_manager* manager);
void mailbox_draw(submenu_manager* manager, PlayState* play);
mailbox_record* mailbox_window_record(submenu_manager* manager);
// The highest mailbox slot holding a letter (0 when none does).
int32_t mailbox_last_letter(void);
// The mailbox's letter slot n of the house the mailbox belongs to (null outside 0-9).
uint8_t* mailbox_letter(int32_t slot);

void music_list_ct(submenu_manager* manager);
void music_list_dt(submenu_manager* manager);
void music_list_set(submenu_manager* manager);
void music_list_move(submenu_manager* manager);
void music_list_draw(submenu_manager* manager, PlayState* play);
music_list_record* music_list_window_record(submenu_manager* manager);
int32_t music_list_owned(int32_t song);
int32_t music_list_marked(submenu_manager* manager, int32_t song);
// The item code of the song under the cursor (0x2A00 + cell; 0x2A00 without the tag).
uint16_t music_list_current_song(submenu_manager* manager);
// The mark's tint at a frame: primary and environment colours.
void music_list_mark_tint(uint32_t frame, uint8_t prim[3], uint8_t env[3]);
