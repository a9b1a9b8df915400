/*
 * Runs the talk at the letter point as a machine of seven steps. While no talk runs,
 * handheld_point_move looks for a button press in reach and queues the request whose start
 * procedure, handheld_point_talk, sets the first message and state; during the talk it calls the
 * step for the current state once per move. The steps poll the link through the table of
 * handheld_point_link and pair the next message with the next state. A step that is still waiting
 * raises busy for that move, which drives the waiting music.
 */
#include "actor/prop/ac_handheld_point.h"

#include <cmath>
#include <cstring>

#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_link.h"
#include "game/m_mail.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/mail_letter.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

HandheldPointLink handheld_point_link_defaults() {
    return {&link_port_reset,    &link_port_clear, &link_state_clear, &link_read_step,
            &link_transfer_step, &link_image_data, &link_image_size};
}

HandheldPointLink& handheld_point_link() {
    // One table for the whole program, returned by reference: an entry replaced through it stays
    // replaced for later link calls.
    static HandheldPointLink table = handheld_point_link_defaults();
    return table;
}

namespace {

constexpr Vec3f kSpot{60.0f, 40.0f, 220.0f};
constexpr float kReach = 43.0f, kMinX = 90.0f;
// Indexed by the top four bits of the angle. Sectors 11 and 12, that is 0xB000 to 0xCFFF, are
// class 1, an eighth of a turn centred on kFaceWest.
constexpr int8_t kFacingClass[16] = {2, -1, -1, 3, 3, -1, -1, 0, 0, -1, -1, 1, 1, -1, -1, 2};
constexpr int32_t kSpotClass = 1;
constexpr int16_t kFaceWest = static_cast<int16_t>(0xC000);
constexpr int32_t kLinkGiveUp = 60;
constexpr int32_t kVisitor = 4;
constexpr uint32_t kWindowColour = demo_window_rgba(255, 255, 205, 255);
constexpr uint8_t kLetterType = 11;
constexpr int32_t kMaxNamePosition = 23;

// Static because step_receive fills it over several moves, one read_step call at a time.
alignas(32) uint8_t letter_block[kLetterBlockBytes];

HandheldPoint* point_of(Actor* actor) { return reinterpret_cast<HandheldPoint*>(actor); }

void point_proc_none(Actor*, PlayState*) {}

// Reads byte by byte, so the odd offsets of the present and the sender need no alignment.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int32_t answer() {
    choice_window* c = choice_get_window();
    return c != nullptr ? choice_selected_answer(c) : -1;
}

uint8_t* mailbox() { return house_mailbox(house_of_player(common_data.rt.player_no)); }

bool mailbox_has_room() {
    const uint8_t* box = mailbox();
    return box != nullptr && mail_count_used(box, kHouseMailboxLetters) < kHouseMailboxLetters;
}

// The window's next message and the point's next state.
void go_on(HandheldPoint* point, message_window* w, int32_t message, int32_t state) {
    mMsg_set_next_message(w, message);
    handheld_point_set_state(point, state);
}

// One step of waiting for the link while the window shows the connect message: the port's
// answer moves on (1), keeps probing (9) or gives up after 60 steps.
void wait_for_link(HandheldPoint* point, int32_t message, int32_t connected_state) {
    message_window* w = mMsg_get_window();
    // Waits until the connect message itself stands at its continue mark, so the port is not
    // probed under the preceding message.
    if (w == nullptr || !mMsg_is_waiting_at_continue(w) || mMsg_current_message_no(w) != message) return;
    const int32_t result = handheld_point_link().port_reset();
    // Holds the message in place. On success the lock stays on, and step_send or step_receive
    // releases it when its transfer ends.
    mMsg_lock_advance(w);
    if (result == 1) {
        handheld_point_set_state(point, connected_state);
    } else if (result != 9 && point->wait_steps >= kLinkGiveUp) {
        mMsg_unlock_advance(w);
        go_on(point, w, kPointNoLink, 0);
    }
    // Counted after the test above, so the 61st probe is the first that can give up. An answer of
    // 9 does not give up, though it is counted.
    point->wait_steps++;
    point->busy = 1;
}

void step_idle(HandheldPoint*) { handheld_point_link().port_clear(); }

