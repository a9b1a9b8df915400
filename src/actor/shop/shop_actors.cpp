// The shop interiors' characters: the owner on both floors, the keeper of the two plain floors,
// the assistants, the lottery clerk, and the needlework shop's clerk and seamstress; the goods
// control, the room's surfaces and displays, the tailor's displays, the lottery drum and the
// renovation control.
#include "actor/shop/ac_lottery_clerk.h"
#include "actor/shop/ac_needlework.h"
#include "actor/shop/ac_shop_assistant.h"
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/lottery_drum.h"
#include "actor/shop/shop_goods_control.h"
#include "actor/shop/shop_renovation.h"
#include "actor/shop/shop_room_displays.h"
#include "actor/shop/tailor_displays.h"

void install_shop_actors(void) {
    m_actor_register_profile(kShopOwnerProfile, &shop_owner_profile);
    m_actor_register_profile(kShopOwnerUpperProfile, &shop_owner_upper_profile);
    m_actor_register_profile(kShopKeeperProfile, &shop_keeper_profile);
    m_actor_register_profile(kShopKeeperSmallProfile, &shop_keeper_small_profile);
    m_actor_register_profile(kShopAssistantProfile, &shop_assistant_profile);
    m_actor_register_profile(kLotteryClerkProfile, &lottery_clerk_profile);
    m_actor_register_profile(kNeedleworkProfile, &needlework_profile);
    m_actor_register_profile(kShopGoodsProfile, &shop_goods_profile);
    install_shop_room_actors();
    install_tailor_actors();
    m_actor_register_profile(lottery_drum_profile.id, &lottery_drum_profile);
    m_actor_register_profile(shop_renovation_profile.id, &shop_renovation_profile);
}
