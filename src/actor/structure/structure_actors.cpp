#include "actor/structure/structure_actors.h"

#include "actor/structure/ac_block_spawner.h"
#include "actor/structure/ac_br_shop.h"
#include "actor/structure/ac_buggy.h"
#include "actor/structure/ac_mikanbox.h"
#include "actor/structure/ac_police_box.h"
#include "actor/structure/ac_room_sale.h"
#include "actor/structure/door_building.h"
#include "actor/structure/ac_structure.h"
#include "actor/structure/shop_building.h"

void install_structure_actors(void) {
    for (const ActorProfile* profile :
         {&structure_control_profile, &block_spawner_profile, &shop_profile, &conveni_profile, &super_profile,
          &depart_profile, &br_shop_profile, &post_office_profile, &needlework_shop_profile, &police_box_profile,
          &mikanbox_profile, &tent_profile, &room_sale_profile})
        m_actor_register_profile(profile->id, profile);
}