void step_choice(HandheldPoint* point) {
    message_window* w = mMsg_get_window();
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return;
    switch (answer()) {
    case 0:
        if (mailbox_has_room())
            go_on(point, w, kPointConnectReceive, 2);
        else
            go_on(point, w, kPointMailboxFull, 0);
        break;
    case 1: go_on(point, w, kPointConnectSend, 3); break;
    case 2: go_on(point, w, kPointCancelled, 0); break;
    default: break;
    }
}

void step_connect_receive(HandheldPoint* point) { wait_for_link(point, kPointConnectReceive, 6); }
void step_connect_send(HandheldPoint* point) { wait_for_link(point, kPointConnectSend, 4); }

void step_send(HandheldPoint* point) {
    const HandheldPointLink& link = handheld_point_link();
    // 0 is a finished transfer, 1 and 2 are failures, and other results mean it is still running.
    const int32_t result = link.transfer_step(link.image_data(), link.image_size());
    message_window* w = mMsg_get_window();
    if (result == 0) {
        mMsg_unlock_advance(w);
        go_on(point, w, kPointSent, 5);
    } else if (result == 1 || result == 2) {
        mMsg_unlock_advance(w);
        go_on(point, w, kPointSendFailed, 0);
    } else {
        point->busy = 1;
    }
}

void step_choice_after_send(HandheldPoint* point) {
    message_window* w = mMsg_get_window();
    if (w == nullptr || !mMsg_is_waiting_at_continue(w)) return;
    const int32_t a = answer();
    if (a == 0) go_on(point, w, kPointConnectReceive, 2);
    if (a == 1) go_on(point, w, kPointDone, 0);
}

void step_receive(HandheldPoint* point) {
    const HandheldPointLink& link = handheld_point_link();
    const int32_t result = link.read_step(letter_block, kLetterBlockBytes, 2);
    if (result == 9) {
        point->busy = 1;
        return;
    }
    message_window* w = mMsg_get_window();
    // Any result but 9 ends the read, good or bad, so the port is cleared before the outcome is
    // told.
    link.port_clear();
    int32_t message = kPointReadFailed;
    if (result == 1) message = handheld_point_store_letter(letter_block) ? kPointLetterStored : kPointLetterRefused;
    mMsg_set_next_message(w, message);
    mMsg_unlock_advance(w);
    mMsg_request_advance(w);
    handheld_point_set_state(point, 0);
}

using PointStep = void (*)(HandheldPoint* point);
constexpr PointStep kSteps[7] = {&step_idle,         &step_choice, &step_connect_receive,
                                 &step_connect_send, &step_send,   &step_choice_after_send,
                                 &step_receive};

void turn_player_west(PlayState* play) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    int16_t facing = player->shape_angle.y;
    math_ease_angle(&facing, kFaceWest, 0.16333997f, 2048, 0);
    const RotAngles angle{0, facing, 0};
    player_set_pose(play, nullptr, &angle, kPlayerPoseAngleY);
}

// The sender's name from its villager id, padded with spaces.
bool sender_name(uint8_t* name, uint16_t sender) {
    std::memset(name, ' ', 8);
    // The top digit of the id picks the name source: 0xD and 0xE have one, and a letter from any
    // other sender is not stored.
    switch (sender >> 12) {
    case 13: npc_copy_name_by_id(name, sender); return true;
    case 14: npc_name_by_id(name, sender); return true;
    default: return false;
    }
}

} // namespace

const ActorProfile handheld_point_profile = {
    kHandheldPointProfile, kPartObjects,         0x20000030u,      0,      3, sizeof(HandheldPoint), &point_proc_none,
    &point_proc_none,      &handheld_point_move, &point_proc_none, nullptr};

void handheld_point_set_state(HandheldPoint* point, int32_t state) {
    switch (state) {
    case 1:
    case 5:
        // Drops the previous answer. Otherwise the 1 that chose sending could be read as the 1
        // that ends the talk in step_choice_after_send.
        if (choice_window* c = choice_get_window()) choice_clear_answer(c);
        break;
    case 2:
    case 3:
        point->wait_steps = 0;
        handheld_point_link().state_clear();
        handheld_point_link().port_clear();
        break;
    // Leaves the port alone, since wait_for_link enters this state right after the port answered.
    case 4: handheld_point_link().state_clear(); break;
    default: break;
    }
    point->state = state;
}

// The unsigned type matters: -16384 arrives as 0xC000 and gives sector 12, not a negative index.
int32_t handheld_point_facing_class(uint16_t facing) { return kFacingClass[facing >> 12]; }

