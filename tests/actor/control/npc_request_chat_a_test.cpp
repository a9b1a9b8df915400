// Chat A, the island villager's chat: the opening topics over the island room and the island
// record's memories (pocket, neighbour, memory, letter) with the fallback that never repeats, the
// pocket tests, the furniture exchange offers and the trade actions that book furniture in the
// island room, the topic columns and the letter the player writes.
#include "actor/control/ac_npc_request_control.h"
#include "actor/special/ac_startup_host.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_island.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/mail_letter.h"
#include "game/menu_runtime.h"
#include "game/m_shop.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "npc_request_rig.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using namespace orv::game_test;
using orv::request_test::RequestRig;
using orv::request_test::TestVillager;

constexpr uint16_t kIslander = 0xE000 + 216;
// Opening bases of villager kind 2.
constexpr int kPocket = 14383, kNeighbour = 14266, kMemory = 14122, kLetter = 14438, kFallback = 14012;

// The island villager (kind 2) with a room of four pieces: 0x1000, 0x1104, 0x1208 and 0x130C at
// positions 0-3; ALICE (player 0) talks, BOB (player 1) is another town player.
struct IslandChat {
    RequestRig rig;
    GoodsFixture goods;
    uint8_t* isl = npc_island_record();
    npc_request_control* c = rig.control.get();
    uint8_t* p = common_data.rt.player_record;
    std::unique_ptr<TestVillager> v;
    request_chat_state* s = &request_chat_a_state();

    IslandChat() {
        npc_island_record_clear(isl);
        npc_record_fill(isl, kIslander);
        isl[kVidKind] = 2;
        isl[kVrHomeBlockX] = 1;
        isl[kVrHomeBlockZ] = 8;
        set_u16(isl + kVrClothing, 0x2401);
        set_island_layout_of(kIslander);
        make_town_player(1, "BOB     ");
        v = std::make_unique<TestVillager>(isl, 16, kIslander);
        npc_neighbours.request_talk_chat_a = &request_talk_chat_a;
        npc_neighbours.player_house_look_kept = []() -> int32_t { return 0; };
        npc_request_data().requester = v->actor();
        request_chat_state_reset(s);
        c->play = nullptr; // the shell's player has no actions: no hand-over request is made
        c->clothing = 0x2401;
        for (int i = 0; i < 15; i++) player_pocket_set(p, i, 0, 0);
        set_u32(p + kPrWallet, 0);
        npc_island_rebuild();
    }
    const uint8_t* alice() { return common_data.save.players[0]; }
    const uint8_t* bob() { return common_data.save.players[1]; }
    // A memory of player n in the island record with its furniture mask and activity word.
    uint8_t* remember(int n, uint16_t furniture = 0, uint32_t activity = 0) {
        uint8_t* m = remember_on_island(n, furniture, activity);
        if (m != nullptr) npc_island_rebuild();
        return m;
    }
    void pending(uint16_t item, const uint8_t* person) {
        npc_island_state().pending_item = item;
        std::memcpy(npc_island_state().pending_person, person, 20);
    }
    void draws(std::initializer_list<float> values) {
        rig.random.clear();
        rig.random.queue(values);
    }
    int32_t open() {
        c->step = 0;
        request_talk_chat_a(c);
        return c->message;
    }
    void topic(int column, int value) {
        c->step = 1;
        c->topic_column = static_cast<uint16_t>(column);
        c->topic_value = static_cast<uint16_t>(value);
        request_talk_chat_a(c);
    }
    std::string word(int slot) { return rig.fakes.insert_words[slot]; }
};

TEST(ChatA, FirstChatOpensWithTheFirstPocketTopic) {
    IslandChat t;
    player_pocket_set(t.p, 3, 0x1105, 0); // a facing of the room's 0x1104, not taken today
    std::memcpy(t.isl + kVrPlayerName, "ALICE   ", 8);
    shop_record()->featured[0] = 0x1234;
    t.rig.fakes.item_names[0x1234] = "FEATURED";
    ASSERT_EQ(npc_island_word_a(), 0u);
    EXPECT_EQ(t.open(), kPocket + 0);
    EXPECT_EQ(npc_island_word_a(), 1u);
    EXPECT_EQ(t.c->step, 1);
    EXPECT_EQ(t.c->wait_kind, 7);
    EXPECT_EQ(t.word(12).substr(0, 8), "ALICE   ");
    EXPECT_EQ(field_text(t.rig.window.insert_words[10], 8), "FEATURED") << "the shop's featured item";
}

