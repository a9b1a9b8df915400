/*
 * Registers the structure actors' profiles with the actor manager, so that structures can
 * afterwards be spawned by profile id. One function walks a fixed list of profile addresses and
 * passes each to m_actor_register_profile under the id stored in that profile. The profiles
 * themselves are defined with their actors and reach this list through the included headers. The
 * ids are of the same kind as the numbers structure_make hands to m_actor_spawn and the ones that
 * index structure_models. A structure kind therefore needs its profile listed here as well as its
 * item row and its models.
 */
#include "actor/structure/structure_actors.h"

#include <initializer_list>

#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_boat.h"
#include "actor/structure/ac_bridge_a.h"
#include "actor/structure/ac_br_shop.h"
#include "actor/structure/ac_cottage.h"
#include "actor/structure/ac_house.h"
#include "actor/structure/ac_my_house.h"
#include "actor/structure/ac_mailbox.h"
#include "actor/structure/ac_police_box.h"
#include "actor/structure/ac_station.h"
#include "actor/structure/ac_train.h"
#include "actor/structure/ac_shrine.h"
#include "actor/structure/ac_buggy.h"
#include "actor/structure/ac_festival_table.h"
#include "actor/structure/ac_lotus.h"
#include "actor/structure/ac_snow_hut_outside.h"
#include "actor/structure/ac_town_flag.h"
#include "actor/structure/ac_dump.h"
#include "actor/structure/ac_house_talk_spot.h"
#include "actor/structure/ac_waterfall.h"
#include "actor/structure/ac_seasonal.h"
#include "actor/structure/ac_mikanbox.h"
#include "actor/structure/ac_room_sale.h"
#include "actor/structure/ac_signboard.h"
#include "actor/structure/ac_toudai.h"
#include "actor/structure/ac_tent.h"
#include "actor/structure/ac_countdown.h"
#include "actor/structure/ac_statue.h"
#include "actor/structure/door_building.h"
#include "actor/structure/event_structures.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/shop_building.h"

// Run this before the first structure is spawned, since structure_make passes the actor manager
// only a profile number, not a profile address. Nothing is returned and no registration result is
// looked at, so a caller learns nothing from it about a single entry.
void install_structure_actors(void) {
    // The key is profile->id, not the position in the list, so inserting or moving a line does not
    // renumber a structure. The braces form a std::initializer_list, which is why that header is
    // included, and its element type is deduced from the entries. All entries must therefore have
    // the same pointer type: a profile declared without const, or as another type, would stop the
    // loop from compiling. The list itself lasts only for the loop, while the addresses in it are
    // those of the profile objects. To add a kind, include its header above and add its address
    // here.
    for (const ActorProfile* profile : {&structure_control_profile,
                                        &block_spawner_profile,
                                        &shop_profile,
                                        &conveni_profile,
                                        &super_profile,
                                        &depart_profile,
                                        &br_shop_profile,
                                        &post_office_profile,
                                        &needlework_shop_profile,
                                        &police_box_profile,
                                        &station_profile,
                                        &train_engine_profile,
                                        &train_car_profile,
                                        &train_door_profile,
                                        &train_window_profile,
                                        &my_house_profile,
                                        &house_profile,
                                        &mailbox_profile,
                                        &boat_profile,
                                        &cottage_profile,
                                        &resident_cottage_profile,
                                        &shrine_profile,
                                        &mikanbox_profile,
                                        &tent_profile,
                                        &room_sale_profile,
                                        &signboard_profile,
                                        &festival_table_profile,
                                        &lotus_profile,
                                        &bridge_profile,
                                        &radio_profile,
                                        &site_profile,
                                        &car_profile,
                                        &basket_profile,
                                        &moon_stand_profile,
                                        &stall_profile,
                                        &windmill_profile,
                                        &snow_hut_outside_profile,
                                        &town_flag_profile,
                                        &lighthouse_profile,
                                        &event_tent_profile,
                                        &countdown_digit_profile,
                                        &celebration_profile,
                                        &statue_profile,
                                        &dump_profile,
                                        &house_talk_spot_profile,
                                        &waterfall_profile,
                                        &waterfall_diagonal_profile,
                                        &toss_basket_profile,
                                        &picnic_mat_profile,
                                        &ghog_profile,
                                        &fortune_stand_profile,
                                        &carp_streamer_profile})
        m_actor_register_profile(profile->id, profile);
}
