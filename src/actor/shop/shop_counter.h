// The shop counter family: the self-driven characters that serve the town's shop (the owner of
// profiles 65 and 67, the assistants of profile 24). They share one process machine: processes
// 12-66 follow the player about the floor, sell the goods on display with try-ons and previews,
// buy from the player's pockets, take catalogue orders and make and read secret codes. Each
// member adds its own opening and closing processes and its floor tables.
#pragma once

#include <cstdint>

#include "actor/special/special_frame.h"
#include "game/m_password.h"

struct PlayState;

inline constexpr int32_t kShopFamilyFirst = 12;
inline constexpr int32_t kShopFamilyLast = 66;
inline constexpr int32_t kShopProcessSlots = 71;

// Processes of the shared machine.
enum : int32_t {
    kShopCounterCall = 12,
    kShopMainMenu = 13,
    kShopSecondMenu = 14,
    kShopTalkEnd = 15,
    kShopSellStart = 16,
    kShopSellJudge = 19,
    kShopSellAll = 20,
    kShopSellConfirm = 21,
    kShopSellMore = 23,
    kShopWorthless = 24,
    kShopOrderStart = 25,
    kShopOrderJudge = 28,
    kShopOrderConfirm = 29,
    kShopGoodsTalk = 30,
    kShopBuyOrNot = 31,
    kShopPurchase = 32,
    kShopNoPurchase = 33,
    kShopPaid = 34,
    kShopPaidBonus = 35,
    kShopRefused = 36,
    kShopTryOn = 38,
    kShopDress = 39,
    kShopDressWait = 40,
    kShopCodeMakeStart = 41,
    kShopCodeMakeJudge = 44,
    kShopCodeReadStart = 52,
    kShopCodeReadJudge = 55,
    kShopCodeGive = 58,
    kShopStand = 61,
    kShopTurnWalk = 62,
    kShopGoWalk = 63,
    kShopTurnRun = 64,
    kShopGoRun = 65,
    kShopFaceAround = 66,
    kShopFarewell = 67,
};

struct shop_counter_actor;

// One item chosen in the pocket window: its code and pocket slot.
struct ShopSelection {
    uint16_t item;
    uint8_t slot;
};
inline constexpr int32_t kShopSelections = 15;

// What a member adds to the family: its message blocks and process table, its floor (zones,
// routing, centres, the behind-the-counter test), the distances of its idle choice, its
// attention step and the texts in which it differs.
struct shop_counter_member {
    const special_msg_blocks* messages;
    const special_process_table* processes;
    uint8_t (*zone_of)(const shop_counter_actor* shop, float x, float z);
    uint8_t (*route)(const shop_counter_actor* shop, uint8_t own, uint8_t player);
    void (*centre)(const shop_counter_actor* shop, uint8_t zone, float* x, float* z);
    // The member's own tests before the distances (1: stand).
    bool (*stands)(const shop_counter_actor* shop, PlayState* play, Actor* player);
    float near_distance; // nearer than this: stand
    float run_distance;  // this far or farther: run
    float goods_wait_distance;
    // The attention step: 1 when it took the frame over.
    int32_t (*attention)(shop_counter_actor* shop, PlayState* play);
    // Archive message of the sell-all question; file messages of the declined "sell more", the
    // try-on answers (clothes; not carpet or wallpaper) and the clothes opener.
    int32_t sell_all_archive;
    int32_t sell_more_declined;
    int32_t try_on_clothes;
    int32_t try_on_declined;
    int32_t clothes_opener;
    bool first_meeting; // the counter opener asks the first-meeting record
};

