#include "game/game_data_tables.h"

#include "bg_item/bg_item_common.h"
#include "bg_item/bg_police_item.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_room_lights.h"
#include "effect/ef_scene_assets.h"
#include "game/gfx_list.h"
#include "game/keyframe.h"
#include "game/m_field_make.h"
#include "game/m_player_anime.h"
#include "game/play.h"

void game_data_declare_all(void) {
    // Shared record types first: the tables below point at them.
    gfx_data_tables();
    keyframe_data_tables();
    play_data_tables();
    field_data_tables();
    player_anime_data_tables();
    // Effects and field item layers.
    window_light_data_tables();
    effect_flying_data_tables();
    effect_scene_data_tables();
    field_item_data_tables();
    police_item_data_tables();
}