TEST(ChatA, OpeningTopicsByDraw) {
    struct Case {
        const char* name;
        std::function<void(IslandChat&)> setup;
        std::vector<float> draws;
        int message;
        const char* word0; // insert word 0 (null: not set)
    };
    const Case cases[] = {
        {"neighbour", [](IslandChat& t) { t.remember(0, 0, 1u << 7); }, {0.3f, pick(7, 32)}, kNeighbour + 7, nullptr},
        {"neighbour after bit 31 comes bit 0",
         [](IslandChat& t) { t.remember(0, 0, 1u); },
         {0.3f, pick(31, 32)},
         kNeighbour + 0,
         nullptr},
        {"neighbour bits out of reach: the pocket topic",
         [](IslandChat& t) {
             t.remember(0, 0, 1u << 10);
             player_pocket_set(t.p, 0, 0x1105, 0);
         },
         {0.3f, pick(5, 32), pick(0, 5)},
         kPocket + 0,
         nullptr},
        {"memory of another player",
         [](IslandChat& t) { t.remember(1, 0, 1u << 3); },
         {0.6f, pick(0, 1), pick(3, 32)},
         kMemory + 3,
         "BOB     "},
        {"letter of another player",
         [](IslandChat& t) { t.remember(1)[kPmFlags] |= kPmLetterReceived; },
         {0.9f, pick(2, 3), pick(0, 1)},
         kLetter + 2,
         "BOB     "},
        {"letter of the player",
         [](IslandChat& t) { t.remember(0)[kPmFlags] |= kPmLetterReceived; },
         {0.9f, pick(1, 3)},
         kLetter + 1,
         "ALICE   "},
        {"ask for a letter", [](IslandChat& t) { t.remember(0); }, {0.9f, pick(0, 3)}, kLetter + 0, "ALICE   "},
        {"ask for a letter once told: the fallback",
         [](IslandChat& t) {
             t.remember(0);
             npc_island_word_b_set(1);
         },
         {0.9f, pick(0, 3), pick(4, 10)},
         kFallback + 4,
         nullptr},
        {"nothing fits: pocket topic 2 then 8 fail, the fallback",
         [](IslandChat&) {},
         {0.3f, pick(2, 5), pick(3, 4), pick(6, 10)},
         kFallback + 6,
         nullptr},
    };
    for (const Case& k : cases) {
        IslandChat t;
        npc_island_word_a_set(1);
        k.setup(t);
        t.rig.random.clear();
        for (float d : k.draws) t.rig.random.queue({d});
        EXPECT_EQ(t.open(), k.message) << k.name;
        if (k.word0 != nullptr) {
            EXPECT_EQ(t.word(0).substr(0, 8), k.word0) << k.name;
            EXPECT_EQ(t.word(1).substr(0, 8), "ELMWOOD ") << k.name;
        } else {
            EXPECT_EQ(t.rig.fakes.insert_words.count(0), 0u) << k.name;
        }
    }
    // Telling of the player's letter sets the letter flag; the chat keeps that memory.
    IslandChat t;
    npc_island_word_a_set(1);
    uint8_t* own = t.remember(0);
    own[kPmFlags] |= kPmLetterReceived;
    t.draws({0.9f, pick(1, 3)});
    t.open();
    EXPECT_EQ(npc_island_word_b(), 1u);
    EXPECT_EQ(t.s->memory, own);
    EXPECT_EQ(t.s->letter, own + kPmLetterStatus);
}