struct shop_counter_actor {
    npc_actor npc;
    special_state state;
    int32_t return_process;
    uint8_t own_zone, target_zone, player_zone;
    int16_t player_angle;
    int32_t sale_total;
    int32_t price;
    int32_t quantity;
    uint16_t goods;
    uint8_t goods_unit_x, goods_unit_z;
    uint8_t preview_active;
    uint8_t short_greeting;
    uint16_t order_item;
    uint16_t old_clothes;
    uint16_t clothes_to_wear;
    int32_t talk_delay;
    int32_t remembered_message;
    uint8_t code_town[8];
    uint8_t code_player[8];
    uint8_t code_text[kPasswordChars];
    uint16_t code_item;
    uint16_t special_code_slots;
    PasswordFields read_code;
    // The pocket window's selection kept for the sale, and the slot of the code item.
    ShopSelection selection[kShopSelections];
    uint8_t selection_count;
    uint8_t code_item_slot;
    // The hand-over in progress: its token, whether it was started, the held-item flag.
    Actor* handover_token;
    uint8_t handover_started;
    uint8_t holding_item;
    // The entrance talk's kind and the assistants' floor layout.
    uint8_t talk_kind;
    uint8_t floor_layout;
    const shop_counter_member* member;
};
static_assert(sizeof(shop_counter_actor) <= kNpcSlotSize, "a shop character must fit an instance slot");

inline shop_counter_actor* shop_of(Actor* actor) { return reinterpret_cast<shop_counter_actor*>(actor); }
inline Actor* shop_base(shop_counter_actor* shop) { return &shop->npc.head.actor; }

// The family's rows (12-66) of a member's process table.
void shop_counter_fill_table(SpecialProc* init, SpecialProc* main, SpecialAnimation* animation);

// A member's process table of n rows: the family's rows, the member's own rows put in by row(),
// the rest empty with the talk animation.
template <int32_t N>
struct ShopProcessTable {
    SpecialProc init[N]{};
    SpecialProc main[N]{};
    SpecialAnimation animation[N]{};
    ShopProcessTable() {
        for (SpecialAnimation& a : animation) a = {5, 1};
        shop_counter_fill_table(init, main, animation);
    }
    ShopProcessTable& row(int32_t n, SpecialProc i, SpecialProc m, SpecialAnimation a) {
        init[n] = i;
        main[n] = m;
        animation[n] = a;
        return *this;
    }
    special_process_table view() const { return {init, main, animation, N}; }
};

// Changing the process through the member's table; the file message number n as archive number.
void shop_set_process(shop_counter_actor* shop, PlayState* play, int32_t n);
int32_t shop_msg(const shop_counter_actor* shop, int32_t n);
// The next message by file number (remembered), or the shown one replaced.
void shop_next_message(shop_counter_actor* shop, int32_t n);
void shop_change_message(shop_counter_actor* shop, int32_t n);
bool shop_message_waits(const shop_counter_actor* shop);

// The common construction: the villager part, the goods and hidden flag cleared, the first
// skeleton's morph counter 0, the talk delay -1, shown; the member record kept.
void shop_counter_ct(Actor* actor, PlayState* play, const shop_counter_member* member);
// The own move (the record's move procedure) with the member's pre-step hook: the zones, the
// player angle, the current main, the demo orders, the camera's look at the goods.
void shop_counter_move(Actor* actor, PlayState* play);
// Extra work of a member before the zones (the z limits) and after the camera step (weights).
struct ShopMoveHooks {
    void (*before)(shop_counter_actor* shop, PlayState* play);
    void (*after)(shop_counter_actor* shop, PlayState* play);
};
void shop_counter_move_with(Actor* actor, PlayState* play, const ShopMoveHooks& hooks);

