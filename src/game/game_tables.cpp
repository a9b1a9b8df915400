/*
 * Connects the game's modules at start-up and lets a caller look at the result. Installation is
 * one straight run of calls: a builder returns a table, which goes to an install call or is
 * assigned to a global, while the calls without arguments leave the registering to the module
 * itself. The view function then reads tables back through their accessors and globals, as a name,
 * an address and a byte size. The addresses are those current at the time of the call, so the view
 * is meant to be taken after installation.
 */
#include "game/game_tables.h"

#include "actor/special/ac_bridge_planner.h"
#include "actor/special/ac_car_push_host.h"
#include "actor/special/ac_carpet_exchanger.h"
#include "actor/ac_creatures.h"
#include "actor/special/ac_fortune_teller.h"
#include "actor/special/ac_fishing_judge.h"
#include "actor/special/ac_item_trader.h"
#include "actor/special/ac_night_collector.h"
#include "actor/special/ac_house_guest.h"
#include "actor/special/ac_island_figures.h"
#include "actor/special/ac_gift_visitor.h"
#include "actor/npc/ac_npc.h"
#include "actor/special/ac_pack_seller.h"
#include "actor/special/ac_performer.h"
#include "actor/special/ac_house_visitor.h"
#include "actor/special/ac_minor_specials.h"
#include "actor/special/ac_post_clerk.h"
#include "actor/special/ac_save_attendant.h"
#include "actor/special/ac_start_play_host.h"
#include "actor/special/ac_letter_fortune_teller.h"
#include "actor/special/ac_event_announcer.h"
#include "actor/special/ac_furniture_set_giver.h"
#include "actor/special/ac_series_seller.h"
#include "actor/special/ac_morning_gathering.h"
#include "actor/special/ac_landmark_visitor.h"
#include "actor/special/ac_landmark_pair.h"
#include "actor/special/ac_pool_watchers.h"
#include "actor/special/ac_plaza_group.h"
#include "actor/special/ac_idle_character.h"
#include "actor/special/ac_event_window_visitor.h"
#include "actor/special/ac_contest_starter.h"
#include "actor/special/ac_contest_member.h"
#include "actor/special/ac_rope_host.h"
#include "actor/special/ac_rope_participant.h"
#include "actor/special/ac_music_routine.h"
#include "actor/special/ac_pocket_trickster.h"
#include "actor/special/ac_shirt_watcher.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/special/ac_tent_shop.h"
#include "actor/special/ac_tent_shop_barker.h"
#include "actor/special/ac_startup_host.h"
#include "actor/special/ac_train_companion.h"
#include "actor/control/control_actors.h"
#include "actor/furniture/furniture_manager.h"
#include "actor/furniture/furniture_procs.h"
#include "actor/museum/museum_actors.h"
#include "actor/room/room_surfaces.h"
#include "actor/structure/structure_actors.h"
#include "actor/structure/svc_bg_item.h"
#include "actor/npc/svc_npc.h"
#include "bg_item/bg_item_common.h"
#include "effect/ef_control.h"
#include "effect/ef_room_lights.h"
#include "actor/special/ac_boatman.h"
#include "actor/furniture/furniture_procs.h"
#include "game/module_entry_points.h"
#include "game/m_event_links.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_melody.h"
#include "game/m_player.h"
#include "static/libbrakon/gfxemu/copy_slots.h"
#include "game/m_tag_ground.h"
#include "game/m_tag_stall.h"

#include "game/m_player_act.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_services.h"
#include "game/m_player_tools.h"
#include "game/menu_runtime.h"
#include "game/svc_assets.h"
#include "game/svc_audio.h"
#include "game/svc_audio_table.h"
#include "game/svc_control.h"
#include "game/svc_disc.h"
#include "game/svc_engine.h"
#include "game/svc_furniture.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "game/svc_os.h"
#include "game/svc_player.h"
#include "game/svc_tovarin.h"
#include "game/svc_tovarin_table.h"

