/*
 * Animates a house's mailbox with two animations posed over one skeleton, one for the body and one
 * for the flag. Each frame `mailbox_move` steps both, runs the current body action and then plays
 * the flag's sounds. A taking request leads from idle through step-up, open and close back to
 * idle, while an open request plays action 2 alone. The flag follows the house's letter count,
 * read when idle and as an action finishes. Drawing picks its lists by season and flag state, and
 * without `mailbox_data` the frame counters still move the actions along.
 */
#include "actor/structure/ac_mailbox.h"

#include "actor/structure/structure_actor.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/keyframe.h"
#include "game/common_block.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/m_mail.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/menu_runtime.h"
#include "game/play.h"

#include <cstdlib>
#include <iterator>
#include <string>

const MailboxData* mailbox_data = nullptr;
MailboxProgress mailbox_progress;

namespace {

// The data a game data file gives; installed while it holds any.
MailboxData g_file_data{};

void mailbox_file_data_loaded() {
    game_data_loaded(g_file_data, mailbox_data == &g_file_data, [](const MailboxData* d) { mailbox_data = d; });
}

} // namespace

void mailbox_data_tables(void) {
    data_type<MailboxAnimation>("MailboxAnimation", "ref:KeyAnimation f32 f32");
    // The layout string mirrors `MailboxData` member by member, so a change to the struct's order
    // or array sizes must be made here too.
    data_type<MailboxData>("MailboxData",
                           "ref:Skeleton[2] MailboxAnimation[5] MailboxAnimation[4] ref:u8 i16[4] ref[2] "
                           "ref:GfxCommand[2] ref:GfxCommand[2] ref:GfxCommand[2]");
    // Both skeletons are posed into the mailbox's joints, each entry by the selection's byte.
    data_type_check("MailboxData", [](const void* record, std::string& reason) {
        const auto& d = *static_cast<const MailboxData*>(record);
        for (const Skeleton* s : d.skeleton) {
            if (!keyframe_data_fits(s, kMailboxJoints, reason)) return false;
            // One byte more than the joint count is needed, so a skeleton of 5 joints needs 6.
            // Without a skeleton or a selection there is nothing to measure.
            if (s != nullptr && d.joint_selection != nullptr &&
                !data_file_holds(d.joint_selection, uint64_t{s->joint_count} + 1, reason)) {
                reason = "the joint selection " + reason;
                return false;
            }
        }
        return true;
    });
    data_table("mailbox_data", "MailboxData", g_file_data, mailbox_file_data_loaded);
}

const ActorProfile mailbox_profile = {
    kMailboxProfile,
    kPartStructures,
    0,
    static_cast<int16_t>(kMailboxItem),
    26,
    kMailboxInstanceBytes,
    &mailbox_ct,
    &mailbox_dt,
    &mailbox_first_move,
    nullptr,
    nullptr,
};

