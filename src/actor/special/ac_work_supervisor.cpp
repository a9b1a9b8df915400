/*
 * Runs a character who leads the player through a chain of jobs, choosing what to say from the
 * job's type and stage and handing over items during the talk. Think states queue a talk request;
 * the talk's start function takes a table row that gives a message and a talk process, which
 * talk_step runs until the talk ends. Processes replace one another through set_process and may
 * change next_state, the think state entered afterwards. The active job record is shared by nearly
 * all of this, so the order of stage changes and item handling matters.
 */
#include "actor/special/ac_work_supervisor.h"

#include <cstring>

#include "actor/control/ac_arrival_director.h"
#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_demo.h"
#include "game/m_bgm.h"
#include "game/m_errand.h"
#include "game/m_event_talk.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_shop.h"
#include "game/m_sound.h"
#include "game/menu_player.h"
#include "game/native_fields.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/villager_record.h"
#include "game/m_goods.h"
#include "game/m_town_map_window.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

// ---- Tables ---------------------------------------------------------------------------------

namespace {

constexpr int32_t kNone = -1;
// Talk processes.
enum : int32_t {
    kReport = 0,
    kWait2103 = 1,
    kWait2103Shown = 2,
    kUniformReminder = 3,
    kGiveNextJob = 4,
    kHandOverBoard = 5,
    kHandOverGiver = 6,
    kHandOverDone = 7,
    kNextJob = 9,
    kMap = 10,
    kHandIn = 11,
    kHandInState = 12,
    kHandInDone = 13,
    kRoomCheck = 14,
    kAskAgain = 15,
    kRedo = 16,
    kHandInMoveOn = 17,
    kMoveOnState = 18,
    kMoveOnDone = 19,
    kEndOfWork = 20,
};

struct TalkRow {
    int16_t message;
    int8_t process;
};
// Indexed by talk_index. Rows 0-9 explain a job and 10-17 refuse it for lack of room, both used in
// state 5; rows 18-33 comment on a job in progress, 34-42 answer a job at stage 0, and 43 is the
// short line for a player already reminded.
constexpr TalkRow kPlayerRows[44] = {
    {2033, kGiveNextJob},  {2038, kGiveNextJob}, {2043, kGiveNextJob}, {2050, kGiveNextJob}, {2060, kGiveNextJob},
    {2096, kGiveNextJob},  {2067, kGiveNextJob}, {2072, kGiveNextJob}, {2081, kGiveNextJob}, {2087, kGiveNextJob},
    {2032, kNone},         {2037, kNone},        {2042, kNone},        {2042, kNone},        {2042, kNone},
    {2086, kNone},         {2042, kNone},        {2072, kNone},        {2035, kNone},        {2079, kGiveNextJob},
    {2101, kNone},         {2040, kNone},        {2046, kNone},        {2047, kHandIn},      {2055, kAskAgain},
    {2056, kRedo},         {2052, kRoomCheck},   {2063, kNone},        {2064, kHandIn},      {2069, kNone},
    {2070, kHandInMoveOn}, {2073, kNone},        {2082, kNone},        {2089, kNone},        {2036, kNextJob},
    {2041, kNextJob},      {2049, kMap},         {2059, kNextJob},     {2066, kNextJob},     {2072, kNextJob},
    {2074, kEndOfWork},    {2088, kNextJob},     {2096, kNextJob},     {2102, kNone},
};
// Rows 0-2 are the parameters of think states 0-2. Rows 3 and 4 are put in their place by
// start_character_talk when the uniform or counter test succeeds.
constexpr TalkRow kCharacterRows[5] = {
    {2030, kReport}, {2031, kReport}, {2030, kWait2103}, {2098, kUniformReminder}, {2100, kNone}};

// By job type 3-13.
constexpr int16_t kExplanation[11] = {2033, 2038, 2043, 2050, 2060, 2067, 2072, 2050, 2067, 2081, 2087};
constexpr int16_t kNoRoom[11] = {2032, 2037, 2042, 2042, 2042, 2042, 2072, 2042, 2042, kNone, kNone};
// From type 3 the chain runs 4, 5, 6, 13, 7, 8, 9, and 9 repeats itself. Type 12 rejoins at 5, and
// type 10 goes through 11 to 9. move_to_next_job can replace the step from 4 to 5 with 12.
constexpr int8_t kNextJobOf[11] = {4, 5, 6, 13, 8, 9, 9, 11, 9, 5, 7};
constexpr uint16_t kHandOver[11] = {0x2410, 0x2902, 0x1088, 0x2037, 0x2600, 0x2201, 0, 0x2037, 0x2201, 0, 0};
constexpr int8_t kUnannounced[11] = {34, 35, 36, 37, 38, 39, 40, 37, 39, 41, 42};
constexpr int8_t kState5Room[11] = {0, 1, 2, 3, 4, 6, 7, 3, 6, 8, 9};
constexpr int8_t kState5NoRoom[11] = {10, 11, 12, 13, 14, 16, 17, 13, 16, kNone, kNone};

bool job_type_valid(int32_t t) { return t >= 3 && t <= 13; }

} // namespace

