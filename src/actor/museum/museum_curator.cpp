// The museum curator: a framework-driven special character under the indoor villager
// controller (own think process 6, own action 16) with a think-step machine for its poses and a
// conversation-step machine for the donations.
#include "actor/museum/museum_curator.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_museum.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

namespace {

constexpr uint8_t kOwnAction = 16;
// The full collection is 25 + 15 + 40 + 40 exhibits, the sum that curator_total counts up to.
constexpr int32_t kComplete = 120;
constexpr int32_t kPoseFrames = 360;

// ---- Exhibit groups ------------------------------------------------------------------------

enum Group : int32_t { kGroupA, kGroupB, kGroupC, kGroupD, kNoGroup };

// Groups A and B use four item codes for each exhibit, so 7916 to 7919 all give index 0 and 7925
// gives index 2. Groups C and D use one code for each. The index is left untouched when the item
// belongs to no group, so callers must test the group first.
Group group_of(uint16_t item, int32_t* index) {
    if (item >= 7916 && item <= 8015) return *index = (item - 7916) / 4, kGroupA;
    if (item >= 4780 && item <= 4839) return *index = (item - 4780) / 4, kGroupB;
    if (item >= 8960 && item <= 8999) return *index = item - 8960, kGroupC;
    if (item >= 11520 && item <= 11559) return *index = item - 11520, kGroupD;
    return kNoGroup;
}

int32_t donor_code(Group g, int32_t index) {
    switch (g) {
    case kGroupA: return museum_donor_25(index);
    case kGroupB: return museum_donor_15(index);
    case kGroupC: return museum_donor_40a(index);
    case kGroupD: return museum_donor_40b(index);
    default: return 0;
    }
}

// Codes 1 to 4 stand for a player, as number plus one, and 5 is a donor who is not named;
// curator_judge words the two cases differently.
bool has_donor(int32_t code) { return code >= 1 && code <= 5; }

// Group A's seven sets: six of three exhibits (first codes 4 apart), the last of two.
constexpr int32_t kSets = 7;
// Three exhibits of four codes make 12 codes a set. The last set has only 8 codes, 7988 to 7995,
// which still divide to set 6. The group A items from 7996 up belong to no set and give -1.
int32_t set_of(uint16_t item) { return item >= 7916 && item <= 7995 ? (item - 7916) / 12 : -1; }
bool set_complete(int32_t set) {
    if (set < 0 || set >= kSets) return false;
    const int32_t exhibits = set < 6 ? 3 : 2;
    // Set 6 looks at exhibits 18 and 19 only, because exhibit 20 already lies outside the sets.
    for (int32_t i = 0; i < exhibits; i++)
        if (!has_donor(museum_donor_25(3 * set + i))) return false;
    return true;
}

constexpr int16_t kRemarkC[40] = {14957, 14958, 14957, 14976, 14957, 14957, 14958, 14959, 14957, 14960,
                                  14961, 14957, 14958, 14962, 14957, 14957, 14957, 14963, 14958, 14977,
                                  14958, 14964, 14957, 14973, 14965, 14966, 14958, 14958, 14974, 14967,
                                  14973, 14969, 14972, 14978, 14967, 14975, 14957, 14970, 14971, 14968};
constexpr int16_t kRemarkD[40] = {14934, 14934, 14934, 14934, 14935, 14935, 14941, 14935, 14942, 14936,
                                  14936, 14936, 14943, 14937, 14937, 14938, 14938, 14938, 14938, 14939,
                                  14939, 14939, 14945, 14946, 14940, 14940, 14947, 14948, 14934, 14939,
                                  14939, 14944, 14955, 14953, 14949, 14956, 14952, 14954, 14950, 14951};

// The order matters: an item's position here picks both its judgement number and its message, so
// 8004, at position 1, gets message 12160.
constexpr uint16_t kFiveItems[5] = {8012, 8004, 8008, 8000, 7996};

// ---- Services ------------------------------------------------------------------------------

// Without the hand-over table a step that waits on the hand-over counts it as finished.
handover_service_table* handover() { return service_table_pointers().handover; }
bool handover_state_is(uint8_t state) {
    const handover_service_table* h = handover();
    return h == nullptr || h->state == state;
}
// The hand-over counts as finished once the giver pointer has been cleared.
bool handover_given(void) {
    const handover_service_table* h = handover();
    return h == nullptr || h->giver == nullptr;
}

int32_t day_seconds(void) {
    const RtcDateTime& now = game_clock().now;
    return now.hour * 3600 + now.min * 60 + now.sec;
}
bool day(void) { return curator_daytime(day_seconds()); }

int32_t answer(void) { return choice_selected_answer(choice_get_window()); }

// ---- Think steps ---------------------------------------------------------------------------

void still_init(Actor* actor, PlayState*) {
    npc_actor* npc = npc_of(actor);
    npc->flags = 0;
    npc->head_speed_y = 0x400;
    npc->target_facing = 0;
    npc->turn_speed = 0x400;
}
void pose_timer_init(Actor* actor, PlayState* play) {
    still_init(actor, play);
    curator_of(actor)->pose_timer = kPoseFrames;
    curator_of(actor)->frame_accumulator = 0.0f;
}
// Facing and turn speed are not touched here, so they stay as the step before left them.
void day_pose_init(Actor* actor, PlayState*) {
    npc_actor* npc = npc_of(actor);
    npc->flags = kNpcFlagLookPriority4;
    npc->head_speed_y = 0x100;
}

void set_think_step(Actor* actor, PlayState* play, int32_t n);

void pose_timer_main(Actor* actor, PlayState* play) {
    MuseumCurator* c = curator_of(actor);
    // One update can take off more than one frame, so the timer may pass zero without landing on
    // it, hence the test for zero or less. Without a play state the countdown stands still.
    if (play != nullptr) c->pose_timer -= graph_frame_steps(&play->state, &c->frame_accumulator);
    if (c->pose_timer <= 0) set_think_step(actor, play, 2);
}

// The three tables are read by the same step number: 0 is the night pose, 1 the timed pose that
// leads into the day, and 2 the day pose. A new step needs an entry in each and a larger count in
// kThinkSteps.
constexpr SpecialProc kThinkInit[3] = {&still_init, &pose_timer_init, &day_pose_init};
constexpr SpecialProc kThinkMain[3] = {nullptr, &pose_timer_main, nullptr};
constexpr SpecialAnimation kThinkAnimation[3] = {{5, 0}, {5, 0}, {9, 0}};
constexpr special_process_table kThinkSteps = {kThinkInit, kThinkMain, kThinkAnimation, 3};

void set_think_step(Actor* actor, PlayState* play, int32_t n) {
    special_set_process(actor, play, &curator_of(actor)->think, &kThinkSteps, n);
}

void own_action(Actor* actor, PlayState* play, int32_t mode) {
    MuseumCurator* c = curator_of(actor);
    if (mode == 0) {
        c->npc.action_state = 0;
        // By day, step 0 leads to the timed pose and other steps go straight to the day pose.
        // own_think starts with step 2 by day, so a curator who appears in daytime skips the
        // 360-frame pose.
        set_think_step(actor, play, day() ? (c->think.process == 0 ? 1 : 2) : 0);
        return;
    }
    special_own_action(actor, play, mode, &c->think, nullptr);
}

void request_own_action(Actor* actor) { npc_set_request(actor, 4, kOwnAction, 2, nullptr); }

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    MuseumCurator* c = curator_of(actor);
    if (mode == 0) {
        c->npc.own_action = reinterpret_cast<void*>(&own_action);
        c->think.process = day() ? 2 : 0;
        request_own_action(actor);
        return;
    }
    if (c->npc.action_state == kNpcNone) request_own_action(actor);
    // The pose is changed only while his own action is really running; until the request has been
    // granted there is nothing to steer.
    if (c->npc.action_kind != kOwnAction) return;
    if (day() && c->think.process == 0)
        set_think_step(actor, play, 1);
    else if (!day() && c->think.process == 2)
        set_think_step(actor, play, 0);
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    special_own_talk(actor, play, mode, reinterpret_cast<void*>(&own_think), special_own_numbers(true).think);
}