namespace {

constexpr float kMailboxAnimationSpeed = 0.5f;
// In angle units of 65536 to the turn, 6960 is about 38 degrees to either side.
constexpr int32_t kMailboxAngleWindow = 6960;
constexpr int32_t kMailboxWavePeriod = 60;

MailboxActor* mailbox_of(Actor* actor) { return reinterpret_cast<MailboxActor*>(actor); }

int32_t mailbox_season(void) { return game_clock().season == 3 ? 1 : 0; }

bool mailbox_owner_is_current(int32_t house) { return house_owner_player(house) == common_data.rt.player_no; }

// Starts an animation record on a skeleton; without the record's animation only the frame
// control is set, so the frame counts still run.
void mailbox_start_animation(SkeletonAnime* anime, const MailboxAnimation* record, int32_t mode) {
    const MailboxAnimation none{nullptr, 1.0f, 1.0f};
    const MailboxAnimation& r = record != nullptr ? *record : none;
    anime->animation = r.animation;
    keyframe_frame_set(&anime->frame, r.start, r.end, r.end > r.start ? r.end : r.start, r.start,
                       kMailboxAnimationSpeed, mode);
}

void mailbox_play_animations(MailboxActor* m) {
    const uint8_t* selection = mailbox_data != nullptr ? mailbox_data->joint_selection : nullptr;
    // The split play needs the skeleton, both animations and the selection. If one is missing,
    // both frame counters are stepped instead, and only the body's result is kept because the
    // actions wait on it.
    if (selection != nullptr && m->body.skeleton != nullptr && m->body.animation != nullptr &&
        m->flag.animation != nullptr) {
        m->anime_result = keyframe_play_split(&m->body, &m->flag, selection);
        return;
    }
    keyframe_frame_step(&m->flag.frame);
    m->anime_result = keyframe_frame_step(&m->body.frame);
}

bool mailbox_at_frame(const SkeletonAnime& anime, float frame) {
    return keyframe_frame_passed(&anime.frame, frame) != 0;
}
bool mailbox_body_ended(const MailboxActor* m) { return m->anime_result == 1; }

void mailbox_idle(MailboxActor* m, PlayState* play);
void mailbox_step_up(MailboxActor* m, PlayState* play);
void mailbox_open_close(MailboxActor* m, PlayState* play);
void mailbox_open(MailboxActor* m, PlayState* play);
void mailbox_close(MailboxActor* m, PlayState* play);

// The position here is the action number, and it also indexes `MailboxData::body`, so both must
// keep the same order.
constexpr MailboxActionProc kMailboxActions[] = {&mailbox_idle, &mailbox_step_up, &mailbox_open_close, &mailbox_open,
                                                 &mailbox_close};

// Waits for the player to ask for the letters, and is the one action that polls the letter count
// every frame.
void mailbox_idle(MailboxActor* m, PlayState* play) {
    if (mailbox_body_ended(m) && mailbox_player_at(m, play)) {
        PlayerActor* player = m_player_of(play);
        const int32_t current = common_data.rt.player_no;
        // The range test on the player number guards the four-entry progress array; a number
        // outside it skips the gate.
        if (mailbox_progress.flag != 0 && current >= 0 && current < 4 &&
            mailbox_progress.player_progress[current] < 3) {
            mailbox_progress.request = 5;
        } else if (house_find_owner(m->house) >= 0 && play->pause.paused == 0 && play->submenu.menu_open == 0 &&
                   player_lib_can_be_controlled(play) && player->request_pending == 0) {
            m->request = kMailboxRequestTake;
        }
    }
    // The request stays set while its action runs. The last action of the chain clears it, as idle
    // would otherwise start the same chain again at once.
    if (m->request == kMailboxRequestOpen)
        mailbox_set_action(m, 2);
    else if (m->request == kMailboxRequestTake)
        mailbox_set_action(m, 1);
    mailbox_update_flag(m);
    // `mailbox_update_flag` keeps a raising flag in the raising state, so the change to the waving
    // state has to be made here, once the raising animation stands on its last frame.
    if (m->flag_state == kFlagRaising && m->flag.frame.current == m->flag.frame.end) {
        m->flag_state = kFlagUp;
        m->flag_animation = kFlagUp;
        mailbox_start_animation(&m->flag, mailbox_data != nullptr ? &mailbox_data->flag[kFlagUp - 4] : nullptr, 1);
    }
}

// Repeats the request to the player each frame until the player's action reads 90, then starts the
// opening.
void mailbox_step_up(MailboxActor* m, PlayState* play) {
    PlayerActor* player = m_player_of(play);
    if (player != nullptr && player->action == 90) {
        mailbox_set_action(m, 3);
        return;
    }
    const Vec3f& at = m->actor.world.pos;
    const bool even = (m->house & 1) == 0;
    // Even houses use the side towards positive x, odd ones the other. Mailbox 2 at x 100, z 200
    // sends the player to x 124, z 224 with angle -24576, which is -135 degrees.
    const Vec3f spot{at.x + (even ? 24.0f : -24.0f), at.y, at.z + 24.0f};
    player_lib_request_open_mailbox(play, &spot, static_cast<uint16_t>(even ? -24576 : 24576));
}

// Opens and closes in a single animation without a menu. The flag is brought up to date at frame
// 88, ahead of the end.
void mailbox_open_close(MailboxActor* m, PlayState*) {
    if (mailbox_at_frame(m->body, 14.0f)) sound_source_se_start(326, &m->actor.world.pos);
    if (mailbox_at_frame(m->body, 80.0f)) sound_source_se_start(327, &m->actor.world.pos);
    if (mailbox_at_frame(m->body, 88.0f)) mailbox_update_flag(m);
    if (mailbox_body_ended(m)) {
        m->request = kMailboxRequestNone;
        mailbox_set_action(m, 0);
    }
}

// The menu is requested only when the opening has ended, and the closing animation is set up in
// the same call.
void mailbox_open(MailboxActor* m, PlayState* play) {
    if (mailbox_at_frame(m->body, 18.0f)) sound_source_se_start(326, &m->actor.world.pos);
    if (mailbox_body_ended(m)) {
        submenu_request_window(&play->submenu, 1, 1, 0);
        player_menu_opened(play);
        mailbox_set_action(m, 4);
    }
}

void mailbox_close(MailboxActor* m, PlayState*) {
    if (mailbox_at_frame(m->body, 4.0f)) sound_source_se_start(327, &m->actor.world.pos);
    if (mailbox_body_ended(m)) {
        // Step-up and open leave the flag alone, so letters taken in the menu show on it only now.
        mailbox_update_flag(m);
        m->request = kMailboxRequestNone;
        mailbox_set_action(m, 0);
    }
}

void mailbox_flag_sounds(MailboxActor* m) {
    if (m->flag_state == kFlagRaising && mailbox_at_frame(m->flag, 15.0f))
        sound_source_se_start(1075, &m->actor.world.pos);
    if (m->flag_state == kFlagLowering && mailbox_at_frame(m->flag, 15.0f))
        sound_source_se_start(1076, &m->actor.world.pos);
}

// Adds the flag's own list at joint 3. Only the waving state uses the up list; raising, lowering
// and initial use the down list.
int32_t mailbox_flag_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                           RotAngles*, Vec3f*) {
    if (joint != 3 || mailbox_data == nullptr) return 1;
    const MailboxActor* m = static_cast<const MailboxActor*>(arg);
    const int32_t season = mailbox_season();
    const GfxCommand* list =
        m->flag_state == kFlagUp ? mailbox_data->flag_up_list[season] : mailbox_data->flag_down_list[season];
    if (list != nullptr)
        gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxCallList, gfx_addr32(list), list);
    return 1;
}

} // namespace

