// The developer's scene chooser: a scrolling list of 52 scenes, a side menu of eleven settings
// and a date and clothes editor, drawn with the debug text printer. Choosing a scene starts play
// in it.
#pragma once

#include <cstdint>

#include "game/common_block.h"
#include "game/game.h"
#include "game/view.h"

inline constexpr int32_t kMapSelectScenes = 52;
inline constexpr int32_t kMapSelectVisibleRows = 15;
inline constexpr int32_t kMapSelectMenuRows = 11;
inline constexpr uint16_t kMapSelectClothesFirst = 9217;
inline constexpr uint16_t kMapSelectClothesLast = 9471;

struct MapSelectState {
    GameState state;
    View view;
    int32_t menu_row;
    int32_t mode;        // 0 list, 1 menu, 2 date editor, 3 clothes editor
    int32_t date_cursor; // 0 year, 1 month, 2 day, 3 hour, 4 minute
    int32_t repeat_step;
    int32_t repeat_count;
    int32_t list_cursor;
    int32_t list_top;
    int32_t stick_accumulator;
    uint8_t name[8];
};
static_assert(sizeof(MapSelectState) <= kMapSelectSize);

using MapSelectProc = void (*)(MapSelectState* select, int32_t argument);
struct MapSelectRow {
    const char* label; // null: shown as "**Null**"
    MapSelectProc proc;
    int32_t argument;
};

// The game data of the state: the 52 scene labels, the texts of menu rows 2, 3 (with the five
// weather names) and 10, the twelve waiting messages and the menu header (null when absent).
struct MapSelectTexts {
    const char* const* scene_labels;
    const char* step_line;
    const char* weather_label;
    const char* const* weather_names;
    const char* event_label;
    const char* const* waiting;
    const char* menu_header;
};
extern MapSelectTexts map_select_texts;
// Declares the texts as game data (the lists given in place; installed into map_select_texts).
void map_select_data_tables(void);
// The player settings of menu rows 6 and 7 that no saved record holds yet: the insect-bite flag
// and the data kind.
struct MapSelectExtras {
    uint8_t insect_bite;
    uint8_t data_kind;
};
extern MapSelectExtras map_select_extras;
// A scene row chosen by another state (-1: none).
extern int32_t map_select_pending;

void map_select_init(GameState* state);
void map_select_main(GameState* state);
void map_select_cleanup(GameState* state);
void map_select_goto_scene(MapSelectState* select, int32_t scene);
void map_select_step(MapSelectState* select);
void map_select_draw(MapSelectState* select);
// The texts of a frame: title, list, menu header and rows, date cursor, or a waiting message.
struct gfxprint;
void map_select_print(MapSelectState* select, gfxprint* printer);
MapSelectRow map_select_row(int32_t row);
