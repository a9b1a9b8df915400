// The four field item layer actors: plain (profile 1), blossom (79), winter (80) and festive (81),
// one shared body told apart by the variant record of their profile id.
#include "bg_item/bg_item_common.h"
#include "bg_item/bg_police_item.h"

namespace {

constexpr ActorProfile layer_profile(int16_t id, int16_t bank) {
    return {id,
            kPartStructures,
            0x30,
            0,
            bank,
            sizeof(field_item_layer),
            &field_item_layer_ct,
            &field_item_layer_dt,
            &field_item_layer_move,
            &field_item_layer_draw,
            nullptr};
}

} // namespace

const ActorProfile field_item_profile_plain = layer_profile(1, 4);
const ActorProfile field_item_profile_cherry = layer_profile(79, 36);
const ActorProfile field_item_profile_winter = layer_profile(80, 37);
const ActorProfile field_item_profile_xmas = layer_profile(81, 38);

void field_item_layers_install(void) {
    for (const ActorProfile* p : {&field_item_profile_plain, &field_item_profile_cherry, &field_item_profile_winter,
                                  &field_item_profile_xmas, &police_item_profile, &letter_display_profile})
        m_actor_register_profile(p->id, p);
}