// Each builder runs as the argument of its own install call, so one that reads another table finds
// only what the lines above have put there; look into the callee before moving a line. No result
// is checked here, so no step is skipped because of an earlier one.
void game_tables_install(void) {
    install_engine_services(engine_program_table());
    install_asset_services(asset_program_table());
    install_os_services(os_program_table());
    install_disc_services(disc_program_table());
    install_audio_services(sound_interface_services());
    install_message_services(message_program_table());
    // Plain assignment replaces the whole hook table, so an entry set on its own before this point
    // is lost. Code that adds single hooks has to run after this function.
    event_link_hooks = event_link_program_hooks();
    event_neighbour_hooks = event_neighbour_program_hooks();
    message_neighbour_hooks = message_neighbour_program_hooks();
    // Sets one entry and leaves the rest of the table as it stands, unlike the whole-table
    // assignments above.
    copy_slot_services.image_offset = &hand_overlay_image_offset;
    // From here to the field item layers, modules install while the engine, asset, OS, disc, audio
    // and message tables are in place but the menu, furniture and control tables are not. An
    // install routine in this group can use those later ones only when it is called on afterwards,
    // not while it installs.
    install_player_actor();
    effect_control_install();
    room_light_actors_install();
    install_creature_actors();
    field_item_layers_install();
    install_menu_services(menu_program_table());
    install_furniture_services(furniture_program_table());
    furniture_procs_install();
    furniture_contact_hooks_install();
    // The id comes from the profile itself, so the registered number and the profile cannot drift
    // apart.
    m_actor_register_profile(furniture_manager_profile.id, &furniture_manager_profile);
    install_control_services(control_program_table());
    install_tovarin_services(eight_bit_console_services());
    furniture_console_side_install(furniture_console_program_side());
    install_menu_runtime(menu_runtime_program_table());
    install_item_tag_parts(item_tag_parts_program_table());
    install_tag_ground_neighbours(tag_ground_program_table());
    install_tag_stall_neighbours(tag_stall_program_table());
    // These three tables have no install call: the globals are overwritten whole, and the view
    // below takes their addresses directly instead of going through an accessor.
    player_neighbours = player_neighbours_program_table();
    player_act_neighbours = player_act_neighbours_program_table();
    player_tool_neighbours = player_tool_neighbours_program_table();
    install_bg_item_services(bg_item_program_table());
    // The remaining calls take no arguments. They stand after the last table handed over above, so
    // an actor module that looks up a service while installing finds the program's table and not
    // an earlier value. A new service table therefore belongs above this line, and a new actor
    // module below it.
    install_structure_actors();
    install_control_actors();
    install_villager_actors();
    install_museum_actors();
    install_shop_actors();
    install_startup_hosts();
    install_train_companions();
    install_house_visitors();
    install_minor_specials();
    install_room_surface_actors();
    install_post_actors();
    install_save_attendant();
    install_start_play_host();
    install_morning_gathering();
    install_music_routine();
    install_landmark_visitor();
    install_landmark_pair();
    install_pool_watchers();
    install_plaza_group();
    install_idle_character();
    install_event_window_visitor();
    install_contest_starter();
    install_contest_member();
    install_rope_host();
    install_rope_participant();
    install_letter_teller();
    install_event_announcer();
    install_set_giver();
    install_series_seller();
    install_performer();
    install_tent_shop();
    install_barker();
    install_fortune_teller();
    install_fishing_judge();
    install_item_trader();
    install_pocket_trickster();
    install_shirt_watcher();
    install_bridge_planner();
    install_car_push_host();
    install_carpet_exchanger();
    install_night_collector();
    install_pack_seller();
    install_house_guest();
    install_island_figures();
    install_gift_visitor();
}

// Copies entries in the fixed order of the list and returns how many were written, not how many
// exist. With max 4 the caller gets EngineServices to DiscServices and the result 4, so a result
// equal to max may mean that the list was cut short.
int32_t game_tables_view(GameTableView* out, int32_t max) {
    // The array is local, but the entries are copied out and hold only string literals and table
    // addresses, so the caller's records stay usable after the return. The address is stored as an
    // untyped pointer: the compiler does not notice if sizeof names a different type from the
    // table beside it, so keep the two in step. Some tables here, such as npc_neighbours and
    // train_town_routines, are not assigned by name in game_tables_install; the view reports
    // whatever they hold.
    const GameTableView views[] = {
        {"EngineServices", &engine_services(), sizeof(EngineServices)},
        {"AssetServices", &asset_services(), sizeof(AssetServices)},
        {"OsServices", &os_services(), sizeof(OsServices)},
        {"DiscServices", &disc_services(), sizeof(DiscServices)},
        {"AudioServices", &audio_services(), sizeof(AudioServices)},
        {"MessageServices", &message_services(), sizeof(MessageServices)},
        {"PlayerServices", &player_services(), sizeof(PlayerServices)},
        {"MenuServices", &menu_services(), sizeof(MenuServices)},
        {"FurnitureServices", &furniture_services(), sizeof(FurnitureServices)},
        {"ControlServices", &control_services(), sizeof(ControlServices)},
        {"TovarinServices", &tovarin_services(), sizeof(TovarinServices)},
        {"FurnitureConsoleSide", &furniture_console_side(), sizeof(FurnitureConsoleSide)},
        {"MenuRuntime", &menu_runtime(), sizeof(MenuRuntime)},
        {"ItemTagParts", &item_tag_parts(), sizeof(ItemTagParts)},
        {"TagGroundNeighbours", &tag_ground_neighbours(), sizeof(TagGroundNeighbours)},
        {"TagStallNeighbours", &tag_stall_neighbours(), sizeof(TagStallNeighbours)},
        {"PlayerNeighbours", &player_neighbours, sizeof(PlayerNeighbours)},
        {"PlayerActNeighbours", &player_act_neighbours, sizeof(PlayerActNeighbours)},
        {"PlayerToolNeighbours", &player_tool_neighbours, sizeof(PlayerToolNeighbours)},
        {"BgItemServices", &bg_item_services(), sizeof(BgItemServices)},
        {"NpcNeighbours", &npc_neighbours, sizeof(NpcNeighbours)},
        {"TrainTownRoutines", &train_town_routines, sizeof(TrainTownRoutines)},
        {"EventLinkHooks", &event_link_hooks, sizeof(EventLinkHooks)},
        {"EventNeighbourHooks", &event_neighbour_hooks, sizeof(EventNeighbourHooks)},
        {"MessageNeighbourHooks", &message_neighbour_hooks, sizeof(MessageNeighbourHooks)},
        {"PlayerFrameHooks", &player_frame_hooks, sizeof(PlayerFrameHooks)},
        {"FurnitureProcHooks", &furniture_procs_hooks(), sizeof(FurnitureProcHooks)},
        {"CopySlotServices", &copy_slot_services, sizeof(CopySlotServices)},
        {"BoatmanCalls", &boatman_default_calls(), sizeof(BoatmanCalls)},
        {"MelodySound", &melody_sound(), sizeof(MelodySound)},
    };
    // Serves as both write index and count. With max zero or negative the test below fails at
    // once, nothing is written and out is not touched, so it may then be null.
    int32_t n = 0;
    for (const GameTableView& view : views)
        if (n < max) out[n++] = view;
    return n;
}
