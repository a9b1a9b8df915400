/*
 * Makes the modules declare the tables that the game data can fill, by calling one declaring
 * function per module in a fixed order. A module describes its record types and then its tables,
 * each with a name, a type and the array itself, as debug_shapes_data_tables does. No values pass
 * between the calls: what they share is the set of types declared so far, so the order of the
 * calls is the one thing to keep when editing the list.
 */
#include "game/game_data_tables.h"

#include "actor/control/ac_handover.h"
#include "actor/control/ac_title_logo.h"
#include "actor/control/ac_weather.h"
#include "actor/creature/ac_gyo_control.h"
#include "actor/creature/ac_insect.h"
#include "actor/creature/ac_small_creatures.h"
#include "actor/creature/ac_turi.h"
#include "actor/creature/ac_uki.h"
#include "actor/furniture/ac_room_item.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/furniture/furniture_procs.h"
#include "actor/furniture/furniture_record.h"
#include "actor/museum/design_mural.h"
#include "actor/museum/museum_building.h"
#include "actor/museum/museum_exhibits.h"
#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_insect.h"
#include "actor/npc/npc_data.h"
#include "actor/npc/npc_event_file.h"
#include "actor/prop/ac_ball.h"
#include "actor/prop/ac_balloon_present.h"
#include "actor/prop/ac_building_clock.h"
#include "actor/prop/ac_event_rope.h"
#include "actor/prop/ac_glider.h"
#include "actor/prop/ac_house_figure.h"
#include "actor/prop/ac_lighthouse_lamp.h"
#include "actor/prop/ac_snow_hut.h"
#include "actor/prop/ac_snowman.h"
#include "actor/prop/ac_talking_figure.h"
#include "actor/prop/ac_tree_effect.h"
#include "actor/room/room_surfaces.h"
#include "actor/shop/lottery_drum.h"
#include "actor/shop/shop_room_displays.h"
#include "actor/shop/tailor_displays.h"
#include "actor/structure/ac_countdown.h"
#include "actor/structure/ac_festival_table.h"
#include "actor/structure/ac_house.h"
#include "actor/structure/ac_lotus.h"
#include "actor/structure/ac_mailbox.h"
#include "actor/structure/ac_mikanbox.h"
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
#include "actor/tool/held_tool.h"
#include "bg_item/bg_item_common.h"
#include "bg_item/bg_police_item.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_room_lights.h"
#include "effect/ef_scene_assets.h"
#include "game/debug_menus.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/keyframe.h"
#include "game/m_bank_window.h"
#include "game/m_birthday_window.h"
#include "game/m_calendar_window.h"
#include "game/m_catalogue_window.h"
#include "game/m_clock_window.h"
#include "game/m_design_editor.h"
#include "game/m_design_storage.h"
#include "game/m_diary.h"
#include "game/m_field_make.h"
#include "game/m_goods.h"
#include "game/m_hand_window.h"
#include "game/m_house.h"
#include "game/m_hud.h"
#include "game/m_keyboard.h"
#include "game/m_light.h"
#include "game/m_mail.h"
#include "game/m_name_entry.h"
#include "game/m_notice_window.h"
#include "game/m_npc_event.h"
#include "game/m_npc_record.h"
#include "game/m_password.h"
#include "game/m_player_anime.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_pocket_window.h"
#include "game/m_room.h"
#include "game/m_room_rating.h"
#include "game/m_shadow.h"
#include "game/m_string.h"
#include "game/map_select.h"
#include "game/menu_draw.h"
#include "game/play.h"
#include "game/texanim.h"
#include "game/title.h"
#include "game/transition.h"

// A module whose call is left out here gets no tables declared through this function, and nothing
// reports the gap. A new module needs both its header above and a call below, placed after the
// calls that declare the types it refers to.
void game_data_declare_all(void) {
    // Shared record types first: the tables below point at them.
    gfx_data_tables();
    keyframe_data_tables();
    texanim_data_tables();
    play_data_tables();
    field_data_tables();
    // The last of the shared group. A new record type that several modules point at belongs above
    // this line, ahead of the first table that uses it.
    player_anime_data_tables();
    // The game core: the town and its records, the player's tables, menus, windows and states.
    npc_record_data_tables();
    event_npc_data_tables();
    item_name_data_tables();
    goods_data_tables();
    house_data_tables();
    // Separate from the three furniture calls among the actors below; neither place replaces the
    // other.
    ftr_data_tables();
    rating_data_tables();
    mail_data_tables();
    password_data_tables();
    player_lib_data_tables();
    player_item_data_tables();
    light_data_tables();
    shadow_data_tables();
    transition_data_tables();
    title_demo_data_tables();
    map_select_data_tables();
    debug_menus_data_tables();
    // Shows why the shared types come first: this module declares DebugShapeTexture itself, as a
    // reference and two 16-bit numbers, but its model table refers to GfxCommand, which it does
    // not declare.
    debug_shapes_data_tables();
    hud_data_tables();
    clock_window_data_tables();
    calendar_window_data_tables();
    diary_data_tables();
    menu_draw_data_tables();
    hand_window_data_tables();
    pocket_window_data_tables();
    bank_window_data_tables();
    birthday_window_data_tables();
    catalogue_window_data_tables();
    design_editor_data_tables();
    design_storage_data_tables();
    keyboard_data_tables();
    notice_board_data_tables();
    name_entry_data_tables();
    // The structures and the control actors.
    structure_data_tables();
    structure_service_data_tables();
    countdown_data_tables();
    event_structure_data_tables();
    festival_table_data_tables();
    lotus_data_tables();
    mailbox_data_tables();
    mikanbox_data_tables();
    villager_house_data_tables();
    my_house_data_tables();
    seasonal_data_tables();
    shrine_data_tables();
    signboard_data_tables();
    station_data_tables();
    statue_data_tables();
    town_flag_data_tables();
    train_data_tables();
    waterfall_data_tables();
    // Control actors are split over two groups: the title logo is declared here, handover and
    // weather with the actors below.
    title_logo_data_tables();
    // The actors' models and tables.
    npc_model_data_tables();
    // Not a repeat of event_npc_data_tables above: the two names differ only in word order, but
    // they are separate functions and both calls are needed.
    npc_event_data_tables();
    furniture_record_data_tables();
    furniture_proc_data_tables();
    furniture_motion_data_tables();
    room_items_data_tables();
    room_surface_data_tables();
    shop_room_data_tables();
    tailor_data_tables();
    lottery_drum_data_tables();
    held_tool_data_tables();
    handover_data_tables();
    weather_data_tables();
    insect_data_tables();
    fish_control_data_tables();
    fishing_float_data_tables();
    small_creatures_data_tables();
    tree_effect_data_tables();
    event_rope_data_tables();
    glider_data_tables();
    ball_data_tables();
    snowball_data_tables();
    building_clock_data_tables();
    snow_hut_data_tables();
    lighthouse_lamp_data_tables();
    turi_stand_data_tables();
    balloon_present_data_tables();
    house_figure_data_tables();
    talking_figure_data_tables();
    museum_building_data_tables();
    museum_exhibits_data_tables();
    museum_fish_data_tables();
    insect_exhibit_data_tables();
    design_mural_data_tables();
    // Effects and field item layers.
    window_light_data_tables();
    effect_flying_data_tables();
    effect_scene_data_tables();
    field_item_data_tables();
    // A module placed last can refer to any type declared above it, but no module above can refer
    // to its types. One that supplies types to others has to move up.
    police_item_data_tables();
}
