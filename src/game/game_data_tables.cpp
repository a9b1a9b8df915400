#include "game/game_data_tables.h"

#include "actor/control/ac_title_logo.h"
#include "actor/structure/ac_countdown.h"
#include "actor/structure/ac_festival_table.h"
#include "actor/structure/ac_lotus.h"
#include "actor/structure/ac_mailbox.h"
#include "actor/structure/ac_my_house.h"
#include "actor/structure/ac_seasonal.h"
#include "actor/structure/ac_shrine.h"
#include "actor/structure/ac_signboard.h"
#include "actor/structure/ac_station.h"
#include "actor/structure/ac_statue.h"
#include "actor/structure/ac_town_flag.h"
#include "actor/structure/ac_train.h"
#include "actor/structure/ac_waterfall.h"
#include "actor/structure/event_structures.h"
#include "actor/structure/structure_actor.h"
#include "actor/structure/structure_service.h"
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
    // The structures and the control actors.
    structure_data_tables();
    structure_service_data_tables();
    countdown_data_tables();
    event_structure_data_tables();
    festival_table_data_tables();
    lotus_data_tables();
    mailbox_data_tables();
    my_house_data_tables();
    seasonal_data_tables();
    shrine_data_tables();
    signboard_data_tables();
    station_data_tables();
    statue_data_tables();
    town_flag_data_tables();
    train_data_tables();
    waterfall_data_tables();
    title_logo_data_tables();
}
