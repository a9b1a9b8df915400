// The catalogue window: nine category pages built at opening from the player's catalogue bit
// sets, per-category scroll state, page turns, the highlighted entry shown as a turning model or
// a flat picture with its price, and the choice handed back to the opener. Cursor movement,
// scrolling, tabs and choosing are driven by the item-tag list service through the operations
// below.
#pragma once

#include <cstdint>

#include "game/keyframe.h"

struct submenu_manager;
struct PlayState;

inline constexpr int32_t kCatalogueCategories = 9;
inline constexpr int32_t kCatalogueCodes = 742;
inline constexpr int32_t kCatalogueRows = 7;
inline constexpr int32_t kCatalogueCategory0Length = 601;
// One picture buffer: a 32-byte palette and four 2 KB textures (the larger floor picture).
inline constexpr int32_t kCataloguePictureBytes = 8224;
inline constexpr int32_t kCatalogueScratchBytes = 2 * kCataloguePictureBytes;

enum CatalogueDisplayKind : uint16_t {
    kShowFurniture = 0,
    kShowStationery = 1,
    kShowWallpaper = 2,
    kShowCarpet = 3,
    kShowMusic = 4,
    kShowNothing = 5,
};

// What the catalogue needs of a furniture model profile: its set-up procedure (may be null), the
// direction it faces (0-3) and the length of its texture animation (0 none).
struct GfxCommand;
struct catalogue_furniture_profile {
    void (*setup)(int32_t furniture_index);
    int32_t facing;
    int32_t texanim_length;
    const GfxCommand* const* lists; // the model's display lists, in order (none: no model drawn)
    int32_t list_count;
    // The model's skeleton and its animation (none: the lists above stand still).
    const Skeleton* skeleton;
    const KeyAnimation* animation;
};
// The profile of a furniture index (furniture data; none by default, which shows the model facing
// direction 0 without animation).
using catalogue_profile_lookup = const catalogue_furniture_profile* (*)(int32_t furniture_index);
void catalogue_set_profile_lookup(catalogue_profile_lookup lookup);

// The joints a shown model's skeleton may have (fewer than this).
inline constexpr int32_t kCatalogueModelJoints = 16;
// Frames of the skeleton's pause at each end of its back-and-forth play.
inline constexpr uint16_t kCatalogueModelPause = 15;

struct catalogue_model {
    uint16_t display_index;
    float rotation;
    float x, y, z;
    const void* profile;
    uint16_t texanim_frame;
    uint16_t kind;
    uint16_t countdown;
    int32_t price; // 0 not for sale
    float scale;
    float flat_offset;
    uint16_t code;
    uint8_t* picture;    // wallpaper or carpet picture (kCataloguePictureBytes)
    SkeletonAnime anime; // the furniture's skeleton, none without one
    RotAngles joint_table[kCatalogueModelJoints];
    RotAngles morph_table[kCatalogueModelJoints];
};

struct catalogue_category {
    int16_t count;
    int16_t top;
    int16_t cursor;
    uint8_t complete;
    uint16_t codes[kCatalogueCodes];
    uint8_t names[kCatalogueRows][16];
};

struct catalogue_work {
    uint8_t slot;
    uint8_t next_category;
    int16_t turn_timer;
    catalogue_model models[2];
    catalogue_category categories[kCatalogueCategories];
    uint8_t page_order[kCatalogueCategories];
    uint8_t list_changed;
    uint8_t blink_step;
    uint8_t blink_level;
    float blink_accumulator;
    // Own fraction-of-a-frame accumulator of the page turn; 1 after the first main frame.
    float turn_accumulator;
    uint8_t started;
    float position_y;
};