// A town player deleted at the start-up is forgotten by the island villager as by the town's: it
// no longer tells of BOB, and the piece BOB gave it has no giver in its house any more.
TEST(ChatA, ADeletedPlayerIsForgottenByTheIslandVillagerToo) {
    IslandChat t;
    npc_island_word_a_set(1);
    t.remember(1, 1u << 0, 1u << 3); // BOB gave the piece of position 0 and earned activity 3
    ASSERT_EQ(npc_island_position_owner(0), 0);
    t.draws({0.6f, pick(0, 1), pick(3, 32)});
    ASSERT_EQ(t.open(), kMemory + 3) << "BOB's memory told of";
    startup_delete_player(1);
    npc_island_rebuild();
    EXPECT_EQ(npc_island_position_owner(0), -1);
    EXPECT_EQ(npc_island_owned_count(), 0);
    t.rig.fakes.insert_words.clear();
    t.draws({0.6f, pick(0, 1), pick(3, 32)});
    EXPECT_NE(t.open(), kMemory + 3);
    EXPECT_EQ(t.rig.fakes.insert_words.count(0), 0u) << "no name told";
}

TEST(ChatA, FallbackNeverRepeatsThePreviousOne) {
    struct Case {
        int last;
        std::vector<float> draws;
        int message;
    };
    const Case cases[] = {
        {-1, {pick(3, 10)}, kFallback + 3},
        {kFallback + 3, {pick(3, 10), pick(3, 9)}, kFallback + 4},
        {kFallback + 3, {pick(3, 10), pick(0, 9)}, kFallback + 0},
        {kFallback + 3, {pick(9, 10)}, kFallback + 9},
        {kFallback + 9, {pick(9, 10), pick(8, 9)}, kFallback + 8},
    };
    for (const Case& k : cases) {
        IslandChat t;
        npc_island_word_a_set(1);
        t.s->last_opening = k.last;
        t.rig.random.clear();
        t.rig.random.queue({0.9f, pick(0, 3)}); // the letter topic without a memory: nothing
        for (float d : k.draws) t.rig.random.queue({d});
        EXPECT_EQ(t.open(), k.message) << k.last;
    }
    // The last fallback outlives the chat: the next chat's same draw is stepped over it.
    IslandChat t;
    npc_island_word_a_set(1);
    t.draws({0.9f, pick(0, 3), pick(3, 10)});
    EXPECT_EQ(t.open(), kFallback + 3);
    t.draws({0.9f, pick(0, 3), pick(3, 10), pick(3, 9)});
    EXPECT_EQ(t.open(), kFallback + 4);
}