// ---- Conversation steps --------------------------------------------------------------------

void set_talk_step(Actor* actor, PlayState* play, int32_t n);

void remember(MuseumCurator* c, int32_t message) { special_remember_next_message(&c->remembered, message); }
void count_message(MuseumCurator* c) { remember(c, curator_count_message(curator_total())); }

void go(Actor* actor, PlayState* play, int32_t n) { set_talk_step(actor, play, n); }

// Waits for message n at a continue point; the answer then.
bool waits_for(int32_t n) {
    message_window* w = mMsg_get_window();
    // The number is tested as well because the message before may still be waiting at its own
    // continue point, and its answer would be read as the answer to this one.
    return mMsg_current_message_no(w) == n && mMsg_is_waiting_at_continue(w);
}

void follow_up(Actor* actor, PlayState* play, int32_t after) {
    MuseumCurator* c = curator_of(actor);
    const CuratorFollowUp f = curator_follow_up(after, c->offered_item);
    remember(c, f.message);
    go(actor, play, f.step);
}

void count_at_continue(Actor* actor, PlayState* play) {
    if (!mMsg_is_waiting_at_continue(mMsg_get_window())) return;
    count_message(curator_of(actor));
    go(actor, play, 0);
}
void what_to_do(Actor* actor, PlayState* play) {
    if (!waits_for(12112)) return;
    // The first answer opens the pockets, the second asks further questions, and the third tells
    // how many exhibits there are. An answer outside 0 to 2 ends the steps.
    constexpr int32_t kNext[3] = {5, 3, 1};
    const int32_t a = answer();
    go(actor, play, a >= 0 && a < 3 ? kNext[a] : 0);
}
void ask_again_3(Actor* actor, PlayState* play) {
    if (waits_for(12127)) go(actor, play, answer() == 0 ? 4 : 0);
}
void ask_again_4(Actor* actor, PlayState* play) {
    if (waits_for(12128)) go(actor, play, answer() == 0 ? 5 : 0);
}
void to_pockets(Actor* actor, PlayState* play) {
    if (mMsg_is_waiting_at_continue(mMsg_get_window())) go(actor, play, 6);
}
// The message window is hidden but keeps its state, so the conversation can resume in step 10.
// Step 6 waits until it is really suspended before the pockets open over it.
void hide_init(Actor*, PlayState*) { mMsg_hide_keep_state(mMsg_get_window()); }
void hidden(Actor* actor, PlayState* play) {
    if (mMsg_is_suspended(mMsg_get_window())) go(actor, play, 7);
}
void pockets_init(Actor* actor, PlayState* play) {
    curator_of(actor)->menu_seen = 0;
    if (play != nullptr) submenu_request_window(&play->submenu, 1, 15, 0);
}
void pockets(Actor* actor, PlayState* play) {
    MuseumCurator* c = curator_of(actor);
    if (play == nullptr) return;
    submenu_manager& menu = play->submenu;
    if (menu.menu_open) c->menu_seen = 1;
    // The menu is still closed just after it is requested. The flag records that it has been open
    // once, so only a closing after that counts as the player's choice.
    if (!c->menu_seen || menu.menu_open) return;
    // An empty list or item 0 means nothing was chosen. The conversation then skips the hand-over
    // steps 8 and 9 and goes to the judgement, which answers item 0 with message 12131.
    const bool chosen = menu.handover_count > 0 && menu.handover_list[0].item != 0;
    c->offered_item = chosen ? menu.handover_list[0].item : 0;
    c->offered_slot = static_cast<int8_t>(chosen ? menu.handover_list[0].slot : -1);
    go(actor, play, chosen ? 8 : 10);
}
void handover_taken(Actor* actor, PlayState* play) {
    if (handover_state_is(2)) go(actor, play, 9);
}
void handover_init(Actor*, PlayState*) {
    demo_board_set(4, 1, 3);
    if (handover_service_table* h = handover()) h->kind = 8;
}
void handover_held(Actor* actor, PlayState* play) {
    if (!handover_state_is(8)) return;
    // This 30 stays for as long as he holds the item; handed_back or donated puts -1 in its place
    // when the item has left his hands.
    npc_of(actor)->chat_cooldown = 30.0f;
    go(actor, play, 10);
}
void resume_init(Actor*, PlayState*) {
    message_window* w = mMsg_get_window();
    mMsg_resume_from_suspend(w);
    mMsg_unlock_advance(w);
}
void judge(Actor* actor, PlayState* play) {
    if (!mMsg_is_not_hidden(mMsg_get_window())) return;
    MuseumCurator* c = curator_of(actor);
    const uint16_t item = c->offered_item;
    if (item != 0) special_insert_item_name(0, item);
    int32_t index = 0;
    const Group g = group_of(item, &index);
    const int32_t code = g != kNoGroup ? donor_code(g, index) : 0;
    // A donor's name goes into the message only when another player gave the exhibit: code 3
    // inserts the name of player 2, counted from 0. The player's own gift has a message of its
    // own.
    if (code >= 1 && code <= 4 && code != common_data.rt.player_no + 1)
        mMsg_set_insert_word(0, common_data.save.players[code - 1], 8);
    // The judgement is made once and its parts used together, because group B draws a random
    // number and a second call could give another message.
    const CuratorJudgement j = curator_judge(item);
    remember(c, j.message);
    go(actor, play, j.step);
}
void refused(Actor* actor, PlayState* play) {
    // Adding 2 keeps the two refusals apart: step 11 leads to 13 and 15, step 12 to 14 and 16, and
    // each pair asks again with its own message.
    if (demo_board_get(4, 1) == 10) go(actor, play, curator_of(actor)->talk.process + 2);
}
void lock_init(Actor*, PlayState*) { mMsg_lock_advance(mMsg_get_window()); }
void handed_back(Actor* actor, PlayState* play) {
    if (!handover_given()) return;
    npc_of(actor)->chat_cooldown = -1.0f;
    mMsg_unlock_advance(mMsg_get_window());
    go(actor, play, curator_of(actor)->talk.process + 2);
}
void donate_again(Actor* actor, PlayState* play) {
    constexpr int32_t kMessages[3] = {12134, 12143, 12147};
    MuseumCurator* c = curator_of(actor);
    const int32_t step = c->talk.process;
    // Steps 15, 16 and 17 share this function, so the step number picks the message to wait for.
    // Only the first two choose the next message; after step 17 the remembered one stays as it is.
    if (!waits_for(kMessages[step - 15])) return;
    const bool again = answer() == 0;
    if (step != 17) {
        if (again)
            remember(c, 12130);
        else
            count_message(c);
    }
    go(actor, play, again ? 5 : 0);
}
void taken(Actor* actor, PlayState* play) {
    // Steps 18 to 23 each wait for the item to be taken and then move on to their own donation
    // step, 25 to 30. For example, group B goes from 18 to 25.
    if (demo_board_get(4, 1) == 14) go(actor, play, curator_of(actor)->talk.process + 7);
}
void group_c_remark(Actor* actor, PlayState* play) {
    // Group C comes through step 24 first, so the remark for its item is remembered while message
    // 12169 is showing. It then joins the others at step 23.
    if (mMsg_current_message_no(mMsg_get_window()) != 12169) return;
    MuseumCurator* c = curator_of(actor);
    remember(c, curator_remark_c(c->offered_item));
    go(actor, play, 23);
}
void donate_init(Actor* actor, PlayState*) {
    MuseumCurator* c = curator_of(actor);
    // The pocket is emptied only after the museum has accepted the item and only when its slot is
    // known, so a refused donation leaves the item with the player.
    if (museum_donate(c->offered_item) && c->offered_slot >= 0) menu_pocket_write(c->offered_slot, 0, 0);
    mMsg_lock_advance(mMsg_get_window());
}
void donated(Actor* actor, PlayState* play) {
    if (!handover_given()) return;
    npc_of(actor)->chat_cooldown = -1.0f;
    mMsg_unlock_advance(mMsg_get_window());
    follow_up(actor, play, curator_of(actor)->talk.process);
}
void then_follow_up(Actor* actor, PlayState* play) {
    MuseumCurator* c = curator_of(actor);
    if (!special_message_waits(c->remembered)) return;
    // Step 31 checks group D for completeness after an item's remark, and step 32 checks group A
    // after the message about its set, by borrowing the follow-ups of steps 28 and 27.
    follow_up(actor, play, c->talk.process == 31 ? 28 : 27);
}
void completed(Actor* actor, PlayState* play) {
    MuseumCurator* c = curator_of(actor);
    if (!special_message_waits(c->remembered)) return;
    // This step is reached when one group has become full. The total then decides whether the
    // whole museum is complete or only that group.
    const bool complete = curator_total() == kComplete;
    if (complete) museum_check_complete();
    remember(c, complete ? 12151 : 12150);
    go(actor, play, 0);
}