// The category-0 list {furniture index, display class} in catalogue order (game data; the known
// first rows by default).
void catalogue_set_category0_list(const uint16_t (*entries)[2], int32_t count);
// Length of a category's table (601 for category 0).
int32_t catalogue_table_length(int32_t category);
// The list index i of categories 1-8 (furniture indices for 3, 4, 6, 7; plain indices otherwise).
int32_t catalogue_list_index(int32_t category, int32_t i);
// The display-class pair of a furniture index.
void catalogue_display_class(int32_t furniture_index, float* scale, float* offset);

// Window-table procedures (kind 20).
void catalogue_construct(submenu_manager* manager);
void catalogue_destruct(submenu_manager* manager);
void catalogue_set(submenu_manager* manager);
void catalogue_move(submenu_manager* manager);
void catalogue_draw(submenu_manager* manager, PlayState* play);
catalogue_work* catalogue_record(submenu_manager* manager);

// Builds the lists from the current player's bit sets.
void catalogue_init(catalogue_work* work);
void catalogue_show_entry(catalogue_work* work, int32_t category);
void catalogue_prepare_furniture(catalogue_model* model, uint16_t code);
// The shown entry of a page at (x, y): the furniture model in the overlay's 3-D view, or the
// stationery, wallpaper, carpet or record sleeve as a flat picture.
void catalogue_draw_model(submenu_manager* manager, PlayState* play, const catalogue_model& model, float x, float y);
// One frame of the blink triangle.
void catalogue_blink_step(catalogue_work* work, float frame_factor);
// Page turn to a category (refused, 0, for the top one); the turn's frame steps.
int32_t catalogue_turn_to(submenu_manager* manager, catalogue_work* work, int32_t category);
void catalogue_turn_step(submenu_manager* manager, catalogue_work* work, int32_t steps);

// List moves on the top category; each returns 1 when something moved (and sets list changed).
int32_t catalogue_step_down(catalogue_work* work, bool page);
int32_t catalogue_step_up(catalogue_work* work, bool page);
int32_t catalogue_to_first(catalogue_work* work);
int32_t catalogue_to_last(catalogue_work* work);
int32_t catalogue_wheel(catalogue_work* work, int32_t direction);
// The tab column: the row it takes from the list (a row above 2 one lower), and the row the list
// gets back.
int32_t catalogue_row_to_tabs(int32_t row);
int32_t catalogue_row_from_tabs(const catalogue_work* work, int32_t row);
// A choice of the highlighted entry of the top category into the first result entry.
void catalogue_choose(submenu_manager* manager, catalogue_work* work);
// The price line: "Not for Sale" at page x + 48, or the price (at most 5 digits, a comma before
// the last three) ending at page x + 86.5 at scale 0.875. Returns the text's length.
int32_t catalogue_price_text(int32_t price, float page_x, uint8_t text[12], float* left);
// The page's display lists (window data; none by default).
struct GfxCommand;
struct CatalogueGraphics {
    const GfxCommand* page;                  // frame and paper
    const void* icons[kCatalogueCategories]; // category icons, drawn by the icon list from segment 8
    const GfxCommand* icon;
    const GfxCommand* row_marks[kCatalogueRows];
    const GfxCommand* price_mark;
    const GfxCommand* highlight;
    const GfxCommand* up_arrow;
    const GfxCommand* down_arrow;
    const GfxCommand* star;
    const GfxCommand* tabs[kCatalogueCategories];
    const GfxCommand* frame; // a page's frame alone (the pages under the ones drawn in full)
};
void catalogue_set_graphics(const CatalogueGraphics* graphics);
// Declares the page's display lists and the category-0 list ({furniture index, display class}
// pairs and their count) as game data.
void catalogue_window_data_tables(void);
inline constexpr int32_t kCatalogueCommands = 64;
// The top page's pieces: frame, icon, row marks, price mark, blinking highlight, arrows, star,
// then the tabs (the next category's last, highlighted).
void catalogue_draw_commands(const catalogue_work* work, GfxCommand** cursor);
// The model animation of both slots.
void catalogue_animate(catalogue_work* work, int32_t steps, float frame_factor);