// Types 9, 12 and 13 put nothing in the pockets, so they fit even when these are full. Type 4
// needs ten free slots because give_job adds seven items and then three more; the other types need
// one.
bool work_job_has_room(int32_t type, int32_t free_slots) {
    if (type == 9 || type == 12 || type == 13) return true;
    return free_slots >= (type == 4 ? 10 : 1);
}

// Returns a row of kPlayerRows, or kNone for a type outside 3-13. The order of the tests differs
// by type: with the villager gone and the player already reminded, type 5 gives row 23 but type 6
// gives row 43.
int32_t work_player_talk_index(int32_t t, int32_t stage, const WorkPlayerView& v) {
    if (!job_type_valid(t)) return kNone;
    if (stage == 0) return kUnannounced[t - 3];
    switch (t) {
    case 3: return v.carries_uniform ? 18 : v.free_slots == 0 ? 20 : 19;
    case 4: return v.reminded ? 43 : 21;
    case 5: return v.villager_gone ? 23 : v.reminded ? 43 : 22;
    case 6:
    case 10: return v.reminded ? 43 : v.villager_gone ? 25 : stage == 3 ? 26 : 24;
    case 7: return v.villager_gone ? 28 : 27;
    case 8:
    case 11: return v.villager_gone ? 30 : v.reminded ? 43 : 29;
    case 9: return v.reminded ? 43 : 31;
    case 12: return 32;
    default: return 33; // 13
    }
}

int32_t work_state5_talk_index(int32_t t, bool room) {
    if (!job_type_valid(t)) return kNone;
    return room ? kState5Room[t - 3] : kState5NoRoom[t - 3];
}

// Returns 0 when the item id does not count as goods, which talk_offer takes as a sign to try the
// other talks.
int32_t work_goods_message(uint16_t goods, int32_t shop_state) {
    if (goods == 0 || goods == 0x4000 || goods == 0x4081 || goods == 0xFFFE || goods == 0xFFFF) return 0;
    return shop_state == 3 ? 2099 : 2076;
}

int32_t work_player_row_message(int32_t row) { return row >= 0 && row < 44 ? kPlayerRows[row].message : kNone; }
int32_t work_next_job(int32_t t) { return t == 14 ? 3 : job_type_valid(t) ? kNextJobOf[t - 3] : 3; }
uint16_t work_handover_item(int32_t t) { return job_type_valid(t) ? kHandOver[t - 3] : 0; }
int32_t work_explanation_message(int32_t t) { return job_type_valid(t) ? kExplanation[t - 3] : kNone; }
int32_t work_no_room_message(int32_t t) { return job_type_valid(t) ? kNoRoom[t - 3] : kNone; }