constexpr int32_t kTalkSteps = 34;
// Both tables are read by step number. Steps 1 to 4 handle the count and the questions, 5 to 10
// the pockets, hand-over and judgement, 11 to 17 refusals and asking again, 18 to 24 the taking of
// the item, 25 to 30 the donation, and 31 to 33 the closing remarks. Many steps find the next one
// by adding to their own number, so inserting a step shifts these links as well.
constexpr SpecialProc kTalkInit[kTalkSteps] = {
    nullptr,       nullptr,      nullptr,        nullptr,      nullptr,      nullptr,      &hide_init,
    &pockets_init, nullptr,      &handover_init, &resume_init, nullptr,      nullptr,      &lock_init,
    &lock_init,    nullptr,      nullptr,        nullptr,      nullptr,      nullptr,      nullptr,
    nullptr,       nullptr,      nullptr,        nullptr,      &donate_init, &donate_init, &donate_init,
    &donate_init,  &donate_init, &donate_init,   nullptr,      nullptr,      nullptr};
constexpr SpecialProc kTalkMain[kTalkSteps] = {nullptr,         &count_at_continue,
                                               &what_to_do,     &ask_again_3,
                                               &ask_again_4,    &to_pockets,
                                               &hidden,         &pockets,
                                               &handover_taken, &handover_held,
                                               &judge,          &refused,
                                               &refused,        &handed_back,
                                               &handed_back,    &donate_again,
                                               &donate_again,   &donate_again,
                                               &taken,          &taken,
                                               &taken,          &taken,
                                               &taken,          &taken,
                                               &group_c_remark, &donated,
                                               &donated,        &donated,
                                               &donated,        &donated,
                                               &donated,        &then_follow_up,
                                               &then_follow_up, &completed};