TEST(ChatA, PocketTests) {
    struct Case {
        const char* name;
        int test;
        std::function<void(IslandChat&)> setup;
        bool passes;
        int second_slot;
    };
    const auto pocket = [](int slot, uint16_t item, int condition = 0) {
        return [=](IslandChat& t) { player_pocket_set(t.p, slot, item, condition); };
    };
    const Case cases[] = {
        {"a piece of the room, free today", 0, pocket(2, 0x1105), true, -1},
        {"not plain", 0, pocket(2, 0x1105, 1), false, -1},
        {"the wanted piece", 0,
         [](IslandChat& t) {
             player_pocket_set(t.p, 2, 0x1106, 0);
             t.pending(0x1104, t.bob());
         },
         false, -1},
        {"taken today", 0,
         [](IslandChat& t) {
             player_pocket_set(t.p, 2, 0x1105, 0);
             npc_island_take_today(0x1104);
         },
         false, -1},
        {"owned by a player", 0,
         [](IslandChat& t) {
             player_pocket_set(t.p, 2, 0x1105, 0);
             t.remember(1, 1u << 1);
         },
         false, -1},
        {"furniture the room lacks", 1, pocket(5, 0x1500), true, -1},
        {"the room lacks it but the shop sells it", 1,
         [](IslandChat& t) {
             player_pocket_set(t.p, 5, 0x1500, 0);
             t.goods.list(0, 1, {0x1500});
         },
         false, -1},
        {"a room piece is no lacking piece", 1, pocket(5, 0x1105), false, -1},
        {"partner with a memory, money and room", 2,
         [](IslandChat& t) {
             t.remember(1);
             t.pending(0x1208, t.bob());
             player_pocket_set(t.p, 0, 0x2600, 0);
             set_u32(t.p + kPrWallet, 3001);
         },
         true, 1},
        {"3,000 is not enough", 2,
         [](IslandChat& t) {
             t.remember(1);
             t.pending(0x1208, t.bob());
             set_u32(t.p + kPrWallet, 3000);
         },
         false, -1},
        {"the partner has no memory", 3, [](IslandChat& t) { t.pending(0x1208, t.bob()); }, false, -1},
        {"no money needed", 3,
         [](IslandChat& t) {
             t.remember(1);
             t.pending(0x1208, t.bob());
         },
         true, 0},
        {"no free pocket", 3,
         [](IslandChat& t) {
             t.remember(1);
             t.pending(0x1208, t.bob());
             for (int i = 0; i < 15; i++) player_pocket_set(t.p, i, 0x2600, 0);
         },
         false, -1},
        {"the partner is the player", 3,
         [](IslandChat& t) {
             t.remember(0);
             t.pending(0x1208, t.alice());
         },
         false, -1},
        {"own piece comes back", 4,
         [](IslandChat& t) {
             t.remember(0);
             t.pending(0x1208, t.alice());
         },
         true, 0},
        {"own piece: another partner", 4,
         [](IslandChat& t) {
             t.remember(1);
             t.pending(0x1208, t.bob());
         },
         false, -1},
        {"the room offers a piece", 5, [](IslandChat&) {}, true, -1},
        {"every piece given", 5, [](IslandChat& t) { t.remember(1, 0xF); }, false, -1},
        {"only the wanted piece is free", 5,
         [](IslandChat& t) {
             t.remember(1, 0xB);
             t.pending(0x1208, t.bob());
         },
         false, -1},
        {"another player's piece", 6, [](IslandChat& t) { t.remember(1, 1u << 2); }, true, -1},
        {"only own pieces", 6, [](IslandChat& t) { t.remember(0, 1u << 2); }, false, -1},
        {"an own piece for the wanted one", 7, [](IslandChat& t) { t.remember(0, 1u << 2); }, true, -1},
        {"own piece is the wanted one", 7,
         [](IslandChat& t) {
             t.remember(0, 1u << 2);
             t.pending(0x1208, t.bob());
         },
         false, -1},
        {"clothing other than the remembered", 8, pocket(7, 0x2405), true, -1},
        {"the remembered clothing", 8, pocket(7, 0x2401), false, -1},
        {"clothing not plain", 8, pocket(7, 0x2405, 2), false, -1},
    };
    for (const Case& k : cases) {
        IslandChat t;
        k.setup(t);
        t.rig.random.clear();
        t.rig.random.queue_repeat(0.0f, 8);
        EXPECT_EQ(request_chat_pocket_test(t.c, k.test) != 0, k.passes) << k.name;
        EXPECT_EQ(t.s->second_slot, k.second_slot) << k.name;
    }
}