namespace {

WorkSupervisor* sup(Actor* actor) { return work_supervisor_of(actor); }
PlayState* current_play() { return reinterpret_cast<PlayState*>(game_current_state); }

// ---- The job --------------------------------------------------------------------------------

uint8_t* job() { return quest_find_active(); }
int32_t job_type() { return job() != nullptr ? errand_type(job()) : 0; }
int32_t job_stage() { return job() != nullptr ? errand_step(job()) : 0; }
// Rewrites type and stage but passes the record's present deadline setting back in, so moving a
// job on does not alter it. Does nothing without an active job.
void job_set(int32_t type, int32_t stage) {
    if (uint8_t* d = job()) errand_set_fields(d, kErrandDelivery, type, errand_has_deadline(d), stage);
}
// The top bit of the record's first 16-bit word marks that the uniform reminder was given, so
// uniform_test fails from then on and the line is not repeated.
bool job_asked() { return job() != nullptr && (u16_at(job()) & 0x8000) != 0; }
void job_mark_asked() {
    if (uint8_t* d = job()) set_u16(d, static_cast<uint16_t>(u16_at(d) | 0x8000));
}

int32_t free_pocket_slots() {
    const uint8_t* record = player_current();
    if (record == nullptr) return 0;
    return player_pocket_count(record, 0);
}
bool wears_uniform() { return menu_cloth_item() == kWorkUniform; }
bool villager_gone() { return job() != nullptr && errand_villager_gone(job() + kErrandIdA); }

// The uniform test: another item than the uniform worn for a job of type 4 or more not yet asked.
bool uniform_test() {
    const int32_t t = job_type();
    return !wears_uniform() && t >= 4 && t != 14 && !job_asked();
}
bool counter_test(PlayState* play) {
    const PlayerActor* p = player_lib_player(play);
    if (p == nullptr) return false;
    // The angle is read as unsigned so that the range around 0x8000 is continuous; as a signed
    // value it would wrap there. The limits accept up to 0x1FFF units to either side, a little
    // under 45 degrees. The item 0xF128 is the one think_start lays out in scene 25.
    const uint16_t facing = static_cast<uint16_t>(p->actor.shape_angle.y);
    return facing >= 0x6001 && facing <= 0x9FFF && p->front_item == 0xF128;
}

// The town villager for a job: the first present one from a random start.
const uint8_t* pick_villager() {
    // Scanning on from a random slot, with wrap-around, finds a villager whenever one is present
    // and returns null only if every slot is empty. A villager that follows a run of empty slots
    // is picked more often than the others.
    const int32_t start = random_below(kTownVillagers);
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* v = common_data.save.villagers[(start + i) % kTownVillagers];
        const uint16_t id = u16_at(v);
        if (id != 0 && id != 0xFFFF) return v;
    }
    return nullptr;
}

// Drops the item silently when no slot is free, so room has to be checked before a job's items are
// given out.
void put_item(uint16_t item, int32_t condition) {
    uint8_t* record = player_current();
    if (record == nullptr) return;
    const int32_t slot = player_pocket_find(record, 0);
    if (slot >= 0) player_pocket_set(record, slot, item, condition);
}

// Fills the words that the job messages refer to: 3 and 4 for the villager's block, 5 for the
// name, and 6 for a block column in types 6 and 10. Types that involve no villager leave the words
// untouched. If the villager has no town record, block (0, 0) is named.
void fill_insert_words(int32_t t) {
    const uint8_t* d = job();
    if (d == nullptr) return;
    const bool villager = t == 5 || t == 6 || t == 7 || t == 8 || t == 10 || t == 11;
    if (!villager) return;
    int32_t column = 0, row = 0;
    if (const uint8_t* r = npc_town_record_by_id(u16_at(d + kErrandIdA))) {
        const villager_record* v = reinterpret_cast<const villager_record*>(r);
        column = v->home_block_x;
        row = v->home_block_z;
    }
    // The villager's home block as the town map names it.
    const town_block_name block = town_map_block_name(column, row);
    mMsg_set_insert_word(3, &block.letter, 1);
    mMsg_set_insert_word(4, &block.digit, 1);
    uint8_t name[8];
    npc_name_of(name, d + kErrandIdA);
    mMsg_set_insert_word_value(mMsg_get_window(), 5, name, 8, 1);
    if (t == 6 || t == 10) {
        int32_t lc = 0, lr = 0;
        field_find_block_of_kind(&lc, &lr, 16);
        const uint8_t ld = static_cast<uint8_t>('0' + (lc % 10));
        mMsg_set_insert_word(6, &ld, 1);
    }
}

