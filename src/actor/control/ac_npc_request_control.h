// The villager request control (profile 38): it publishes npc_request_service_table, through
// which the villagers queue and start their conversations about errands, chats and trades, drives
// each conversation through one of four talk processes, keeps the transient work list of every
// open errand and chooses a villager's first message.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"
#include "port/save/save_records.h"

struct submenu_manager;
struct npc_request_control;
struct errand_work_entry;

inline constexpr int16_t kNpcRequestControlProfile = 38;
inline constexpr int32_t kErrandWorkEntries = 35;
inline constexpr int32_t kRequestAnswers = 6;
inline constexpr int32_t kRequestWaitKinds = 12;
inline constexpr int32_t kRequestMessageNone = 13;
inline constexpr uint8_t kRequestNoPendingKind = 4;
inline constexpr uint16_t kRequestCharacterA = 0xD05E;
inline constexpr uint16_t kRequestCharacterB = 0xD08F;
inline constexpr int32_t kRequestLetterBytes = 298;

// request_state values.
enum : uint8_t {
    kRequestIdle = 0,
    kRequestStarting = 1,
    kRequestTalking = 2,
    kRequestFinished = 3,
    kRequestCharacterANew = 4,
    kRequestCharacterAKnown = 5,
    kRequestCharacterBNew = 6,
    kRequestCharacterBKnown = 7,
};

// The static block shared by the service procedures and the control.
struct npc_request_static {
    Actor* requester;
    uint8_t state;
    uint8_t* memory;
    npc_request_control* control;
    int32_t no_memory;
    int32_t handover_latch;
};
npc_request_static& npc_request_data(void);

// The control's runtime flag pair, cleared by the start-of-play catch-up: whether the current
// run has met character 0xD08F, and a second word kept beside it that nothing sets yet.
struct npc_request_flags {
    int32_t character_b_met;
    int32_t reserved;
};
npc_request_flags& npc_request_runtime_flags(void);
void errands_flag_clear(void);

using ErrandCheckProc = void (*)(npc_request_control* control, errand_work_entry* entry);
using ErrandTestProc = int32_t (*)(errand_work_entry* entry, const uint8_t* villager_record);

// One gathered errand.
struct errand_work_entry {
    ErrandCheckProc check;
    ErrandTestProc test;
    uint8_t* errand;
    uint8_t* owner;
    uint8_t id_a[14];
    uint8_t id_b[14];
    uint16_t value;
    int32_t index;
};

// The rules and message numbers of one errand type.
struct errand_type_record {
    uint32_t rules;
    uint16_t item;
    uint8_t weights[8];
    int32_t money;
    int32_t messages[13];
};
inline constexpr int32_t kErrandTypeCounts[3] = {4, 15, 7};
// The type record of a kind and type (null outside the tables).
const errand_type_record* errand_type_of(int32_t kind, int32_t type);

// The working copy of the errand a conversation is about.
struct request_errand_copy {
    uint16_t header;
    uint8_t* requester_id;
    uint8_t* target_id;
    int32_t pocket_slot;
    uint16_t item;
    int32_t reward_kind;
    uint16_t reward_item;
    int32_t money;
    RtcDateTime start;
    const errand_type_record* type_record;
    int32_t source_index;
    uint8_t* errand;
    uint8_t delivery;
    int32_t home_counts[3];
};

using RequestTalkProc = void (*)(npc_request_control* control);
using RequestSetupProc = void (*)(npc_request_control* control, int32_t operation);
using ErrandClearProc = void (*)(errand_work_entry* entries, int32_t n);
using ErrandAddProc = void (*)(npc_request_control* control, int32_t* cursor, uint8_t* record, int32_t index);
using RequestHourClassProc = int32_t (*)(int32_t hour);