// Switches procedure and animation together and starts the animation from its first frame. A
// number outside the table changes nothing.
void mailbox_set_action(MailboxActor* m, int32_t action) {
    if (action < 0 || action >= static_cast<int32_t>(std::size(kMailboxActions))) return;
    m->body_action = action;
    m->body_proc = kMailboxActions[action];
    m->body_animation = action;
    mailbox_start_animation(&m->body, mailbox_data != nullptr ? &mailbox_data->body[action] : nullptr, 0);
}

// With letters, a flag that is up or still initial goes straight to waving, so a mailbox built
// with letters inside skips the raising. A lowered flag has to raise first: state 6 with two
// letters becomes 4. With no letters the flag is lowered from whatever state it has.
void mailbox_update_flag(MailboxActor* m) {
    const uint8_t* letters = house_mailbox(m->house);
    const int32_t count = letters != nullptr ? mail_count_used(letters, kMailboxLetterSlots) : 0;
    int32_t wanted;
    if (count > 0)
        wanted = m->flag_state == kFlagUp || m->flag_state == kFlagInitial ? kFlagUp : kFlagRaising;
    else
        wanted = kFlagLowering;
    // Callers ask again and again; without this return the animation would restart on each call
    // and never advance.
    if (wanted == m->flag_state) return;
    m->flag_state = wanted;
    m->flag_animation = wanted;
    mailbox_start_animation(&m->flag, mailbox_data != nullptr ? &mailbox_data->flag[wanted - 4] : nullptr,
                            wanted == kFlagUp ? 1 : 0);
}