// ---- Floor ----------------------------------------------------------------------------------
// The villager table's animation call.
void shop_set_animation(Actor* actor, int32_t index, int32_t mode);
// The profile-67 grid's zones.
uint8_t shop_zone_67(float x, float z);
// The profile-65 grid: zones by x band and z limits, routing and centres.
uint8_t shop_zone_65(float x, float z);
uint8_t shop_route_65(uint8_t own, uint8_t player);
void shop_centre_65(uint8_t zone, float* x, float* z);
// The idle choice: 61-65, or the current process without a player.
int32_t shop_idle_choice(shop_counter_actor* shop, PlayState* play);
// The idle mains (61-66) and the turn toward an angle by the idle step; true when within a
// quarter turn.
void shop_idle_main(Actor* actor, PlayState* play);
void shop_face_around_main(Actor* actor, PlayState* play);
bool shop_turn_to(shop_counter_actor* shop, int16_t target);
void shop_stop(shop_counter_actor* shop);
void shop_walk(shop_counter_actor* shop);
void shop_run(shop_counter_actor* shop);
// z held at the line: true when it was passed (the actor then stands at the line).
bool shop_hold_z_at(shop_counter_actor* shop, float line, bool below);

// ---- Talk -----------------------------------------------------------------------------------
// The family's attention step.
int32_t shop_attention(shop_counter_actor* shop, PlayState* play);
// The goods process chosen once the character faces the player: 38, 15 or 30 (-1 no goods).
int32_t shop_goods_process(const shop_counter_actor* shop);
// The demo start callbacks.
void shop_counter_opener(Actor* actor, PlayState* play);
void shop_goods_opener(Actor* actor, PlayState* play);
// The end of a talk: the processes waiting until no talk demo of the character runs.
void shop_talk_end_main(Actor* actor, PlayState* play);
// The members' closing steps: the target zone made the own zone and a stop; the farewell talk
// (true once it runs and the character faces the player); the window kept open at its end and,
// once the end is reached, hidden with its state kept and the next process entered; whether the
// character may leave (the window suspended, no scene change under way).
void shop_own_zone_stop_init(Actor* actor, PlayState* play);
bool shop_farewell_facing(shop_counter_actor* shop);
void shop_keep_open_init(Actor* actor, PlayState* play);
void shop_hold_at_end_main(Actor* actor, PlayState* play);
bool shop_may_leave(PlayState* play);
// The handover service, null when no scene actor installs it.
struct handover_service_table* shop_handover(void);
// The handover's giver, null when there is no handover service.
Actor* shop_handover_giver(void);

// ---- Buying from the player -----------------------------------------------------------------
struct ShopSaleJudgement {
    int32_t result;
    int32_t quantity;
    int32_t like_units;
};
bool shop_is_stationery(uint16_t item);
bool shop_is_turnip(uint16_t item);
// Units of the selection's item in the pockets (condition 0): stationery counts every stack's units
// of the item's place, other items the slots holding the same item.
int32_t shop_like_units(const uint8_t* record, uint16_t item);
ShopSaleJudgement shop_judge_sale(const uint8_t* record, const ShopSelection* list, int32_t count, int32_t weekday);
// The amount offered for the selection.
int32_t shop_sale_total(const ShopSelection* list, int32_t count, int32_t quantity);
// Sells the selection (answer 0 of process 21): row 0 (a sold slot took a bag), 1 sold, 3 refused
// with nothing changed. The shop's sales total takes half the amount of a sale that went through.
int32_t shop_sell(uint8_t* record, const ShopSelection* list, int32_t count, int32_t quantity, int32_t total);
// The string number of the counter word for n units of the item.
int32_t shop_counter_word(uint16_t item, int32_t n);

// ---- Goods ----------------------------------------------------------------------------------
// Buys the goods for the player: the purchase row 0-10.
int32_t shop_purchase_row(shop_counter_actor* shop, uint8_t* record, int32_t month);
// Goods the camera looks at during their talk (furniture, clothes, the boxed goods 8708-8747), and
// goods that earn the month's bonus item (those and carpets and wallpaper).
bool shop_goods_look_close(uint16_t item);
bool shop_goods_earn_bonus(uint16_t item);

// ---- Secret codes ---------------------------------------------------------------------------
// The judgement of a typed code: the result 0-9 with the fields unpacked into out.
int32_t shop_read_code(const uint8_t* text, PasswordFields* out, int32_t percentage);
// Bit n set when pocket slot n holds an item allowed in a special code.
uint16_t shop_special_code_slots(const uint8_t* record);