void set_talk_step(Actor* actor, PlayState* play, int32_t n) {
    // A number out of range leaves the present step running. Step 0 has neither function, so
    // moving to it ends the curator's own steps while the messages run on.
    if (n < 0 || n >= kTalkSteps) return;
    MuseumCurator* c = curator_of(actor);
    c->talk.process = n;
    c->talk.main = kTalkMain[n];
    if (kTalkInit[n] != nullptr) kTalkInit[n](actor, play);
}

// ---- Talk ----------------------------------------------------------------------------------

void opener(Actor* actor, PlayState*) {
    MuseumCurator* c = curator_of(actor);
    first_meeting_service_table* meeting = service_table_pointers().first_meeting;
    // At a first meeting the introduction takes the place of the greeting, and step 0 means no
    // donation is offered in that conversation.
    if (meeting != nullptr && meeting->seen != nullptr && meeting->seen(kCuratorNameId) == 0) {
        demo_set_talk_message(meeting->message(kCuratorNameId, 1));
        c->talk.process = 0;
        return;
    }
    const int32_t total = curator_total();
    const bool resident = !mLd_player_is_visitor();
    const bool talked = (common_data.rt.special_flags & 1) != 0;
    demo_set_talk_message(curator_greeting(total, resident, talked, !day(), c->think.process));
    // A full museum leaves nothing to offer. Otherwise residents are asked what they want, and
    // visitors hear the count, but only the first time they talk to him.
    if (total == kComplete)
        c->talk.process = 0;
    else if (resident)
        c->talk.process = 2;
    else
        c->talk.process = talked ? 0 : 1;
}