// The give setter of the job type at stage 1, and the items it hands.
void give_job() {
    uint8_t* d = job();
    if (d == nullptr) return;
    const int32_t t = errand_type(d);
    if (errand_step(d) == 1) {
        const int32_t slot = player_lib_pocket_find_free();
        switch (t) {
        case 3: errand_open_3(d, kWorkUniform); break;
        case 4: errand_open_4(d); break;
        case 5:
            if (const uint8_t* v = pick_villager()) errand_open_5(d, v, random_below(2) == 0 ? 0x1444 : 0x154C, slot);
            break;
        case 6:
        case 10:
            if (const uint8_t* v = d[kDeliveryRoles] > 0 ? d + kDeliveryIdC : pick_villager()) {
                // The id is copied out first because v may point into the same job record that the
                // opener is about to receive.
                uint8_t id[kDeliveryIdD - kDeliveryIdC];
                std::memcpy(id, v, sizeof id);
                npc_memory_add_player(id);
                t == 6 ? errand_open_6(d, id) : errand_open_10(d, id);
            }
            break;
        case 7:
            if (const uint8_t* v = pick_villager()) errand_open_7(d, v, shop_pick_item(3, 0), slot);
            break;
        case 8:
        case 11: (t == 8 ? errand_open_8 : errand_open_11)(d, d + kDeliveryIdD, 0x2201, slot); break;
        case 9: errand_open_9(d); break;
        case 12: errand_open_12(d); break;
        case 13: errand_open_13(d); break;
        default: break;
        }
        fill_insert_words(t);
    }
    switch (t) {
    case 3: put_item(kWorkUniform, 0); break;
    case 4:
        // Seven random items from 0x2902 to 0x290A and three of 0x2900 make up the ten slots that
        // work_job_has_room asks for.
        for (int32_t i = 0; i < 7; i++) put_item(static_cast<uint16_t>(0x2902 + random_below(9)), 0);
        for (int32_t i = 0; i < 3; i++) put_item(0x2900, 0);
        break;
    case 5:
    case 7:
    case 8:
    // The item id is read from the record, so this has to follow the opening above. Condition 2 is
    // what take_job_item later searches for, which tells the job's item from an ordinary one of
    // the same id.
    case 11: put_item(u16_at(d + kDeliveryGiver), 2); break;
    case 6:
    case 10: put_item(0x2037, 0); break;
    default: break;
    }
}

// ---- Talks ----------------------------------------------------------------------------------

void set_process(WorkSupervisor* s, int32_t n);

// Opens the job and gives its items at once; the processes installed here only act out the
// hand-over. Types 12 and 13 skip that. Callers that want another process must set it after this
// call, since this one replaces the current process.
void give_next_job(WorkSupervisor* s) {
    give_job();
    const int32_t t = job_type();
    set_process(s, t == 12 || t == 13 ? kNone : kHandOverBoard);
    s->next_state = 4;
}

// A negative turn leaves the talk's turn parameter as it is. The insert words are filled before
// the message is set, and only for a job past stage 0.
void start_talk(Actor* actor, const TalkRow& row, int32_t turn) {
    WorkSupervisor* s = sup(actor);
    if (job_stage() != 0) fill_insert_words(job_type());
    demo_set_talk_message(row.message);
    if (turn >= 0) demo_set_talk_turn_param(turn);
    set_process(s, row.process);
}

void start_character_talk(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    int32_t row = s->talk_index;
    if (uniform_test()) {
        row = 3;
        // Marked as the talk starts, not when it is offered, so an offer that never becomes a talk
        // does not use up the reminder.
        job_mark_asked();
    } else if (counter_test(play)) {
        row = 4;
    }
    if (row < 0 || row >= 5) return;
    start_talk(actor, kCharacterRows[row], 1);
}

void start_player_talk(Actor* actor, PlayState*) {
    WorkSupervisor* s = sup(actor);
    const int32_t row = s->talk_index;
    if (row < 0 || row >= 44) return;
    // These rows are the lines about a job in progress. Once one was used, the next choice of row
    // sees the flag and, for several types, falls to row 43.
    if (row >= 18 && row <= 33) s->reminded = 1;
    start_talk(actor, kPlayerRows[row], -1);
}

// Carries the message from talk_offer to start_goods_talk, because the start callback receives
// only the actor and the play state.
int32_t goods_message = 0;
void start_goods_talk(Actor* actor, PlayState*) {
    demo_set_talk_message(goods_message);
    demo_set_talk_turn_param(1);
    set_process(sup(actor), kNone);
}

