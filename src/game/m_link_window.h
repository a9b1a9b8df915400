// The hand-held link window (kind 26): the designs received over the link beside the player's
// own eight (the original design window below it keeps their copy); the hand carries a received
// design onto an own slot, and the confirmation window keeps or drops every change.
#pragma once

#include <cstdint>

struct PlayState;
struct TwoEndArena;
struct submenu_manager;

struct link_window {
    uint16_t mark_bits; // bit n: received design n marked
    uint16_t held_bits; // bit n: received design n in the hand
    // The received 544-byte design records (the request's data).
    uint8_t* received;
    // The display slot (0-7) whose design the player wears, 255 when none.
    uint8_t worn_slot;
};

inline constexpr uint16_t kReceivedDesignCode = 0xFE99;
inline constexpr uint16_t kOwnDesignCode = 0xFE31;

void link_window_ct(submenu_manager* manager);
void link_window_dt(submenu_manager* manager);
void link_window_set(submenu_manager* manager);
void link_window_init(submenu_manager* manager);
void link_window_move(submenu_manager* manager);
void link_window_draw(submenu_manager* manager, PlayState* play);
link_window* link_window_record(submenu_manager* manager);
// 1 after a received design overwrote the worn slot; 0 at opening and after dropping the changes.
uint8_t link_window_result(void);

// Received design n (0-7; null outside or without the window), its palette and image.
uint8_t* link_window_design(submenu_manager* manager, int32_t n);
const uint16_t* link_window_palette(submenu_manager* manager, int32_t n);
uint8_t* link_window_texture(submenu_manager* manager, int32_t n);
bool link_window_is_marked(submenu_manager* manager, int32_t n);
bool link_window_is_held(submenu_manager* manager, int32_t n);
// Received design n went into the hand (its cell is drawn empty); all came back out of it.
void link_window_hold(submenu_manager* manager, int32_t n);
void link_window_clear_held(submenu_manager* manager);
// The hand puts received design (code 0xFE99 + n) on the player's slot (code 0xFE31 + m).
void link_window_take_design(submenu_manager* manager, uint16_t received_code, uint16_t slot_code);
// A received design's icon (the second quad of the design icons).
void link_window_draw_icon(submenu_manager* manager, TwoEndArena* list, float x, float y, float scale, int32_t n,
                           int32_t dim);