void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &opener); }

int32_t talk_start(Actor* actor, PlayState* play) {
    MuseumCurator* c = curator_of(actor);
    // The opener has already stored the step number; this call runs its start function and
    // installs its main function.
    c->set_talk_step(actor, play, c->talk.process);
    demo_set_talker_ready();
    // The bit is set after the opener has read it, so the first conversation still gets the
    // greeting for someone he has not yet talked to.
    common_data.rt.special_flags |= 1;
    c->npc.head_speed_y = 0x400;
    // From step 0, an own_think update by day starts the timed pose again before the day pose
    // returns.
    c->think.process = 0;
    return 1;
}

int32_t talk_end(Actor* actor) {
    MuseumCurator* c = curator_of(actor);
    // This runs once for each check of whether the talk is over, so it is what drives the
    // conversation steps. The result is 1 only when the talk demo no longer runs for this actor.
    if (c->talk.main != nullptr) c->talk.main(actor, reinterpret_cast<PlayState*>(game_current_state));
    return demo_is_running(7, actor) ? 0 : 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 5, &talk_request, &talk_start, &talk_end};

void construct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk))) return;
    MuseumCurator* c = curator_of(actor);
    c->set_talk_step = &set_talk_step;
    c->offered_slot = -1;
    actor->collision.weight = 255;
    actor->world.pos.x += 20.0f;
    const int32_t from = common_data.rt.previous_scene;
    // Coming from scenes 36 to 39 keeps the mark that he has been talked to; arriving from any
    // other scene clears it, and he greets the player afresh.
    if (from < 36 || from > 39) common_data.rt.special_flags &= ~1u;
}

} // namespace

bool curator_daytime(int32_t t) { return t >= 21600 && t < 64800; }

int32_t curator_total(void) { return museum_count_25() + museum_count_15() + museum_count_40a() + museum_count_40b(); }

