// The menu overlay: what runs while the submenu manager is in its run state. One static work
// area, the table of 34 window kinds, the opening of windows on top of each other as requests
// arrive, their slides, the key repeat, the views and icons the windows draw with, and the
// teardown when the first window returns.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

struct PlayState;
struct TwoEndArena;

// Companion windows named by a kind's flag byte.
enum SubmenuWindowFlag : uint8_t {
    kWindowWithTag = 4,
    kWindowWithHand = 8,
    kWindowWithPortrait = 16,
};
uint8_t submenu_window_flags(int32_t kind);

// The overlay's first run-state frame, its per-frame procedure and its draw entry.
void submenu_ovl_init(submenu_manager* manager);
void submenu_ovl_frame(submenu_manager* manager);
void submenu_ovl_draw_entry(submenu_manager* manager, PlayState* play);
// Opens the requested kind over the current one; makes the requested kind current again after a
// child returned (its set procedure runs).
void submenu_ovl_change_window(submenu_manager* manager);
void submenu_ovl_set_window(submenu_manager* manager);
void submenu_ovl_construct(submenu_manager* manager, int32_t kind);
// Destroys every constructed window, last constructed first (the overlay's end).
void submenu_ovl_teardown(submenu_manager* manager);
// The entry of a kind in the window table of the running overlay (null outside 0-33).
submenu_window_entry* submenu_window_table_entry(int32_t kind);

void submenu_ovl_key_repeat(submenu_manager* manager);
void submenu_ovl_scroll_step(submenu_manager* manager);
void submenu_ovl_draw(submenu_manager* manager, PlayState* play);
// The position one slide step ahead on the window's slide axis (the toggle is not flipped).
float submenu_ovl_slide_predict(const submenu_window_state* window);
// Start positions and speeds of a kind (with the exceptions of kinds 1 and 23 by first argument).
void submenu_slide_start_of(int32_t kind, int32_t arg_a, float* x, float* y, float* speed_x, float* speed_y);

// The shared empty procedures.
void submenu_empty_move(submenu_manager* manager);
void submenu_empty_draw(submenu_manager* manager, PlayState* play);

// The overlay's services as the window runtime installs them.
void submenu_ovl_slide_start_real(submenu_window_state* window, int16_t flags);
void submenu_ovl_slide_step_real(submenu_manager* manager, submenu_window_state* window);
void submenu_ovl_open_window_real(submenu_manager* manager, submenu_window_state* window);
void submenu_ovl_set_view_real(submenu_manager* manager, TwoEndArena* list, int32_t mode);
void submenu_ovl_font_setup_real(submenu_manager* manager, PlayState* play);
void submenu_ovl_setup_2d_real(submenu_manager* manager, TwoEndArena* list);
// The light of a model in the view just set: the usual ambient and one white light shining from
// the point (x, y, z) toward the model.
void submenu_ovl_set_model_light(TwoEndArena* list, float x, float y, float z);
void submenu_ovl_set_model_view(TwoEndArena* list, float eye_distance, float look_height, int32_t screen_x,
                                int32_t screen_y, int16_t pitch, int32_t width, int32_t height);
void submenu_ovl_load_identity(TwoEndArena* list);
void submenu_ovl_draw_item_icon_real(TwoEndArena* list, float x, float y, float scale, uint16_t item, int32_t present,
                                     int32_t selectable, int32_t variant, int32_t shadow, int32_t highlight);
void submenu_ovl_draw_letter_icon_real(TwoEndArena* list, float x, float y, float scale, const uint8_t* letter,
                                       int32_t selectable, int32_t shadow, int32_t highlight);
void submenu_ovl_draw_design(TwoEndArena* list, float x, float y, float scale, uint16_t code, int32_t shadow);
// A 16-bit image {width, height, pixels} larger than texture memory, loaded in strips of rows.
struct submenu_image {
    int32_t width, height;
    const uint16_t* pixels;
};
void submenu_ovl_draw_image_strips(TwoEndArena* list, const submenu_image* image, int32_t x, int32_t y);
// The rows per strip of an image of that width (at least 1).
int32_t submenu_ovl_strip_rows(int32_t width);

// The icon an item is drawn with: its family (an asset name), the index within the family (-1
// for a single icon), the second palette half for fish and insects with a variant, and the alpha.
struct submenu_icon {
    const char* family;
    int32_t index;
    int32_t second_palette;
    uint8_t alpha;
};
submenu_icon submenu_ovl_item_icon(uint16_t item, int32_t present, int32_t variant);
// The letter icon family of a letter by its status and present.
const char* submenu_ovl_letter_icon(const uint8_t* letter);