bool mailbox_player_at(const MailboxActor* m, PlayState* play) {
    PlayerActor* player = m_player_of(play);
    if (player == nullptr) return false;
    const int16_t to_player = vec3_angle_y_to(&m->actor.world.pos, &player->actor.world.pos);
    // Adding 0x2000 shifts the window by 45 degrees, so the player's direction minus the mailbox's
    // must lie between -15152 and -1232. The 16-bit cast wraps the difference across the half
    // turn.
    const auto off = static_cast<int16_t>(to_player - m->actor.shape_angle.y + 0x2000);
    if (std::abs(static_cast<int32_t>(off)) > kMailboxAngleWindow) return false;
    if (!player_lib_in_free_action(play)) return false;
    // The marker carries the house number, so facing a neighbour's mailbox does not count.
    return mailbox_owner_is_current(m->house) && player->front_item == kMailboxMarker + m->house;
}

void mailbox_ct(Actor* actor, PlayState*) {
    MailboxActor* m = mailbox_of(actor);
    const int32_t season = mailbox_season();
    const Skeleton* skeleton = mailbox_data != nullptr ? mailbox_data->skeleton[season] : nullptr;
    // Body and flag share the skeleton but need separate joint and morph arrays, since both are
    // animated at once.
    keyframe_skeleton_ct(&m->body, skeleton, nullptr, m->joints[0], m->morph[0]);
    keyframe_skeleton_ct(&m->flag, skeleton, nullptr, m->joints[1], m->morph[1]);
    // The low two bits give the house, so item 0xA002 is house 2, and the number stays within the
    // four facings.
    m->house = (actor->name_id - kMailboxItem) & 3;
    m->actor.shape_angle.y = mailbox_data != nullptr ? mailbox_data->facing[m->house] : int16_t{0};
    m->actor.world.angle.y = m->actor.shape_angle.y;
    m->body_animation = m->flag_animation = kFlagInitial;
    m->flag_state = kFlagInitial;
    m->request = kMailboxRequestNone;
    mailbox_update_flag(m);
}

void mailbox_dt(Actor* actor, PlayState*) {
    MailboxActor* m = mailbox_of(actor);
    keyframe_skeleton_dt(&m->body);
    keyframe_skeleton_dt(&m->flag);
}

// Puts the marker that `mailbox_player_at` looks for on the ground, enters idle, and runs one move
// so the first frame is already animated.
void mailbox_first_move(Actor* actor, PlayState* play) {
    MailboxActor* m = mailbox_of(actor);
    actor->move = &mailbox_move;
    actor->draw = &mailbox_draw;
    field_set_item_at_pos(static_cast<uint16_t>(kMailboxMarker + m->house), &actor->home.pos, 0);
    mailbox_set_action(m, 0);
    mailbox_update_flag(m);
    mailbox_move(actor, play);
}

void mailbox_move(Actor* actor, PlayState* play) {
    MailboxActor* m = mailbox_of(actor);
    // The animations go first because the actions test this frame's result and frame numbers. The
    // sounds go last and so see the flag state the action left.
    mailbox_play_animations(m);
    if (m->body_proc != nullptr) m->body_proc(m, play);
    mailbox_flag_sounds(m);
}

void mailbox_draw(Actor* actor, PlayState* play) {
    MailboxActor* m = mailbox_of(actor);
    const int32_t season = mailbox_season();
    // The flag's wave sound counts only in draws of the game's own view, not in a wider window's
    // margins.
    if (m_actor_in_game_view(actor)) {
        if (m->flag_state != kFlagUp) {
            // The count starts over whenever the flag is not waving. For the owner, the 60th
            // counted draw plays the sound.
            m->wave_sound_clock = 0;
        } else if (mailbox_owner_is_current(m->house) && ++m->wave_sound_clock >= kMailboxWavePeriod) {
            m->wave_sound_clock = 0;
            sound_source_se_start(1083, &m->actor.world.pos);
        }
    }
    if (mailbox_data == nullptr || m->body.skeleton == nullptr) return;
    Q64Mtx* matrices = structure_joint_matrices(play, &m->body);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // The texture choice has to enter the list before the skeleton that is drawn with it.
    if (m->flag_state == kFlagUp) {
        const GfxCommand* wave = mailbox_data->wave_texture_list[season];
        if (wave != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(wave), wave);
    } else if (const void* still = mailbox_data->still_texture[season]) {
        gfx_list_append(opaque, gfx_segment(8, still, data_file_bytes_at(still), GfxShows::data));
    }
    keyframe_draw_skeleton(play, &m->body, matrices, nullptr, &mailbox_flag_joint, m);
}