TEST(ChatA, FurnitureExchangeOffers) {
    struct Case {
        int value;
        uint16_t item0;
        int first_slot;
        uint16_t items[3];
        bool partner_word;
    };
    // ALICE has given 0x130C (position 3), BOB 0x1000 (position 0); BOB's 0x1208 waits to go
    // back; the free pieces of the room are 0x1104 and the wanted 0x1208.
    const Case cases[] = {
        {18, 0x1105, 2, {0x1208, 0x1104, 0x130C}, true},
        {19, 0x1500, 4, {0x1000, 0x1104, 0x130C}, true},
        {20, 0x2407, 6, {0, 0x1104, 0x130C}, false},
        {21, 0x1105, 2, {0x1000, 0x130C, 0x130C}, true},
    };
    for (const Case& k : cases) {
        IslandChat t;
        t.remember(0, 1u << 3);
        t.remember(1, 1u << 0);
        t.pending(0x1208, t.bob());
        player_pocket_set(t.p, 2, 0x1105, 0);
        player_pocket_set(t.p, 4, 0x1500, 0);
        player_pocket_set(t.p, 6, 0x2407, 0);
        player_pocket_set(t.p, 8, 0x2401, 0); // the villager's own clothing: never offered for
        t.rig.random.clear();
        t.rig.random.queue_repeat(0.5f, 10);
        ASSERT_EQ(request_chat_a_offer(t.c, k.value), 1);
        EXPECT_EQ(t.s->items[0], k.item0) << k.value;
        EXPECT_EQ(t.s->first_slot, k.first_slot) << k.value;
        for (int i = 0; i < 3; i++) EXPECT_EQ(t.s->items[i + 1], k.items[i]) << k.value << " item " << i + 1;
        EXPECT_EQ(t.s->price, 1550) << k.value; // 100 + 2,900 x 0.5
        EXPECT_EQ(t.rig.fakes.insert_words.count(18), k.partner_word ? 1u : 0u) << k.value;
        if (k.partner_word) {
            EXPECT_EQ(t.word(18).substr(0, 8), "BOB     ");
        }
    }
    // No furniture in the pockets: nothing in question, the exchange pieces still drawn.
    IslandChat t;
    player_pocket_set(t.p, 2, 0x2600, 0);
    t.rig.random.queue_repeat(0.5f, 10);
    ASSERT_EQ(request_chat_a_offer(t.c, 18), 1);
    EXPECT_EQ(t.s->items[0], 0);
    EXPECT_EQ(t.s->first_slot, -1);
    EXPECT_NE(t.s->items[2], 0);
    // Chat A reaches the rows beyond chat B's, and nothing past them.
    EXPECT_EQ(request_chat_a_offer(t.c, 0), 0);
    EXPECT_EQ(request_chat_a_offer(t.c, 22), 0);
    EXPECT_EQ(request_chat_a_trade(t.c, 0), 0);
    EXPECT_EQ(request_chat_a_trade(t.c, 25), 0);
}

TEST(ChatA, ShopOffersTakeAnySellableCandidate) {
    IslandChat t;
    t.goods.list(0, 0, {0x1100});
    t.goods.list(3, 0, {0x2600});
    t.goods.list(4, 0, {0x2700});
    // Fifteen sellable pieces; the chat value's item is a candidate here (chat B skips it).
    for (int i = 0; i < 15; i++) player_pocket_set(t.p, i, static_cast<uint16_t>(0x1400 + 4 * i), 0);
    t.c->chat_value = 0x1400;
    t.draws({pick(0, 15)});
    t.rig.random.queue_repeat(0.0f, 20);
    ASSERT_EQ(request_chat_a_offer(t.c, 8), 1);
    EXPECT_EQ(t.s->first_slot, 0);
    EXPECT_EQ(t.s->items[0], 0x1400);
    EXPECT_EQ(t.s->items[1], 0x1100);
    EXPECT_EQ(t.s->items[4], 0x2512);
}

// Offer 3 (the wallet, 80,000) paid would need three bags (160,000 to 70,000): with the piece's
// slot and one free slot the offer is withdrawn, unnamed, the talk ended, and the payment moves
// nothing; with a second free slot it is made and paid in full.
TEST(ChatA, AnOfferIsMadeOnlyWhenItsPriceFitsThePockets) {
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room);
        IslandChat t;
        t.goods.list(0, 0, {0x1100});
        t.goods.list(3, 0, {0x2600});
        t.goods.list(4, 0, {0x2700});
        for (int i = 0; i < 15; i++) player_pocket_set(t.p, i, 0x2200, 0);
        player_pocket_set(t.p, 4, 0x1400, 0);
        player_pocket_set(t.p, 9, 0, 0);
        if (room) player_pocket_set(t.p, 11, 0, 0);
        set_u32(t.p + kPrWallet, 80000);
        t.rig.random.queue_repeat(0.0f, 20);
        t.topic(2, 3);
        EXPECT_EQ(t.s->price, room ? 80000 : 0);
        EXPECT_EQ(t.s->first_slot, room ? 4 : -1);
        EXPECT_EQ(t.rig.fakes.insert_words.count(19), room ? 1u : 0u) << "the price named";
        EXPECT_EQ(t.rig.window.requested_state == kMsgClosing, !room) << "the talk ended";
        t.topic(3, 23);
        t.topic(3, 22);
        int32_t bags = 0;
        for (int i = 0; i < 15; i++) bags += player_pocket_item(t.p, i) == 0x2102;
        EXPECT_EQ(bags, room ? 3 : 0);
        EXPECT_EQ(player_pocket_item(t.p, 4), room ? 0x2102 : 0x1400);
        EXPECT_EQ(u32_at(t.p + kPrWallet), room ? 70000u : 80000u);
    }
}

