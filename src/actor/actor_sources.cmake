# The actors, read by the game library's build (src/game/CMakeLists.txt): the room furniture
# manager with its records, service table and music; the insect manager, the fish control with
# its behaviour, the fishing float, the fish shadow and the released fish, and the insect and
# fish spawn sets; the villager framework (controller, service table, villager procedures) and
# the villager actor; the outdoor structures (structure table and control, block spawner, structure
# frame, building kinds) and the control actors (the title logo).
# The villagers' behaviour (actions, think and talk processes, conversations), the indoor
# controller and the event villagers' files.
set(npc_behaviour_sources
    npc_action.cpp npc_action_chat.cpp npc_action_house.cpp npc_action_handover.cpp npc_think.cpp npc_talk.cpp
    npc_converse.cpp ac_npc_room.cpp npc_room_grid.cpp npc_room_behaviour.cpp npc_event_file.cpp
    ac_npc_countdown.cpp ac_npc_morning.cpp ac_npc_request.cpp ac_npc_reveller.cpp ac_npc_group.cpp
    ac_npc_day_visitor.cpp ac_npc_trader.cpp npc_spectator.cpp ac_npc_spectators.cpp ac_npc_onlookers.cpp
    ac_npc_lone_spectator.cpp ac_npc_fireworks_watchers.cpp npc_stroller.cpp ac_npc_lone_stroller.cpp
    ac_npc_show_stroller.cpp)
list(TRANSFORM npc_behaviour_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/npc/)
target_sources(orv_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_contact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_moving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_talk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_roach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/ac_room_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_small_creatures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_creature_lib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_insect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_kaseki.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_uki.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_kage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_released_balloon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_tree_effect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/ac_morning_event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_event_rope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_field_background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_glider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_ball.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_handheld_point.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_turi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_balloon_present.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_house_figure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_talking_figure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_snowman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_standing_snowman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_test_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_building_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_snow_hut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_lighthouse_lamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ac_creatures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_set_ovl_gyoei.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_set_ovl_insect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/ac_npc_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_pools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_clothing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_make.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/svc_npc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_construct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_look.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_anime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_face.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_talker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/ac_npc.cpp
  ${npc_behaviour_sources})
