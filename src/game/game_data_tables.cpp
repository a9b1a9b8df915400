#include "game/game_data_tables.h"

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
}