// Goods in front of the player come first, but only while the action button is pressed; then the
// uniform and counter lines; then the talk about the job. With no player or no goods service the
// item stays 0 and the first case drops out.
void talk_offer(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    PlayerActor* p = player_lib_player(play);
    shop_goods_service* goods = service_table_pointers().shop_goods;
    uint16_t g = 0;
    if (p != nullptr && goods != nullptr && goods->item_at_unit != nullptr && p->action_button_pressed) {
        int32_t ux = 0, uz = 0;
        const Vec3f front = {p->front_position[0], p->front_position[1], p->front_position[2]};
        field_pos_to_unit(&ux, &uz, &front);
        g = goods->item_at_unit(ux, uz);
    }
    if (const int32_t m = work_goods_message(g, shop_level())) {
        goods_message = m;
        demo_queue_request(8, actor, &start_goods_talk);
    } else if (uniform_test() || counter_test(play)) {
        demo_queue_request(8, actor, &start_character_talk);
    } else {
        demo_queue_request(7, actor, &start_player_talk);
    }
    s->frame_count = 0;
}

void character_talk_offer(Actor* actor, PlayState*) { demo_queue_request(8, actor, &start_character_talk); }

// ---- Talk processes -------------------------------------------------------------------------

message_window* window() { return mMsg_get_window(); }

void say(int32_t n) {
    if (n >= 0) mMsg_set_next_message(window(), n);
}