struct npc_request_control {
    Actor actor;
    PlayState* play;
    submenu_manager* submenu;
    Actor** requester_slot;
    uint8_t** memory_slot;
    uint8_t* state_slot;
    uint8_t wait_kind;
    uint8_t step;
    int32_t answers[kRequestAnswers];
    int32_t answer_count;
    int32_t chosen;
    int32_t message;
    int32_t message_base;
    int32_t message_index;
    uint16_t topic_column, topic_value;
    // One latch per latched wait kind: 0, 9, 10 and 11.
    int32_t wait_latches[4];
    uint16_t given_item;
    request_errand_copy copy;
    errand_work_entry entries[kErrandWorkEntries];
    int32_t current_entry;
    int32_t entry_count;
    RequestTalkProc talk_proc;
    RequestSetupProc setup_proc;
    ErrandClearProc clear_entries_proc;
    ErrandAddProc add_entry_proc;
    RequestHourClassProc hour_class_proc;
    uint16_t clothing;
    uint8_t talk_kind;
    uint8_t pending_kind;
    uint8_t delivery_rotation[5];
    uint8_t letter[kRequestLetterBytes];
    uint8_t* letter_source;
    uint8_t chat_memory[7];
    uint16_t chat_value;
};

extern const ActorProfile npc_request_control_profile;

// Setup operations, called by number through setup_proc.
enum : int32_t {
    kSetupSelectEntry = 0,
    kSetupEntryPocketSlot = 1,
    kSetupResolveMessage = 2,
    kSetupReset = 3,
    kSetupSetAnswers = 4,
    kSetupSetTypeRecord = 5,
    kSetupGiveItem = 6,
    kSetupGiveRewardItem = 7,
    kSetupSelectTalk = 8,
    kSetupSwitchToChatB = 9,
    kSetupSwitchToChatA = 10,
};
void request_setup(npc_request_control* control, int32_t operation);
// Runs the wait procedure of a kind: 1 when the next talk step may run.
int32_t request_wait_ready(npc_request_control* control, int32_t kind);
void request_board_give(uint16_t item);
// The talk process of a talk kind (a kind above 3 counts as 0).
RequestTalkProc request_talk_process(int32_t kind);

// Message numbers by villager kind, hour class and chance.
int32_t request_hour_class(int32_t hour);
int32_t request_msg_pick(int32_t base, int32_t kind, int32_t n);
int32_t request_msg_pick_hour(RequestHourClassProc hour_class, int32_t base, int32_t kind, int32_t hour, int32_t n);
int32_t request_msg_vary3(int32_t m, int32_t kind);
int32_t request_msg_vary2(int32_t m, int32_t kind);
// The villager kind 0-5 of a talking actor (2 for one that shows no villager).
int32_t request_actor_kind(Actor* actor);
// The villager record a talking actor shows (null none).
uint8_t* request_actor_record(Actor* actor);
// Whether a villager record holds a special-class villager.
bool request_is_special_class(const uint8_t* record);
// The index of the current player's memory in a record (-1 none).
int32_t request_player_memory_index(const uint8_t* record);

// The errand work list.
void errand_work_clear(errand_work_entry* entries, int32_t n);
void errand_work_build(npc_request_control* control);
void errand_work_add(npc_request_control* control, int32_t* cursor, uint8_t* record, int32_t index);
int32_t errand_work_find_free(npc_request_control* control, int32_t from);
void errand_work_run_checks(npc_request_control* control);
int32_t errand_work_test(errand_work_entry* entry, const uint8_t* villager_record);
int32_t errand_work_expired(const errand_work_entry* entry);
// Build, run every check, clear (request states 0 and 3).
void errand_work_upkeep(npc_request_control* control);
// The save steps of every gathered errand.
void errand_work_save(npc_request_control* control);
// The home-block count rule of a kind-2 type-3 errand of the villager of a record.
bool errand_home_block_rule(uint8_t* errand, const uint8_t* villager_record);

// The talk processes.
void request_talk_errand(npc_request_control* control);
void request_talk_hand_in(npc_request_control* control);
void request_talk_chat_b(npc_request_control* control);
void request_talk_chat_a(npc_request_control* control);

// The errand talk's rules: whether a villager (record, index v) may offer an errand of a kind and
// type now; the copy's target, item, pocket slot, deadline and state for its type record (1, or
// -1 no free pocket slot, -2 and -3 no kept villager, -4 no target, type record or item rule);
// a new errand drawn into the copy (1 offered); the copy written into its save record; the
// town value's line of the money factor; the reward drawn and given (1 given, 0 refused).
bool request_errand_allowed(int32_t kind, int32_t type, const uint8_t* record, int32_t v);
int32_t request_errand_create(npc_request_control* control, uint8_t* chain);
int32_t request_errand_new(npc_request_control* control, int32_t v, int32_t k);
void request_errand_write(npc_request_control* control);
float request_town_value_line(float v);
void request_reward_draw(npc_request_control* control);
int32_t request_reward_give(npc_request_control* control);

