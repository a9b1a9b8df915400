// The shop interiors' characters: the owner on both floors, the keeper of the two plain floors,
// the assistants, the lottery clerk, and the needlework shop's clerk and seamstress.
#include "actor/ac_lottery_clerk.h"
#include "actor/ac_needlework.h"
#include "actor/ac_shop_assistant.h"
#include "actor/ac_shop_owner.h"

void install_shop_actors(void) {
    m_actor_register_profile(kShopOwnerProfile, &shop_owner_profile);
    m_actor_register_profile(kShopOwnerUpperProfile, &shop_owner_upper_profile);
    m_actor_register_profile(kShopKeeperProfile, &shop_keeper_profile);
    m_actor_register_profile(kShopKeeperSmallProfile, &shop_keeper_small_profile);
    m_actor_register_profile(kShopAssistantProfile, &shop_assistant_profile);
    m_actor_register_profile(kLotteryClerkProfile, &lottery_clerk_profile);
    m_actor_register_profile(kNeedleworkProfile, &needlework_profile);
}
