// The pocket window (window kinds 0 and 1): the player's 15 pocket slots, 10 letters, wallet,
// name plates and a small picture of the player holding the tool, with the fish and insect
// pages. Its mode (first argument) decides which slots may be chosen and which companion window
// opens beside it; the item tag overlay does the cursor, labels, menus and grabbing.
#pragma once

#include <cstdint>

#include "game/keyframe.h"
#include "game/menu_runtime.h"

struct PlayState;

inline constexpr int32_t kPocketPictureJoints = 27;
inline constexpr int32_t kPocketSparkles = 20;
inline constexpr int16_t kPocketNoTool = 40;

enum PocketPage : uint8_t { kPageFish = 0, kPagePockets = 1, kPageInsects = 2 };

struct pocket_sparkle {
    float life, x, y, z, scale, speed;
};

struct pocket_window {
    SkeletonAnime body[2];
    RotAngles body_joints[2][kPocketPictureJoints];
    RotAngles body_morph[2][kPocketPictureJoints];
    // The placements of the held item (at the picture's hand) and of the item animation 3 shows.
    Q64Mtx held_matrix;
    Q64Mtx shown_matrix;
    uint16_t allowed_items;
    uint16_t allowed_letters;
    int32_t wallet_shown;
    int32_t wallet_step;
    // Where the player's plant or bury action would act and where a released fish goes.
    Vec3f plant_request;
    Vec3f water_position;
    uint8_t dig_possible;
    uint8_t release_possible;
    uint8_t shown_item;
    // Per slot: 1 opening, 2-4 fortune result order, 5 opened.
    uint8_t present_state[15];
    uint8_t page_front, page_middle, page_back, page_target;
    int16_t page_timer;
    int16_t action_timer;
    pocket_sparkle sparkles[kPocketSparkles];
    uint16_t item_marks, letter_marks;
    // 0 none, 1 the marked pocket letters go when the action timer ends, 2 a letter swap runs.
    uint8_t letter_action;
    // Set while a design is used from the pockets (0x100 by the design tab).
    uint16_t design_flag;
    uint8_t dim_icons;
    float page_fraction;
    // The item of a collection cell of a page.
    uint16_t (*collection_item)(int32_t cell, int32_t page);
};

inline constexpr int32_t kPocketShownItems = 9;

// The picture's animations per held tool (4 animations, the two body halves each), the held
// tools' models and the models of the items animation 3 shows (the eight of sub-class 8 by their
// low byte, then the one of sub-class 15); game data, registered by the data set (none: the
// picture counts its frames without a model).
struct pocket_picture_data {
    const KeyAnimation* animations[kPocketNoTool][4][2];
    const GfxCommand* tools[kPocketNoTool];
    const GfxCommand* shown[kPocketShownItems];
};
void pocket_set_picture_data(const pocket_picture_data* data);
const pocket_picture_data* pocket_picture_data_in_use(void);
// Declares the picture's animations and tool models as game data.
void pocket_window_data_tables(void);

// Window-table procedures of kinds 0 and 1.
void pocket_window_construct(submenu_manager* manager);
void pocket_window_destruct(submenu_manager* manager);
void pocket_window_set(submenu_manager* manager);
void pocket_window_move(submenu_manager* manager);
void pocket_window_draw(submenu_manager* manager, PlayState* play);
pocket_window* pocket_record(submenu_manager* manager);

// The mode's masks, companion and slide-in: what opening in a mode sets up.
void pocket_open_for_mode(submenu_manager* manager, submenu_window_state* window, pocket_window* pocket);
uint16_t pocket_collection_item(int32_t cell, int32_t page);
// The held-tool model of an item (40 none).
int16_t pocket_tool_of(uint16_t item);
// The morph frames of a switch between picture animations.
float pocket_picture_morph(int32_t from, int32_t to);
// One frame of the player picture.
void pocket_picture_frame(submenu_manager* manager, pocket_window* pocket);
// The picture's current animation frame and its last frame.
float pocket_picture_frame_now(const pocket_window* pocket);
// The height of the page jump at a timer value (100 x sin(t x pi / 40)).
float pocket_page_jump(float t);
// The player picture's draw into a list under the picture's 3-D view: the shadow, the player's
// body with its face and clothes, the held item, the shown item and the sparkles.
void pocket_picture_draw(submenu_manager* manager, PlayState* play, TwoEndArena* list, pocket_window* pocket);
// Where the shown item is at a frame of animation 3 (false outside frames 3-45).
bool pocket_shown_item_place(float frame, Vec3f* out, float* scale);

// The overlay runtime's pocket services: after a pocket item changed; the counter of the item
// animations that the letter storage's highlight follows.
void pocket_item_changed_real(submenu_manager* manager);
int32_t pocket_highlight_counter_real(submenu_manager* manager);