// A chat's state: a player memory a topic chose and its letter, the price of a trade offer, the
// pocket slot of the item in question and a second (free) slot (-1 none), the item in question
// (0), the three items offered in exchange (1-3) and the single one (4), the items an offer
// avoids, a text buffer, and the last fallback opening (chat A).
struct request_chat_state {
    uint8_t* memory;
    uint8_t* letter;
    int32_t price;
    int32_t first_slot;
    int32_t second_slot;
    uint16_t items[5];
    uint16_t exclusions[3];
    uint8_t text[32];
    int32_t last_opening;
};
request_chat_state& request_chat_b_state(void);
void request_chat_state_reset(request_chat_state* state);
// Chat B's trade offer of a topic value (1-17) and trade action (1-23); 0 for a value outside
// (and for an offer withdrawn because its price could not be paid). The offer's words (the items'
// names, the price) are set only for an offer that stands.
int32_t request_chat_b_offer(npc_request_control* control, int32_t value);
int32_t request_chat_b_trade(npc_request_control* control, int32_t value);
// The price paid to the player: above the wallet's limit in money bags, the first into the slot
// of the item in question when there is one, then into free slots. A payment whose bags do not
// fit is refused beforehand (0, nothing changes): no money is lost.
int32_t request_offer_pay(request_chat_state* state);
// Whether the offer's price could be paid that way with the pockets as they are, the free slot
// kept for an item the villager hands over left out. An offer that could not is withdrawn: no
// price, no item in question, no items offered, and the talk ends with the line said so far (the
// window takes no further line and closes).
bool request_offer_payable(const request_chat_state* state);
void request_offer_withdraw(request_chat_state* state);
// Chat A's state, its trade offer of a topic value (1-21) and trade action (1-24), 0 for a value
// outside (or an offer withdrawn as chat B's); the pocket tests 0-8 of its pocket topic over the
// island villager's room and record.
request_chat_state& request_chat_a_state(void);
int32_t request_chat_a_offer(npc_request_control* control, int32_t value);
int32_t request_chat_a_trade(npc_request_control* control, int32_t value);
int32_t request_chat_pocket_test(npc_request_control* control, int32_t t);

// Chat B: a weighted pick of n options (weights in percent: a 100-entry table, the slots the
// weights leave are option 0, shuffled by 30 swaps); the repeat rule of the opening numbers; the
// opening line (the introduction lines first, counted in the player record); the sign index of
// a birthday; the lunar-calendar insert words (the harvest moon, the 13th of the 9th month and
// today, a leap month written "leap month").
int32_t request_weighted_pick(const uint8_t* weights, int32_t n);
int32_t request_chat_b_repeat(int32_t number);
int32_t request_chat_b_opening(npc_request_control* control);
int32_t request_sign_index(int32_t month, int32_t day);
// What both chats share of the topic columns: the item insert words (a string's text, a number),
// hiding the window before step `next`, the house's look, the tune of a chat memory, a pick below
// n that differs from the previous one kept in a chat memory byte, and the word topics.
// A money amount with its thousands separated by commas as insert word `slot` (0 below 0).
void request_insert_grouped(int32_t slot, int32_t value);
void request_chat_item_string(int32_t slot, int32_t n);
void request_chat_item_number(int32_t slot, int32_t value);
void request_chat_hide(npc_request_control* control, uint8_t next);
void request_chat_house_look(int32_t value);
void request_chat_hum(const uint8_t* memory);
int32_t request_chat_fresh_pick(uint8_t* previous, int32_t n);
void request_chat_word_topic(npc_request_control* control, int32_t topic);
void request_lunar_words(void);

// Greetings.
struct request_days {
    int32_t days_class;
    int32_t months;
    int32_t weeks;
};
request_days request_days_class(const uint8_t* record, const uint8_t* memory, bool special);
int32_t request_first_message(npc_request_control* control);