TEST(ChatA, TradeActionsBookFurnitureInTheRoom) {
    IslandChat t;
    t.remember(1, 1u << 0);
    t.pending(0x1208, t.bob());
    player_pocket_set(t.p, 2, 0x1105, 0);
    t.rig.random.queue_repeat(0.5f, 10);
    ASSERT_EQ(request_chat_a_offer(t.c, 18), 1);
    t.s->second_slot = 9;
    // The player hands the piece over for items[1]: the pocket empties, the room takes it today.
    ASSERT_TRUE(npc_island_can_take(0x1105));
    t.topic(3, 5);
    EXPECT_EQ(player_pocket_item(t.p, 2), 0);
    EXPECT_EQ(t.c->copy.item, 0x1208);
    EXPECT_EQ(t.c->chat_value, 0);
    EXPECT_EQ(t.c->wait_kind, 10);
    EXPECT_EQ(t.c->step, 5);
    EXPECT_FALSE(npc_island_can_take(0x1105));
    EXPECT_EQ(npc_island_state().today[0], 0x1105);
    // The villager hands the wanted piece into the second slot: the pending return is settled.
    t.topic(3, 1);
    EXPECT_EQ(player_pocket_item(t.p, 9), 0x1208);
    EXPECT_EQ(player_pocket_condition(t.p, 9), 0);
    EXPECT_EQ(demo_board_get(5, 0), 0x1208);
    EXPECT_EQ(npc_island_state().pending_item, 0);
    EXPECT_TRUE(player_id_is_empty(npc_island_state().pending_person));
    EXPECT_EQ(t.c->wait_kind, 11);
    EXPECT_EQ(t.c->step, 5);
    // Giving back the piece taken today undoes the take.
    t.s->items[3] = 0x1105;
    t.topic(3, 3);
    EXPECT_TRUE(npc_island_can_take(0x1105));
    // An item for the first slot while it is unset goes into the first free slot; with none free
    // the pockets stay as they are.
    t.s->first_slot = -1;
    t.s->items[1] = 0x2600;
    t.topic(3, 14);
    EXPECT_EQ(player_pocket_item(t.p, 0), 0x2600);
    for (int i = 0; i < 15; i++) player_pocket_set(t.p, i, 0x2700, 0);
    t.topic(3, 14);
    for (int i = 0; i < 15; i++) EXPECT_EQ(player_pocket_item(t.p, i), 0x2700);
    EXPECT_EQ(t.c->wait_kind, 11);
}

