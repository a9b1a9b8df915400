// The shop characters' profiles: the counter family's owner on both floors and the assistants,
// and the needlework shop's clerk and seamstress.
#include "actor/ac_needlework.h"
#include "actor/ac_shop_assistant.h"
#include "actor/ac_shop_owner.h"

void install_shop_actors(void) {
    m_actor_register_profile(kShopOwnerProfile, &shop_owner_profile);
    m_actor_register_profile(kShopOwnerUpperProfile, &shop_owner_upper_profile);
    m_actor_register_profile(kShopAssistantProfile, &shop_assistant_profile);
    m_actor_register_profile(kNeedleworkProfile, &needlework_profile);
}