// Reports on the job as it stands. At stage 1 it either gives the items and explains the job, or
// refuses and goes to state 5, where the room is checked again. At another stage nothing is left
// to give, so the talk stops here and state 4 follows.
void report(WorkSupervisor* s, PlayState*) {
    const int32_t t = job_type();
    if (job_stage() != 1) {
        s->next_state = 4;
        mMsg_hold_at_continue(window());
        set_process(s, kNone);
        return;
    }
    if (work_job_has_room(t, free_pocket_slots())) {
        give_next_job(s);
        say(work_explanation_message(t));
    } else {
        say(work_no_room_message(t));
        s->next_state = 5;
        set_process(s, kNone);
    }
}
void wait_2103(WorkSupervisor* s, PlayState*) {
    say(2103);
    set_process(s, kWait2103Shown);
}
void wait_2103_shown(WorkSupervisor* s, PlayState* play) {
    // Waits until 2103 is really on screen, because report sets a next message of its own and
    // would otherwise replace 2103 before it was shown.
    if (mMsg_current_message_no(window()) == 2103) report(s, play);
}
void uniform_reminder(WorkSupervisor* s, PlayState*) {
    // Returns to the state that fits the job: 5 while it still waits to be given at stage 1,
    // otherwise 4.
    s->next_state = job_stage() == 1 ? 5 : 4;
    set_process(s, kNone);
}
void give_next_job_process(WorkSupervisor* s, PlayState*) { give_next_job(s); }
void hand_over_board(WorkSupervisor* s, PlayState*) {
    // Holds until the message reaches its hand-over point. The window is then locked so the player
    // cannot page on while the item changes hands; hand_over_done unlocks it.
    if (demo_board_get(4, 1) != 4) return;
    demo_board_set(5, 0, work_handover_item(job_type()));
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    mMsg_lock_advance(window());
    set_process(s, kHandOverGiver);
}
void hand_over_giver(WorkSupervisor* s, PlayState*) {
    const handover_service_table* h = service_table_pointers().handover;
    // The giver is null both before and after a hand-over, so its start must be seen first. Going
    // straight to hand_over_done would unlock the window before anything had happened.
    if (s->npc.action_kind == 10 && h != nullptr && h->giver != nullptr) set_process(s, kHandOverDone);
}
void hand_over_done(WorkSupervisor* s, PlayState*) {
    const handover_service_table* h = service_table_pointers().handover;
    // A missing service counts as finished, so the window does not stay locked.
    if (h != nullptr && h->giver != nullptr) return;
    mMsg_unlock_advance(window());
    set_process(s, kNone);
}
// The next job of the type at stage 1 (after type 4 only for a player the town knows well).
void move_to_next_job() {
    const int32_t t = job_type();
    int32_t next = work_next_job(t);
    // Type 4 leads to 12 unless both tests pass, and 12 then leads to 5, so the detour adds one
    // job without losing the rest of the chain.
    if (t == 4 && !(npc_met_enough(player_current()) && player_event_told_32())) next = 12;
    job_set(next, 1);
}
void next_job(WorkSupervisor* s, PlayState* play) {
    move_to_next_job();
    // Set before the call because report installs the process that follows; the other order would
    // overwrite it.
    set_process(s, kReport);
    report(s, play);
}
// Reads the answer signal and clears it, so one signal lets only one waiting process continue.
bool answered() {
    if (demo_board_get(4, 9) == 0) return false;
    demo_board_set(4, 9, 0);
    return true;
}
void map(WorkSupervisor* s, PlayState*) {
    if (demo_board_get(4, 9) == 0) return;
    move_to_next_job();
    // Unlike next_job, this leaves report to a later step, after the board has been filled for the
    // item shown here.
    set_process(s, kReport);
    demo_board_set(4, 1, 2);
    demo_board_set(5, 0, 0x251D);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    common_data.rt.map_owned = 1;
    demo_board_set(4, 9, 0);
}
// Takes the job's item (condition 2) from the pockets; with `from_hand`, when the pockets lack it
// and the player holds it, the held item goes instead.
uint16_t take_job_item(bool from_hand) {
    uint8_t* d = job();
    uint8_t* record = player_current();
    if (d == nullptr || record == nullptr) return 0;
    const uint16_t item = u16_at(d + kDeliveryGiver);
    const int32_t slot = player_pocket_find_cond(record, item, 2);
    if (slot >= 0)
        player_pocket_set(record, slot, 0, 0);
    else if (from_hand && item != 0 && menu_tool() == item)
        menu_set_tool(0);
    return item;
}
void hand_in(WorkSupervisor* s, PlayState* play, bool move_on) {
    if (!answered()) return;
    // Taken before job_set, while the record still describes the job whose item is being returned.
    // Stage 1 then makes give_job open a job again once the hand-in is over; when moving on, that
    // job is type 10.
    const uint16_t item = take_job_item(move_on);
    mMsg_lock_advance(window());
    player_lib_request_70(play, item, 7, 0, 0);
    if (move_on)
        job_set(10, 1);
    else
        job_set(job_type(), 1);
    set_process(s, move_on ? kMoveOnState : kHandInState);
}
void hand_in_process(WorkSupervisor* s, PlayState* play) { hand_in(s, play, false); }
void hand_in_move_on(WorkSupervisor* s, PlayState* play) { hand_in(s, play, true); }
void hand_in_state(WorkSupervisor* s, PlayState*) {
    const handover_service_table* h = service_table_pointers().handover;
    if (h == nullptr || h->state != 2) return;
    demo_board_set(4, 1, 3);
    set_process(s, s->talk_proc == nullptr ? kNone : kHandInDone);
}
void hand_in_done(WorkSupervisor* s, PlayState*) {
    const handover_service_table* h = service_table_pointers().handover;
    if (h != nullptr && h->giver != nullptr) return;
    // Unlocked before the next job is given, because hand_over_board takes the lock again for the
    // new item.
    mMsg_unlock_advance(window());
    give_next_job(s);
}
void room_check(WorkSupervisor* s, PlayState*) {
    if (work_job_has_room(job_type(), free_pocket_slots())) {
        say(2053);
        give_next_job(s);
        s->reminded = 1;
    } else {
        say(2042);
        set_process(s, kNone);
        s->reminded = 0;
    }
}
void ask_again(WorkSupervisor* s, PlayState* play) {
    if (!answered()) return;
    if (choice_selected_answer(choice_get_window()) == 0) {
        room_check(s, play);
        // Written after room_check, which can reach give_job: the stage found there decides
        // whether the job is opened again or only its items are supplied.
        job_set(job_type(), 2);
    } else {
        set_process(s, kNone);
        s->reminded = 0;
    }
}
void redo(WorkSupervisor* s, PlayState*) {
    if (!answered()) return;
    job_set(job_type(), 1);
    give_next_job(s);
    // Set last because give_next_job installs a process of its own, which this one replaces.
    set_process(s, kAskAgain);
}
void end_of_work(WorkSupervisor* s, PlayState*) {
    s->next_state = 6;
    set_process(s, kNone);
}

