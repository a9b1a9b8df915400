// Errands: the common 12-byte header with its deadline rule, the villager-slot errands and the
// five delivery errands of each player, the villagers' own errands, the held errand of the menus,
// the setters, the reward of a letter and the thank-you letter, and the outdoor objects' hooks.
#pragma once

#include <cstdint>

struct Actor;
struct gfxprint;

enum ErrandState : int32_t { kErrandSlot = 0, kErrandDelivery = 1, kErrandOwn = 2, kErrandEmpty = 3 };

inline constexpr uint32_t kErrandHeaderBytes = 12;
inline constexpr uint32_t kErrandBytes = 40;
inline constexpr uint32_t kDeliveryErrandBytes = 88;
inline constexpr int32_t kErrandSlots = 15;
inline constexpr int32_t kDeliveryErrands = 5;

// Offsets within the records.
enum ErrandOffset : uint32_t {
    kErrandDeadline = 2,
    kErrandIdA = 12,
    kErrandIdB = 26,
    kDeliveryGiver = 40,
    kDeliverySlotKind = 42,
    kDeliveryIdC = 44,
    kDeliveryIdD = 58,
    kDeliveryRoles = 72,
    kDeliveryChainCount = 86, // the delivery chain's count of steps
    kOwnPlayer = 14,
    kOwnByte34 = 34,
    kOwnRewardClass = 36,
    kOwnTargetCount = 36, // the home-block errand's target count, in the same byte
    kOwnRewardItem = 38,
    kVillagerOwnErrand = 0x8A8,
    kPrKnownIds = 0x68,
    kPrSlotBits = 0x88,
    kNpcKind = 13, // the villager kind 0-5 in an identity record
};

// Header fields.
int32_t errand_state(const uint8_t* header);
int32_t errand_type(const uint8_t* header);
int32_t errand_has_deadline(const uint8_t* header);
int32_t errand_step(const uint8_t* header);
void errand_set_fields(uint8_t* header, int32_t state, int32_t type, int32_t has_deadline, int32_t step);
void errand_set_deadline(uint8_t* header, int32_t has_deadline, const void* deadline);

// Clears.
void quest_header_clear(uint8_t* header);
void quest_clear(uint8_t* own);
void quest_clear_list(uint8_t* errands, int32_t n);
void quest_clear_list_big(uint8_t* errands, int32_t n);
void quest_reset_current(void);

int32_t errand_is_empty(const uint8_t* header);
int32_t errand_not_started(const uint8_t* header);
bool errand_is_over(const uint8_t* header);

// The current player's records.
uint8_t* errand_slot_errand(int32_t slot);
uint8_t* errand_delivery(int32_t index);
uint8_t* errand_villager_own(int32_t villager);
int32_t errand_slot_record(int32_t slot);
int32_t errand_delivery_index(int32_t slot);
bool errand_delivery_active(int32_t slot);
uint8_t* quest_find_active(void);
bool errand_slot_over(int32_t slot);
bool errand_party_in_town(int32_t slot, int32_t second);
bool errand_clear_slot(int32_t slot);
bool errand_party_names(int32_t slot, uint8_t* name_a, uint8_t* name_b);
// True when the pocket slot holds an item whose own errand, or a delivery errand naming this slot
// and item, is set and not over.
bool errand_item_deliverable(int32_t slot);
int32_t errand_own_find(int32_t type);
int32_t errand_slot_find(int32_t type);

// The held errand of the menus and the link screen.
struct HeldErrand {
    int16_t villager_id; // -1 none
    int32_t index;       // slot or delivery index, -1 none
    int32_t source;      // 0 villager slot, 1 delivery list, 3 none
    uint8_t errand[kErrandBytes];
};
HeldErrand& errand_held(void);
void errand_hold(int16_t villager_id, int32_t slot);
void errand_hand_over(int16_t villager_id, int32_t slot);

// Setters of delivery errands.
void errand_open_3(uint8_t* d, uint16_t giver);
void errand_open_4(uint8_t* d);
void errand_open_5(uint8_t* d, const uint8_t* villager, uint16_t giver, int32_t slot);
void errand_open_6(uint8_t* d, const uint8_t* villager);
void errand_open_10(uint8_t* d, const uint8_t* villager);
void errand_open_7(uint8_t* d, const uint8_t* villager, uint16_t giver, int32_t slot);
void errand_open_8(uint8_t* d, const uint8_t* villager, uint16_t giver, int32_t slot);
void errand_open_11(uint8_t* d, const uint8_t* villager, uint16_t giver, int32_t slot);
void errand_open_9(uint8_t* d);
void errand_open_12(uint8_t* d);
void errand_open_13(uint8_t* d);
void errand_open_14(uint8_t* d);
// The house hand-over of a move-in: the errand (null: nothing) is cleared and becomes the shop's
// work, not yet announced (type 14, step 0), with villager ids C and D cleared.
void quest_mark_delivered(uint8_t* d);

// Rewards and letters.
int32_t errand_reward_class(const uint8_t* body, uint16_t present);
uint16_t errand_reward_item(int32_t cls);
void errand_random_gift(uint16_t* out, const uint8_t* villager, int32_t kind, const uint16_t* exclude,
                        int32_t exclude_count, int32_t list_type);
int32_t block_count_items_845(int32_t column, int32_t row);
int32_t block_count_items_83c(int32_t column, int32_t row);
int32_t block_count_empty(int32_t column, int32_t row);
void errand_thanks_letter(uint8_t* letter, const uint8_t* player, const uint8_t* villager, int32_t cls, uint16_t item);
bool errand_send_thanks(uint8_t* own, const uint8_t* villager);
void errand_letter_received(uint8_t* own, const uint8_t* sender, const uint8_t* body, uint16_t present);
void collection_flags_update(void);

// Hooks of outdoor objects.
void errand_object_hook_clear(float x, float z);
void errand_object_hook_claim(float x, float z);
void errand_object_hook_answer(Actor* actor, const uint8_t* villager);
bool errand_ball_matches(int32_t kind_word, const uint8_t* villager);
bool errand_villager_gone(const uint8_t* id);

// An item's name with its article into insert word `slot` of the message window, and the same into
// item insert slot `slot`; nothing for item 0.
void errand_insert_item_word(uint16_t item, int32_t slot);
void errand_insert_item_slot(uint16_t item, int32_t slot);

void errand_debug_draw(gfxprint* printer);