# Each actor keeps its file-local helpers to itself.
set_source_files_properties(
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_record.cpp ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_service.cpp ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_music.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_contact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_moving.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_talk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/furniture_roach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/furniture/ac_room_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_small_creatures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_creature_lib.cpp ${CMAKE_CURRENT_LIST_DIR}/creature/ac_insect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_control.cpp ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_kaseki.cpp ${CMAKE_CURRENT_LIST_DIR}/creature/ac_uki.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_gyo_kage.cpp ${CMAKE_CURRENT_LIST_DIR}/ac_creatures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_released_balloon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_tree_effect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/ac_morning_event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_event_rope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_field_background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_glider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_ball.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_handheld_point.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_turi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_balloon_present.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_house_figure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_talking_figure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_snowman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_standing_snowman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_test_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_building_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_snow_hut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop/ac_lighthouse_lamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creature/ac_set_ovl_gyoei.cpp ${CMAKE_CURRENT_LIST_DIR}/creature/ac_set_ovl_insect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/ac_npc_ctrl.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/npc_pools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_clothing.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/npc_make.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_table.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/svc_npc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_data.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/npc_construct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_step.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/npc_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_look.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/npc_anime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_face.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/npc_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/npc/npc_talker.cpp ${CMAKE_CURRENT_LIST_DIR}/npc/ac_npc.cpp
  ${npc_behaviour_sources}
  TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The structures and the control actors share unity batches with the game library.
set(structure_sources
    structure_service.cpp ac_structure.cpp ac_block_spawner.cpp structure_frame.cpp svc_bg_item.cpp
    structure_actors.cpp ac_mikanbox.cpp ac_buggy.cpp ac_room_sale.cpp shop_building.cpp ac_shop.cpp ac_conveni.cpp ac_super.cpp ac_depart.cpp
    ac_br_shop.cpp door_building.cpp ac_post_office.cpp ac_needlework_shop.cpp ac_police_box.cpp ac_mailbox.cpp ac_boat.cpp
    ac_shrine.cpp ac_signboard.cpp
    ac_festival_table.cpp
    ac_lotus.cpp
    ac_bridge_a.cpp
    ac_snow_hut_outside.cpp
    ac_town_flag.cpp)
list(TRANSFORM structure_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/structure/)
set(control_sources ac_title_logo.cpp control_actors.cpp ac_shrine_event.cpp ac_contest_control.cpp)
list(TRANSFORM control_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/control/)
target_sources(orv_game PRIVATE ${structure_sources} ${control_sources})
# The landmarks keep their helpers to themselves.
set(landmark_sources ac_toudai.cpp ac_tent.cpp ac_countdown.cpp ac_statue.cpp)
list(TRANSFORM landmark_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/structure/)
target_sources(orv_game PRIVATE ${landmark_sources})
set_source_files_properties(${landmark_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The scenery structures: the dump and the house talk spot, the waterfalls, the seasonal field
# structures.
set(scenery_sources
    ac_dump.cpp ac_house_talk_spot.cpp
    ac_waterfall.cpp
    seasonal_structures.cpp ac_kago.cpp ac_goza.cpp ac_ghog.cpp ac_mikuji.cpp ac_koinobori.cpp)
list(TRANSFORM scenery_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/structure/)
target_sources(orv_game PRIVATE ${scenery_sources})
# The station, the train, the houses and the directors keep their helpers to themselves.
set(station_sources ac_station.cpp ac_train.cpp ac_my_house.cpp ac_house.cpp)
list(TRANSFORM station_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/structure/)
target_sources(orv_game PRIVATE ${station_sources})
set(director_sources ac_arrival_director.cpp ac_lecture_director.cpp)
list(TRANSFORM director_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/control/)
target_sources(orv_game PRIVATE ${director_sources})
list(APPEND station_sources ${director_sources})
set_source_files_properties(${station_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The small event structures keep their helpers to themselves.
set(event_structure_sources
    event_structures.cpp ac_radio.cpp ac_house_site.cpp ac_s_car.cpp ac_basket.cpp ac_moon_stand.cpp ac_yatai.cpp ac_windmill.cpp)
list(TRANSFORM event_structure_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/structure/)
target_sources(orv_game PRIVATE ${event_structure_sources})
set_source_files_properties(${event_structure_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The museum: the building and room walls, the fossil and painting plaques, the fish exhibit with
# its swimming mechanics and behaviour groups. Each file keeps its helpers to itself.
set(museum_sources
    museum_plaque.cpp museum_fish_tables.cpp museum_fish_mechanics.cpp museum_fish_ugui.cpp
    museum_fish_exhibit.cpp museum_fish_draw.cpp museum_building.cpp museum_room_wall.cpp museum_exhibits.cpp
    museum_actors.cpp museum_curator.cpp museum_fish_funa.cpp museum_fish_aroana.cpp museum_fish_koi.cpp museum_fish_kaseki.cpp museum_fish_bass.cpp museum_fish_sake.cpp museum_fish_tai.cpp
    museum_fish_midwater.cpp museum_fish_kingyo.cpp museum_fish_dojyo.cpp
    museum_fish_donko.cpp museum_fish_raigyo.cpp museum_fish_unagi.cpp
    museum_fish_namazu.cpp museum_fish_zari.cpp museum_fish_kurage.cpp museum_fish_kaeru.cpp
    design_mural.cpp tune_board.cpp museum_insect_tables.cpp museum_insect_exhibit.cpp
    museum_insect_mechanics.cpp museum_insect_butterfly.cpp museum_insect_cicada.cpp museum_insect_hopper.cpp
    museum_insect_ground.cpp museum_insect_firefly.cpp
    museum_insect_hanger.cpp museum_insect_leaf.cpp museum_insect_beetle.cpp
    museum_insect_dragonfly.cpp)
list(TRANSFORM museum_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/museum/)
target_sources(orv_game PRIVATE ${museum_sources})
set_source_files_properties(${museum_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The insect behaviour modules and what they share; each keeps its file-local helpers to itself.
set(insect_module_sources
    ac_ins_lib.cpp ac_ins_chou.cpp ac_ins_batta.cpp ac_ins_dragonfly.cpp ac_ins_cicada.cpp ac_ins_beetle.cpp
    ac_ins_crawler.cpp ac_ins_firefly.cpp ac_ins_percher.cpp ac_ins_hitodama.cpp ac_ins_amenbo.cpp
    ac_ins_mosquito.cpp ac_ins_dango.cpp ac_ins_kera.cpp ac_ins_mino.cpp)
list(TRANSFORM insect_module_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/creature/)
target_sources(orv_game PRIVATE ${insect_module_sources})
set_source_files_properties(${insect_module_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The special characters: their common frame, the shop counter family, the start-up hosts, the train companions, the house visitors and the minor characters.
set(special_sources
    special/special_frame.cpp shop/shop_counter_floor.cpp shop/shop_counter_talk.cpp shop/shop_counter_buy.cpp
    shop/shop_counter_sale.cpp shop/shop_counter_goods.cpp shop/shop_counter_codes.cpp shop/shop_counter_table.cpp
    shop/ac_shop_owner.cpp shop/ac_shop_assistant.cpp shop/shop_actors.cpp
    shop/ac_needlework.cpp shop/ac_needlework_talk.cpp shop/ac_needlework_link.cpp
    special/special_think.cpp special/special_profiles.cpp control/ac_handover.cpp control/ac_tool_maker.cpp
    control/ac_first_meeting.cpp
    control/ac_npc_request_control.cpp control/ac_npc_request_errand.cpp control/ac_npc_request_greeting.cpp
    control/ac_npc_request_hand_in.cpp control/ac_npc_request_errand_talk.cpp
    control/ac_npc_request_trade.cpp control/ac_npc_request_chat_b.cpp control/ac_npc_request_chat_topics.cpp
    control/ac_island_transfer.cpp
    control/ac_npc_request_trade_a.cpp control/ac_npc_request_chat_a.cpp
    shop/lottery_draw.cpp shop/shop_keeper_floor.cpp shop/ac_lottery_clerk.cpp special/ac_startup_host.cpp
    special/ac_first_start_host.cpp
    special/startup_options.cpp special/ac_train_companion.cpp special/ac_house_visitor.cpp
    special/ac_minor_specials.cpp
    shop/shop_goods_control.cpp shop/shop_room_displays.cpp shop/tailor_displays.cpp shop/lottery_drum.cpp
    shop/shop_renovation.cpp tool/held_tool.cpp tool/held_tool_umbrella.cpp tool/held_tool_phone_flag.cpp
    room/room_home_interior.cpp room/room_villager_surfaces.cpp
    special/ac_station_attendant.cpp special/ac_train_passenger.cpp special/ac_house_character.cpp
    special/ac_work_supervisor.cpp
    special/ac_post_clerk.cpp special/ac_mail_carrier.cpp special/ac_police_officer.cpp special/ac_lost_keeper.cpp
    special/ac_morning_gathering.cpp special/ac_letter_fortune_teller.cpp
    special/ac_performer.cpp special/ac_tent_shop.cpp special/ac_tent_shop_barker.cpp special/ac_fortune_teller.cpp
    special/ac_fishing_judge.cpp special/ac_item_trader.cpp special/ac_boatman.cpp
    special/ac_car_push_host.cpp
    special/ac_carpet_exchanger.cpp
    special/ac_night_collector.cpp
    special/ac_pack_seller.cpp
    special/ac_save_attendant.cpp special/ac_start_play_host.cpp special/ac_music_routine.cpp
    special/ac_landmark_visitor.cpp
    special/ac_landmark_pair.cpp
    special/ac_pool_watchers.cpp
    special/ac_plaza_group.cpp
    special/ac_idle_character.cpp
    special/ac_event_window_visitor.cpp
    special/ac_pocket_trickster.cpp special/ac_shirt_watcher.cpp special/ac_bridge_planner.cpp
    special/ac_event_announcer.cpp
    special/ac_furniture_set_giver.cpp
    special/ac_series_seller.cpp)
list(TRANSFORM special_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(orv_game PRIVATE ${special_sources})
set_source_files_properties(${special_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The weather actor, the spawn-set control and the event manager with its placement primitives,
# handler families and day checks keep their file-local helpers to themselves.
set(weather_sources ${CMAKE_CURRENT_LIST_DIR}/control/ac_weather.cpp ${CMAKE_CURRENT_LIST_DIR}/control/ac_spawn_set.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control/ac_event_manager.cpp ${CMAKE_CURRENT_LIST_DIR}/control/event_type_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control/ac_event_place.cpp ${CMAKE_CURRENT_LIST_DIR}/control/ac_event_day.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control/ac_event_handlers.cpp ${CMAKE_CURRENT_LIST_DIR}/control/ac_npc_set.cpp)
target_sources(orv_game PRIVATE ${weather_sources})
set_source_files_properties(${weather_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The contest characters: the starter and the team members of the landmark contest.
set(contest_character_sources ac_contest_starter.cpp ac_contest_member.cpp ac_rope_host.cpp ac_rope_participant.cpp)
list(TRANSFORM contest_character_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/special/)
target_sources(orv_game PRIVATE ${contest_character_sources})
set_source_files_properties(${contest_character_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The house guest and its director; the cottages; the island figures and the gift visitor.
set(guest_sources special/ac_house_guest.cpp control/ac_guest_director.cpp structure/ac_cottage.cpp
    special/ac_island_figures.cpp special/ac_gift_visitor.cpp control/island_world_switch.cpp)
list(TRANSFORM guest_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(orv_game PRIVATE ${guest_sources})
set_source_files_properties(${guest_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The furniture procedure module (the procedure sets, their kinds and shared helpers); each file
# keeps its helpers to itself.
set(furniture_proc_sources furniture_proc_helpers.cpp furniture_proc_kinds.cpp furniture_proc_sets.cpp
    furniture_sound_figures.cpp furniture_proc_special.cpp
    furniture_proc_own.cpp)
list(TRANSFORM furniture_proc_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/furniture/)
target_sources(orv_game PRIVATE ${furniture_proc_sources})
set_source_files_properties(${furniture_proc_sources} TARGET_DIRECTORY orv_game PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