// A piece the villager hands over leaves the room once: the pending return is settled, a piece
// given today leaves today's list, another player's piece leaves that player's memory. The end
// of the visit then books nothing of it in ALICE's name, and BOB keeps only what is still his.
TEST(ChatA, APieceHandedOverLeavesTheRoomOnce) {
    struct Case {
        const char* name;
        std::function<void(IslandChat&)> setup;
        uint16_t handed;
        uint16_t bob_after; // BOB's furniture mask after the visit's end
    };
    const Case cases[] = {
        {"the pending return", [](IslandChat& t) { t.pending(0x1208, t.bob()); }, 0x1209, 0x0002},
        {"a piece given today", [](IslandChat&) { npc_island_take_today(0x1001); }, 0x1002, 0x0002},
        {"another player's piece", [](IslandChat&) {}, 0x1105, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IslandChat t;
        uint8_t* bob = t.remember(1, 0x0002);
        c.setup(t);
        t.s->items[1] = c.handed;
        t.s->second_slot = 9;
        t.topic(3, 1);
        EXPECT_EQ(player_pocket_item(t.p, 9), c.handed);
        EXPECT_EQ(npc_island_state().pending_item, 0);
        EXPECT_EQ(npc_island_state().today[0], 0);
        npc_island_commit();
        EXPECT_EQ(::u16_at(bob + kPmIslandFurniture), c.bob_after);
        EXPECT_EQ(npc_find_player_memory(t.alice(), t.isl + kVrMemories, kVillagerMemories), -1)
            << "nothing is booked in ALICE's name";
    }
}

TEST(ChatA, ClothingHandOverAndMoney) {
    IslandChat t;
    player_pocket_set(t.p, 6, 0x2407, 0);
    t.rig.random.queue_repeat(0.5f, 10);
    ASSERT_EQ(request_chat_a_offer(t.c, 20), 1);
    ASSERT_EQ(t.s->first_slot, 6);
    t.c->copy.item = 0x2600;
    t.topic(3, 24);
    EXPECT_EQ(player_pocket_item(t.p, 6), 0);
    EXPECT_EQ(t.c->copy.item, 0x2600);
    EXPECT_EQ(t.c->wait_kind, 10);
    // A bag for the price: the wallet never goes below 0.
    set_u32(t.p + kPrWallet, 500);
    t.s->price = 1000;
    t.topic(3, 9);
    EXPECT_EQ(u32_at(t.p + kPrWallet), 0u);
    EXPECT_EQ(t.c->copy.item, 0x2102);
    // The price paid beyond the wallet's limit: one bag into the one free slot.
    for (int i = 0; i < 15; i++) player_pocket_set(t.p, i, 0x2700, 0);
    player_pocket_set(t.p, 11, 0, 0);
    set_u32(t.p + kPrWallet, 99000);
    t.s->price = 30999;
    t.s->first_slot = -1;
    t.topic(3, 22);
    EXPECT_EQ(u32_at(t.p + kPrWallet), 99999u);
    EXPECT_EQ(player_pocket_item(t.p, 11), 0x2102);
    EXPECT_EQ(t.c->wait_kind, 11);
}

TEST(ChatA, TopicColumns) {
    struct Case {
        int column, value, step, wait;
    };
    const Case cases[] = {
        {8, 2, 8, 1},                // write a letter next
        {8, 1, 6, 1},                // the birthday window next
        {8, 7, 6, 1},  {4, 1, 2, 1}, // the letter window next
        {1, 1, 7, 1},                // the phrase window next
        {2, 22, 1, 7},               // beyond the offers: ignored
        {3, 25, 1, 7},               // beyond the actions: ignored
        {9, 0, 1, 7},
    };
    for (const Case& k : cases) {
        IslandChat t;
        t.topic(k.column, k.value);
        EXPECT_EQ(t.c->step, k.step) << k.column << "/" << k.value;
        EXPECT_EQ(t.c->wait_kind, k.wait) << k.column << "/" << k.value;
    }
    IslandChat t;
    t.topic(2, 22);
    EXPECT_EQ(t.s->price, 0);
    EXPECT_EQ(t.rig.fakes.insert_words.count(19), 0u);
    // A word topic outside 1-4 is topic 1: five list words.
    t.rig.fakes.strings = {{1697, "W0"}, {1657, "N0"}, {820, "X0"}, {788, "Y0"}, {1044, "Z0"}};
    t.rig.random.clear();
    t.rig.random.queue_repeat(0.0f, 10);
    t.topic(9, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.rig.window.item_words[0]), 2), "W0");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.rig.window.item_words[4]), 2), "Z0");
    // Friendship: nothing without a memory; the chat's memory clamps at 127 and 0.
    t.topic(5, 50);
    uint8_t* m = t.remember(0);
    m[kPmFriendship] = 100;
    t.s->memory = m;
    t.topic(5, 40);
    EXPECT_EQ(m[kPmFriendship], 127);
    t.topic(5, 230);
    EXPECT_EQ(m[kPmFriendship], 0);
}

