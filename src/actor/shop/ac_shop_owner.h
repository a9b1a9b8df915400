// The shop owner (profiles 65 and 67, name ids 0xD009 and 0xD00B): the shop counter family's
// member that greets the player with news of the house (loans, extensions), gives a gift on
// special shop days and sees the player out.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kShopOwnerProfile = 65;
inline constexpr int16_t kShopOwnerUpperProfile = 67;
extern const ActorProfile shop_owner_profile;
extern const ActorProfile shop_owner_upper_profile;
// The shop keeper of the two plain floors (profiles 66 and 48, name ids 0xD00A and 0xD008): the
// owner's talks on the 27-node and 4-node floor plans, at the counter lines 420 and 260.
inline constexpr int16_t kShopKeeperProfile = 66;
inline constexpr int16_t kShopKeeperSmallProfile = 48;
extern const ActorProfile shop_keeper_profile;
extern const ActorProfile shop_keeper_small_profile;

// The owner's processes.
enum : int32_t {
    kOwnerEntrance = 0,
    kOwnerWalkIn = 1,
    kOwnerTalkEnd = 2,
    kOwnerExtension = 4,
    kOwnerExtensionNine = 5,
    kOwnerSmallOrder = 6,
    kOwnerGift = 7,
    kOwnerGiftWalk = 8,
    kOwnerGiftHand = 9,
    kOwnerFarewellHold = 68,
    kOwnerFarewellLeave = 69,
};

// The loan after a finished extension, by the size reached (message, bells), and the
// 49,800-bell order's; the entrance talk's kind for the current player (0 house news, 1 offer or
// order, 2 gift, 3 greeting, 4 the event flag's talk).
struct ShopLoan {
    int32_t message;
    int32_t loan;
};
ShopLoan shop_owner_loan(int32_t size);
int32_t shop_owner_talk_kind(void);
// The kind-0 opener's statement: the message (file number), the house and loan updated.
int32_t shop_owner_loan_statement(uint16_t name_id);
// The day greeting by the shop state and the owner's name id.
int32_t shop_owner_day_greeting(uint16_t name_id);
// The shop's state of the day (1 a special day, 3 the month's end).
int32_t shop_counter_state(void);

void install_shop_actors(void);