int32_t curator_greeting(int32_t total, bool resident, bool talked, bool night, int32_t think_step) {
    constexpr int32_t kGreeting[6][3] = {{12171, 12172, 12172}, {12173, 12181, 12174}, {12110, 12111, 12111},
                                         {12113, 12182, 12114}, {12115, 12116, 12116}, {12117, 12180, 12118}};
    // The row adds 4 for a full museum, 2 for a resident and 1 for talked before. A resident's
    // first talk by day in step 2 gives row 2, column 0, message 12110; at night the column is 2
    // and the message 12111.
    const int32_t c = (total == kComplete ? 4 : 0) + (resident ? 2 : 0) + (talked ? 1 : 0);
    const int32_t g = night ? 2 : (think_step == 1 ? 1 : 0);
    // Completeness does not tell residents from visitors: 6 and 7 read as 4 and 5.
    return kGreeting[c >= 6 ? c - 2 : c][g];
}

int32_t curator_count_message(int32_t total) {
    if (total <= 0) return 12120;
    if (total <= 36) return 12121;
    if (total <= 84) return 12122;
    return 12123;
}

int32_t curator_remark_c(uint16_t item) { return item >= 8960 && item <= 8999 ? kRemarkC[item - 8960] : 0; }
int32_t curator_remark_d(uint16_t item) { return item >= 11520 && item <= 11559 ? kRemarkD[item - 11520] : 0; }

CuratorJudgement curator_judge(uint16_t item) {
    if (item == 0) return {0, 12131, 0};
    // This item lies in none of the groups, so it must be tested before them or it would get the
    // general refusal 12132.
    if (item == 9489) return {3, 12133, 11};
    int32_t index = 0;
    const Group g = group_of(item, &index);
    if (g == kNoGroup) return {2, 12132, 11};
    const int32_t code = donor_code(g, index);
    if (code >= 1 && code <= 4) {
        // The group number is added to the base message, so the order of the Group values matters.
        // A group C item given by another player gets 12135 + 2 = 12137, and by this player 12141.
        if (code == common_data.rt.player_no + 1) return {4 + g, 12139 + g, 12};
        return {8 + g, 12135 + g, 12};
    }
    if (code == 5) return {12 + g, 12176 + g, 12};
    switch (g) {
    case kGroupA:
        for (int32_t i = 0; i < 5; i++)
            if (item == kFiveItems[i]) return {17 + i, 12159 + i, 20};
        // Other group A items belong to a set, so they go by step 19 to donation step 26, where
        // the set is checked.
        return {16, 12175, 19};
    case kGroupB: {
        const int32_t r = random_below(3);
        const int32_t n = r >= 0 && r < 3 ? r : 0;
        return {22 + n, 12144 + n, 18};
    }
    case kGroupC: return {27, 12169, 24};
    // Only group D is left here. Item 11548 takes step 21 and so goes to the completeness check
    // without a remark of its own, while the others get theirs through step 22.
    default: return item == 11548 ? CuratorJudgement{26, 12167, 21} : CuratorJudgement{25, 12166, 22};
    }
}

CuratorFollowUp curator_follow_up(int32_t after, uint16_t item) {
    // The key is the donation step. The item was donated when that step began, so the counts read
    // here already include it: the fifteenth group B exhibit gives 15 and message 12149.
    switch (after) {
    case 25: return museum_count_15() == 15 ? CuratorFollowUp{12149, 33} : CuratorFollowUp{12147, 17};
    case 26: {
        const int32_t set = set_of(item);
        // A finished set gets a message by its number, 12152 for set 0 up to 12158 for set 6. Both
        // results go to step 32, since the last exhibit of a set may also complete group A.
        return set_complete(set) ? CuratorFollowUp{12152 + set, 32} : CuratorFollowUp{12164, 32};
    }
    case 27: return museum_count_25() == 25 ? CuratorFollowUp{12165, 33} : CuratorFollowUp{12147, 17};
    case 28: return museum_count_40b() == 40 ? CuratorFollowUp{12168, 33} : CuratorFollowUp{12147, 17};
    case 29: return {curator_remark_d(item), 31};
    case 30: return museum_count_40a() == 40 ? CuratorFollowUp{12170, 33} : CuratorFollowUp{12147, 17};
    default: return {12147, 17};
    }
}

const ActorProfile museum_curator_profile = {kCuratorProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kCuratorNameId),
                                             3,
                                             sizeof(MuseumCurator),
                                             &construct,
                                             &special_profile_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &special_profile_save};