// The order must match the process numbers. Number 8 has no process, hence the null, and the
// move-on pair 18 and 19 shares its functions with 12 and 13.
constexpr WorkTalkProc kProcs[21] = {
    &report,
    &wait_2103,
    &wait_2103_shown,
    &uniform_reminder,
    &give_next_job_process,
    &hand_over_board,
    &hand_over_giver,
    &hand_over_done,
    nullptr,
    &next_job,
    &map,
    &hand_in_process,
    &hand_in_state,
    &hand_in_done,
    &room_check,
    &ask_again,
    &redo,
    &hand_in_move_on,
    &hand_in_state,
    &hand_in_done,
    &end_of_work,
};

void set_process(WorkSupervisor* s, int32_t n) { s->talk_proc = n >= 0 && n < 21 ? kProcs[n] : nullptr; }

// ---- Think states ---------------------------------------------------------------------------

void leave(Actor*, PlayState* play) {
    SceneExit exit = scene_return_record;
    exit.transition = 1;
    if (scene_request_change(play, &exit, 1) == 1) sound_set_scene_mode(14);
}
void choose_player_talk(Actor* actor, PlayState*) {
    WorkSupervisor* s = sup(actor);
    const uint8_t* record = player_current();
    WorkPlayerView v;
    v.free_slots = free_pocket_slots();
    v.carries_uniform = record != nullptr && player_pocket_find_cond(record, kWorkUniform, 0) >= 0;
    v.reminded = s->reminded != 0;
    v.villager_gone = villager_gone();
    s->talk_index = work_player_talk_index(job_type(), job_stage(), v);
}
void choose_state5_talk(Actor* actor, PlayState*) {
    WorkSupervisor* s = sup(actor);
    const int32_t t = job_type();
    s->talk_index = work_state5_talk_index(t, work_job_has_room(t, free_pocket_slots()));
}
void end_of_work_start(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    s->frame_count = 0;
    s->frame_accumulator = 0.0f;
    player_lib_request_74(play, 0, nullptr);
    const DirectorRecord* r = service_table_pointers().director_12;
    // The record is read as an arrival director only when its kind is 1 and an actor is
    // registered; otherwise nobody is told.
    if (r != nullptr && r->kind == 1 && r->actor != nullptr) reinterpret_cast<ArrivalDirector*>(r->actor)->done = 1;
}
void end_of_work_step(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    // Time stands still during a scene transition. After it, the count must exceed 60, so 60 still
    // waits and 61 enters state 3, which leaves the scene.
    if (play->transition_request != 0 || play->transition_state != 0) return;
    s->frame_count += graph_frame_steps(&play->state, &s->frame_accumulator);
    if (s->frame_count > 60) work_supervisor_set_state(actor, play, 3);
}

using Row = think_state_wide_row;
// The parameter column holds 0, 1 and 2 for the first three states and becomes their row in
// kCharacterRows. The last column is the state that follows a talk unless a process chooses
// another.
const Row kRows[kWorkSupervisorStates] = {
    {nullptr, nullptr, &character_talk_offer, 0, 3},                 // 0
    {nullptr, nullptr, &character_talk_offer, 1, 3},                 // 1
    {nullptr, nullptr, &character_talk_offer, 2, 3},                 // 2
    {nullptr, &leave, &special_no_talk, 0, 3},                       // 3
    {&choose_player_talk, &choose_player_talk, &talk_offer, 0, 4},   // 4
    {&choose_state5_talk, &choose_state5_talk, &talk_offer, 0, 5},   // 5
    {&end_of_work_step, &end_of_work_start, &special_no_talk, 0, 6}, // 6
};
// The hooks left null here are not needed by these states.
const special_think_table kTable = {nullptr, kRows, kWorkSupervisorStates, nullptr, nullptr, nullptr};

// ---- Hooks ----------------------------------------------------------------------------------

