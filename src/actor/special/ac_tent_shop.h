// The tent-shop keeper (profile 85, name id 0xD013): keeps the travelling sale's room, follows
// the player about it, names the price of a displayed good (four times its shop price), sells it
// and sees the player out through the room's exit.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/tent_shop_record.h"

inline constexpr int16_t kTentShopProfile = 85;
inline constexpr uint16_t kTentShopKeeperId = 0xD013;
inline constexpr uint16_t kRoomExitItem = 0x4081;

enum : int32_t {
    kKeeperStand,
    kKeeperWalk,
    kKeeperWalkToPoint,
    kKeeperRun,
    kKeeperRunToPoint,
    kKeeperTurn,
    kKeeperWaitTalk,
    kKeeperGreet,
    kKeeperPrice,
    kKeeperBuy,
    kKeeperGoodbye,
    kKeeperGoodbyeEnd,
    kKeeperLeave,
    kKeeperStates
};

struct tent_shop_keeper {
    npc_actor npc;
    void (*step)(tent_shop_keeper* keeper, PlayState* play);
    int32_t state;
    int16_t facing_target;
    uint8_t stock_index; // 255 none
    uint8_t quoted;      // bit i: item i's price told this visit
    uint8_t buyer_flags; // 1 the current player bought here, 2 another player did
    uint8_t bought;
};
inline tent_shop_keeper* tent_shop_keeper_of(Actor* actor) { return reinterpret_cast<tent_shop_keeper*>(actor); }

extern const ActorProfile tent_shop_profile;
void install_tent_shop(void);

// The sales of the travelling sale so far (3: sold out).
int32_t tent_shop_sold_count(void);

void tent_shop_set_state(tent_shop_keeper* keeper, PlayState* play, int32_t state);
// The movement the player's distance asks for: stand within 60 (or with target flag bit 2),
// walk below 90, else run; the state kept without a player.
int32_t tent_shop_movement(tent_shop_keeper* keeper, PlayState* play);
// The stock index of an item on a display unit: the offered good it equals, 255 for none.
uint8_t tent_shop_stock_index(uint16_t item);
// Records a sale of the item by the current player.
void tent_shop_record_sale(uint16_t item);
// The talk starts.
void tent_shop_chat_start(Actor* actor, PlayState* play);
void tent_shop_price_start(Actor* actor, PlayState* play);
void tent_shop_goodbye_start(Actor* actor, PlayState* play);
