// The shop counter family's profiles: the owner on both floors and the assistants.
#include "actor/ac_shop_assistant.h"
#include "actor/ac_shop_owner.h"

void install_shop_actors(void) {
    m_actor_register_profile(kShopOwnerProfile, &shop_owner_profile);
    m_actor_register_profile(kShopOwnerUpperProfile, &shop_owner_upper_profile);
    m_actor_register_profile(kShopAssistantProfile, &shop_assistant_profile);
}