TEST(ChatA, WritingALetterToTheVillager) {
    IslandChat t;
    uint8_t* m = t.remember(0);
    t.s->memory = m;
    t.goods.list(1, 0, {0x2005});
    t.c->step = 8;
    request_talk_chat_a(t.c);
    const uint8_t* letter = t.c->letter;
    submenu_manager& menu = t.rig.shell.play()->submenu;
    EXPECT_EQ(menu.requested_kind, kSubmenuLetterView);
    EXPECT_EQ(menu.arg_a, 3);
    EXPECT_EQ(menu.arg_b, -1);
    EXPECT_EQ(menu.data, t.c->letter);
    EXPECT_EQ(letter[kMailPaper], 5);
    EXPECT_EQ(field_text(letter + kMailHeader, 4), "NOTE");
    EXPECT_EQ(field_text(letter + kMailFooter, 8), "ALICE   ");
    EXPECT_EQ(field_text(letter + kMailSender, 8), "ALICE   ");
    EXPECT_EQ(letter[uint32_t{kMailAddressee} + kPersonVillagerNumber], 216);
    EXPECT_EQ(letter[kMailAddresseeKind], kMailKindVillager);
    EXPECT_EQ(npc_island_word_b(), 1u);
    EXPECT_EQ(t.c->letter_source, m);
    EXPECT_EQ(t.c->wait_kind, 4);
    EXPECT_EQ(t.c->step, 3);
    // The window closes: the letter is kept in the memory with its letter bit.
    std::memcpy(t.c->letter + kMailBody, "DEAR ISLAND", 11);
    menu.menu_open = 0;
    EXPECT_EQ(request_wait_ready(t.c, 4), 1);
    EXPECT_TRUE(m[kPmFlags] & kPmLetterReceived);
    EXPECT_EQ(field_text(m + kPmLetterBody, 11), "DEAR ISLAND");
    EXPECT_EQ(field_text(m + kPmLetterHeader, 4), "NOTE");
}

TEST(ChatA, LetterWindowWithoutAMemoryShowsNoName) {
    IslandChat t;
    t.c->step = 2;
    request_talk_chat_a(t.c);
    submenu_manager& menu = t.rig.shell.play()->submenu;
    EXPECT_EQ(menu.requested_kind, kSubmenuLetterView);
    EXPECT_EQ(menu.arg_a, 4);
    EXPECT_EQ(menu.arg_b, 0);
    EXPECT_EQ(field_text(t.c->letter + kMailSender, 8), "        ");
    EXPECT_EQ(t.c->wait_kind, 4);
    EXPECT_EQ(t.c->step, 3);
}

// The program's table runs the island chat when the errand talk hands over to it.
TEST(ChatA, InstalledAsTalkKindThree) {
    EXPECT_EQ(npc_neighbours_program_table().request_talk_chat_a, &request_talk_chat_a);
    IslandChat t;
    t.c->talk_kind = 3;
    t.c->setup_proc(t.c, kSetupSelectTalk);
    EXPECT_EQ(t.c->talk_proc, &request_talk_chat_a);
}

// Column 1 chooses the day's villager from scratch: the previous one may come again.
TEST(ChatA, DaysVillagerChosenFromScratch) {
    IslandChat t;
    for (int slot = 0; slot < 6; slot++) orv::request_test::villager(t.rig, slot, 10 + slot, true);
    uint8_t& day = *npc_save_at(kMovingOutIndexAt);
    struct Case {
        int previous;
        float draw;
        int chosen;
    };
    for (const Case& k : {Case{2, pick(2, 6), 2}, Case{2, pick(0, 6), 0}, Case{255, pick(5, 6), 5}}) {
        day = static_cast<uint8_t>(k.previous);
        t.draws({k.draw});
        t.topic(1, 2);
        EXPECT_EQ(day, k.chosen) << k.previous << " " << k.draw;
        EXPECT_EQ(t.c->step, 1);
        EXPECT_EQ(t.c->wait_kind, 7);
    }
}

// Chat A's offers through the message window as chat B's, with full pockets and 99,990 in the
// wallet: a withdrawn offer ends the talk after the opening line, with nothing named or handed
// over. The first chat opens with the first pocket topic on a facing of the room's 0x1104.
TEST(ChatA, AWithdrawnOfferEndsTheTalkThroughTheWindowWithNoHandOver) {
    for (const orv::request_test::TradeTalkCase& k : orv::request_test::kTradeTalkCases) {
        SCOPED_TRACE(k.name);
        IslandChat t;
        orv::request_test::TradeTalk talk(t.rig, 0x1105, kPocket + 0, k.offer);
        talk.run(t.v->actor(), 3);
        talk.expect(k);
    }
}

} // namespace