void think_start(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    if (const Actor* player = player_lib_get_actor(play))
        actor->shape_angle.y = actor->world.angle.y = vec3_angle_y_to(&actor->world.pos, &player->world.pos);
    s->npc.hidden = 0;
    actor->collision.weight = 255;
    int32_t state = 1;
    // Later visits resume from the job's stage: 5 if a job waits to be given, otherwise 4. On the
    // first visit a job of type 14 is turned into a real one. Without the uniform k is 0, giving
    // type 3 and state 0; with it k is 1, giving type 4 and state 2. Any other job starts in state
    // 1.
    if (common_data.rt.job_visited != 0) {
        state = job_stage() == 1 ? 5 : 4;
    } else {
        common_data.rt.job_visited = 1;
        s->first_visit = 1;
        if (job_type() == 14) {
            const int32_t k = wears_uniform() ? 1 : 0;
            job_set(k + 3, 1);
            state = 2 * k;
        }
    }
    if (play->scene == 25) {
        field_set_item_at_unit(0xF128, 7, 1, 0);
        field_set_item_at_unit(0xF128, 8, 1, 0);
    }
    work_supervisor_set_state(actor, play, state);
}

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    if (phase == 0) {
        think_start(actor, play);
        return;
    }
    special_run_think_step(actor, play, &sup(actor)->think);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_mode(actor, play, phase, kWorkSupervisorProfile, reinterpret_cast<void*>(&own_think));
}

int32_t talk_step(Actor* actor) {
    WorkSupervisor* s = sup(actor);
    PlayState* play = current_play();
    // The process runs before the test for the end of the talk, so a next_state it sets in this
    // call is still used below. Both request kinds are checked because talk_offer queues either.
    if (s->talk_proc != nullptr) s->talk_proc(s, play);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    work_supervisor_set_state(actor, play, s->next_state);
    return 1;
}

// The exit ahead of the player takes the player out with the stored return exit.
void leave_demo_start(Actor* actor, PlayState* play) {
    SceneExit exit = scene_return_record;
    exit.transition = 1;
    if (scene_request_change(play, &exit, 1) != 1) {
        // If the scene change is refused, the demo is ended at once, since nothing else here would
        // finish it.
        demo_end_for(actor);
        return;
    }
    sound_set_scene_mode(14);
    bgm_start_kind1(405);
}

void main_move(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    if (s->npc.action_kind == 0) s->npc.action_state = 255;
    special_main_move(actor, play);
    const PlayerActor* p = player_lib_player(play);
    // Asked for only while no transition is pending or running, so standing at the exit does not
    // request a second one.
    if (p != nullptr && p->front_item == 0x4081 && play->transition_request == 0 && play->transition_state == 0)
        demo_queue_request(2, actor, &leave_demo_start);
}

const npc_ct_record kRecord = {&main_move,       &special_main_draw,        5,
                               &special_no_talk, &special_talk_ready_quiet, &talk_step};

void work_supervisor_ct(Actor* actor, PlayState* play) {
    WorkSupervisor* s = sup(actor);
    const uint16_t id = actor->name_id;
    // Ids 0xD019 to 0xD01C give variants 0 to 3, so 0xD01B gives 2; any other id falls back to 0.
    const uint8_t variant = id >= 0xD019 && id <= 0xD01C ? static_cast<uint8_t>(id - 0xD019) : 0;
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    s->variant = variant;
    s->think = {};
    s->talk_proc = nullptr;
    s->talk_index = 0;
    s->frame_count = s->spare_count = 0;
    s->first_visit = s->reminded = 0;
    s->frame_accumulator = 0.0f;
}

} // namespace

const ActorProfile work_supervisor_profile = {kWorkSupervisorProfile,
                                              kPartVillagers,
                                              0,
                                              static_cast<int16_t>(kWorkSupervisorId),
                                              3,
                                              sizeof(WorkSupervisor),
                                              &work_supervisor_ct,
                                              &special_profile_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_profile_save};

// A number out of range is ignored and the current state stays. The row's own next_state is loaded
// on each entry, so a choice made by an earlier talk does not carry over.
void work_supervisor_set_state(Actor* actor, PlayState* play, int32_t n) {
    WorkSupervisor* s = sup(actor);
    if (n < 0 || n >= kWorkSupervisorStates) return;
    s->next_state = kRows[n].next_state;
    // A fresh standing request of the kind last asked for.
    special_write_request(actor, 1, s->npc.request_kind, 0, 0, 0, 0);
    special_set_think_state(actor, play, &s->think, &kTable, n);
    s->talk_index = s->think.param[0];
    // Chosen after the parameter was copied into talk_index, which would otherwise overwrite the
    // choice with 0.
    if (n == 4) choose_player_talk(actor, play);
    if (n == 5) choose_state5_talk(actor, play);
}