bool handheld_point_in_reach(const Vec3f* p, uint16_t facing) {
    const float dx = p->x - kSpot.x, dz = p->z - kSpot.z;
    // The distance ignores height. A player at x 95, z 230 is about 36 from the spot and passes;
    // at z 260 the distance is about 53 and fails.
    return p->x > kMinX && handheld_point_facing_class(facing) == kSpotClass && std::sqrt(dx * dx + dz * dz) < kReach;
}

void handheld_point_talk(Actor* actor, PlayState*) {
    HandheldPoint* point = point_of(actor);
    demo_set_talk_message(point->first_message);
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_camera(1);
    demo_set_talk_sounds(1);
    demo_set_talk_window_colour(&kWindowColour);
    handheld_point_set_state(point, point->first_state);
}

void handheld_point_move(Actor* actor, PlayState* play) {
    HandheldPoint* point = point_of(actor);
    if (demo_is_running(8, actor)) {
        if (point->state >= 0 && point->state < 7) kSteps[point->state](point);
        turn_player_west(play);
    } else if (pad_is_pressed(0x8000) && demo_talk_partner() == nullptr && point->state == 0) {
        const Actor* player = player_lib_get_actor(play);
        if (player != nullptr &&
            handheld_point_in_reach(&player->world.pos, static_cast<uint16_t>(player->shape_angle.y))) {
            const bool visitor = common_data.rt.player_no >= kVisitor;
            point->first_message = visitor ? kPointVisitorMessage : kPointFirstMessage;
            // A visitor starts in state 0, so no choice or transfer step follows the message.
            point->first_state = visitor ? 0 : 1;
            demo_queue_request(8, actor, &handheld_point_talk);
        }
    }
    // The music follows the edges of busy. Clearing busy at the end makes each waiting step raise
    // it again, so the first move without a wait stops the music.
    if (point->busy && !point->busy_before) sound_sub_music_start(kHandheldPointMusic);
    if (!point->busy && point->busy_before) sound_sub_music_stop(kHandheldPointMusic);
    point->busy_before = point->busy;
    point->busy = 0;
}

int32_t handheld_point_store_letter(const uint8_t* block) {
    // The number comes from the peer: one outside the received record is refused unmarked.
    const int32_t number = be16(block + kBlockNumber);
    if (number > kLetterNumberMax) return 0;
    if (player_day_mark_get(number) != 0) return 0;
    const uint16_t sender = be16(block + kBlockSender);
    uint8_t name[8];
    int32_t stored = 0;
    uint8_t* box = mailbox();
    const int32_t slot = box != nullptr ? mail_find_empty(box, kHouseMailboxLetters) : -1;
    if (sender_name(name, sender) && slot >= 0 && player_current() != nullptr) {
        uint8_t* letter = box + slot * kMailLetterBytes;
        mail_clear(letter);
        std::memcpy(letter + kMailSender + kPersonName, name, 8);
        std::memcpy(letter + kMailHeader, block + kBlockHeader, kMailHeaderChars);
        std::memcpy(letter + kMailBody, block + kBlockBody, kMailBodyChars);
        std::memcpy(letter + kMailFooter, block + kBlockFooter, kMailFooterChars);
        // Keeps the paper within 0 to 63.
        letter[kMailPaper] = block[kBlockPaper] & 0x3F;
        // Turned from big-endian into the machine's own order before it is copied into the letter.
        const uint16_t present = be16(block + kBlockPresent);
        std::memcpy(letter + kMailPresent, &present, 2);
        const uint8_t position = block[kBlockNamePosition];
        // Clamped to 23, so a received 40 becomes 23.
        letter[kMailHeaderPosition] = static_cast<uint8_t>(position > kMaxNamePosition ? kMaxNamePosition : position);
        letter[kMailSenderKind] = kMailKindVillager;
        if (sender >> 12 == 13) letter[kMailType] = kLetterType;
        mail_set_person(letter + kMailAddressee, player_current());
        // A cleared letter reads as a free slot: the stored one is a delivered letter.
        letter[kMailStatus] = kMailStatusDelivered;
        stored = 1;
    }
    // Reached with or without a stored letter, so a second block with this number returns 0 at the
    // mark check above.
    player_day_mark_set(number);
    return stored;
}
