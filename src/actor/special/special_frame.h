// What every special-character actor file shares: the process tables of a self-driven file and
// the call that changes its process, the framework-driven construction, the per-file message
// blocks and the small message, demo and record routines each file uses.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "game/player_records.h"

struct PlayState;

using SpecialProc = void (*)(Actor* actor, PlayState* play);

struct SpecialAnimation {
    int32_t index;
    int32_t mode;
};

// The process table of a self-driven file: three parallel tables indexed by process number.
struct special_process_table {
    const SpecialProc* init;
    const SpecialProc* main;
    const SpecialAnimation* animation;
    int32_t count;
};

// A self-driven file's current process and its main procedure.
struct special_state {
    int32_t process;
    SpecialProc main;
};

// Stores n and its main, sets the row's animation, then runs its init. Numbers outside the
// table are ignored.
void special_set_process(Actor* actor, PlayState* play, special_state* state, const special_process_table* table,
                         int32_t n);

// A framework-driven file's construction: refused (false, the actor already deleted) when the
// villager table turns it down as a duplicate; else the own talk dispatcher is stored and the
// villager part built from the record.
bool special_framework_ct(Actor* actor, PlayState* play, const npc_ct_record* record, void* own_talk);
// A self-driven file's construction: the villager part built from the record, no duplicate test.
void special_self_ct(Actor* actor, PlayState* play, const npc_ct_record* record);

// The controller's own think process and own action numbers: 9 and 22 under the town villager
// controller, 6 and 16 under the indoor one.
struct SpecialOwnNumbers {
    int32_t think;
    int32_t action;
};
SpecialOwnNumbers special_own_numbers(bool indoor_controller);

// A framework-driven file's hooks. The own talk process: mode 0 shows the character, stores the
// own think dispatcher and starts the controller's own think process; mode 1 runs the common
// checks and, when they leave the frame to the file, the current think process's main.
void special_own_talk(Actor* actor, PlayState* play, int32_t mode, void* own_think, int32_t own_think_no);
// The same without showing the character again at mode 0.
void special_own_think_mode(Actor* actor, PlayState* play, int32_t mode, void* own_think, int32_t own_think_no);
// The own action: mode 0 starts a think step through the file's chooser, mode 1 makes the player
// the action's target, mode 2 runs the current step's main.
void special_own_action(Actor* actor, PlayState* play, int32_t mode, const special_state* step, SpecialProc start);

// A file's message blocks: the archive number of file number -1 and the bases of the blocks
// 0-99, 100-199, 200-299 and 300 and above.
struct special_msg_blocks {
    int32_t negative;
    int32_t base[4];
};
inline constexpr special_msg_blocks kShopOwnerMessages = {2090, {4219, 11183, 11750, 15570}};
inline constexpr special_msg_blocks kShopAssistantMessages = {2090, {5885, 5885, 11751, 15600}};
int32_t special_msg_no(const special_msg_blocks& blocks, int32_t n);

// The message window's next message / the shown message replaced at once; the number is kept.
void special_remember_next_message(int32_t* remembered, int32_t archive_no);
void special_change_message_now(int32_t* remembered, int32_t archive_no);
// True when the window shows the remembered message and waits at a continue point.
bool special_message_waits(int32_t remembered);
// An item's name with its article into item-word slot n; a number as text into insert-word slot n.
void special_insert_item_name(int32_t slot, uint16_t item);
void special_insert_number(int32_t slot, int32_t value);
// The character's melody and the talker-ready signal.
void special_talker_ready(Actor* actor);
// While a talk demo of type 7 or 8 of the actor runs: the framework's cut-scene orders.
void special_demo_orders(Actor* actor);
// The player record's monthly counter of the lottery tickets to be mailed: a new month stores the
// month and starts at 1; within the month the count rises up to 255.
void special_count_monthly_visit(uint8_t* record, int32_t month);
inline constexpr uint32_t kPrMonthlyMonth = kPrTicketMonth;
inline constexpr uint32_t kPrMonthlyCount = kPrTicketCount;

// The profile wrappers: straight on to the villager table's dt, first move and save.
void special_profile_dt(Actor* actor, PlayState* play);
void special_profile_move(Actor* actor, PlayState* play);
void special_profile_save(Actor* actor, PlayState* play);
// The profile's draw: nothing (the record's draw takes over after the first move).
void special_draw_nothing(Actor* actor, PlayState* play);
// The record's wrappers: the villager table's standard step and main draw.
void special_main_move(Actor* actor, PlayState* play);
void special_main_draw(Actor* actor, PlayState* play);
// The profile's save of files that only keep their place.
void special_store_position_save(Actor* actor, PlayState* play);
