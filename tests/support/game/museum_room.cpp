/*
 * Builds a museum world that tests drive one frame at a time. The constructor points global tables
 * at recorders and synthetic models held in the room, and the destructor undoes this. Fish and
 * insects each follow the same path: build an instance in zeroed bytes, run frames on it, destroy
 * it. The frame, draw and pose calls use the built exhibit without a check, so a build has to come
 * first. Recorded effects and forced angles reach the room through one shared pointer, so one room
 * may live at a time.
 */
#include "support/game/museum_room.h"

#include <cstring>

#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/gfx_list.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_message.h"
#include "game/svc_messages.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace orv::game_test {

namespace {

// The recording lambdas capture nothing and find their room here. A second room would take over
// the recording, and destroying either one would null the pointer for both.
MuseumRoom* active_room = nullptr;

// The save's donation record (at 0x213A8): the donor nibbles of fossils from byte 0, paintings
// from byte 13, fish from byte 21, insects from byte 42, two to a byte (even numbers in the low
// nibble).
constexpr uint32_t kDonationRecord = 0x213A8;

// Replaces one nibble and keeps its neighbour. Fish 5 with code 3 gives byte 21 + 2 = 23 and,
// being odd, the high nibble: (b & 0x0F) | 0x30. A code has to fit in 0-15, since for an even
// index larger bits would spill into the neighbour.
void donate(uint32_t first_byte, int index, int code) {
    CommonBlockBuilder save;
    const uint32_t offset = kDonationRecord + first_byte + static_cast<uint32_t>(index / 2);
    const uint8_t b = *save.at(offset);
    save.u8(offset, index & 1 ? static_cast<uint8_t>((b & 0x0F) | code << 4) : static_cast<uint8_t>((b & 0xF0) | code));
}

} // namespace

MuseumRoom::MuseumRoom() : player_(std::make_unique<PlayerActor>()), arena_(1u << 20) {
    active_room = this;
    fresh_town();
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
    std::memset(common_data.save.museum, 0, sizeof common_data.save.museum);
    for (int slot = 0; slot < 4; slot++) env_light_remove(slot, play());
    // Clears padding and any nonzero member defaults too, so it has to run before the fields below
    // are set.
    std::memset(static_cast<void*>(player_.get()), 0, sizeof(PlayerActor));
    PlayState* p = play();
    // The player is linked into its list by hand, not spawned. The room owns the memory, so the
    // destructor has to empty the list again.
    p->actors.lists[kPartPlayer].head = &player_->actor;
    p->actors.lists[kPartPlayer].count = 1;
    player_->actor.part = kPartPlayer;
    // Only mask bit 0x20 with angles given has an effect: the y angle is recorded and turned into
    // the player's shape angle. The world angle stays as it was.
    player_->service_table.set_place_override = [](PlayState* play, const Vec3f*, const RotAngles* angles,
                                                   uint8_t mask) {
        if (angles == nullptr || !(mask & 0x20)) return;
        active_room->forced_yaw.push_back(angles->y);
        m_player_of(play)->actor.shape_angle.y = angles->y;
    };
    effect_table_ = std::make_unique<effect_service_table>();
    effect_table_->make = [](int32_t type, const Vec3f* at, int32_t priority, int16_t angle, PlayState*, uint16_t,
                             int16_t param_a, int16_t param_b) -> int32_t {
        // The position is copied out of the pointer, so the record stays valid after the call, but
        // the caller may not pass null.
        active_room->effects.push_back({type, *at, priority, angle, param_a, param_b});
        return 1;
    };
    previous_effects_ = service_table_pointers().effect_service;
    service_table_pointers().effect_service = effect_table_.get();
    // Every fish, weed and the lotus: a root with a body joint and a tail joint.
    joint_list[0] = {kGfxEndList, 0, 0};
    // The second field is the child count: 1, 1, 0 makes a chain of three joints.
    joints[0] = {joint_list, 1, 0, 0, 0, 0};
    joints[1] = {joint_list, 1, 0, 0, 0, 100};
    joints[2] = {joint_list, 0, 0, 0, 0, 100};
    skeleton = {3, 3, joints};
    animation = {flags_, nullptr, nullptr, constants_, 0, 40};
    museum_fish_models = {};
    // All fish share one skeleton and one animation, so a test that edits `joints` changes every
    // fish at once.
    for (int i = 0; i < kMuseumFish; i++) {
        museum_fish_models.fish_skeleton[i] = &skeleton;
        museum_fish_models.fish_animation[i] = &animation;
    }
    for (int k = 0; k < 3; k++) {
        museum_fish_models.weed_skeleton[k] = &skeleton;
        museum_fish_models.weed_animation[k] = &animation;
    }
    for (int j = 0; j < 10; j++) lotus_joints[j] = {joint_list, static_cast<uint8_t>(j < 9 ? 1 : 0), 0, 0, 0, 100};
    lotus_skeleton = {10, 10, lotus_joints};
    lotus_animation = {lotus_flags_, nullptr, nullptr, lotus_constants_, 0, 40};
    // Differs from `animation` only in its last value, 20 instead of 40, and in being a separate
    // object that can be told apart by address.
    croak = {flags_, nullptr, nullptr, constants_, 0, 20};
    museum_fish_models.lotus_skeleton = &lotus_skeleton;
    museum_fish_models.lotus_animation = &lotus_animation;
    museum_fish_models.frog_croak = &croak;
    museum_fish_models.jellyfish_bell = joint_list;
    museum_fish_models.jellyfish_tentacles = joint_list;
}

// The exhibits go first, while the models, effect table and arena they were built with are still
// in place.
MuseumRoom::~MuseumRoom() {
    destroy();
    destroy_insects();
    insect_exhibit_models = {};
    // Without a call to controllable_player the saved copy is blank, and restoring it would wipe
    // the real table.
    if (neighbours_changed_) player_neighbours = saved_neighbours_;
    museum_fish_models = {};
    service_table_pointers().effect_service = previous_effects_;
    play()->actors.lists[kPartPlayer].head = nullptr;
    play()->actors.lists[kPartPlayer].count = 0;
    game_arena_cleanup();
    active_room = nullptr;
}

void MuseumRoom::place_player(float x, float z, int16_t facing) {
    player_->actor.world.pos = {x, 0.0f, z};
    player_->actor.shape_angle.y = facing;
    player_->actor.world.angle.y = facing;
}

void MuseumRoom::controllable_player() {
    PlayerServiceTable& t = player_->service_table;
    t.request_priority_diff = [](PlayState*, int32_t) -> int32_t { return 1; };
    t.move_action_to_refresh = [](PlayState*) -> int32_t { return -1; };
    t.pending_request_is_plain = [](PlayState*) -> int32_t { return 1; };
    t.ask_scene_allows = []() -> int32_t { return 1; };
    // Saved on the first call only. A second save would capture the replacement, and the
    // destructor would then leave it installed.
    if (!neighbours_changed_) saved_neighbours_ = player_neighbours;
    neighbours_changed_ = true;
    player_neighbours.submenu_overlay_player_current = [](submenu_manager*) -> int32_t { return 1; };
}

void MuseumRoom::window_waits(int32_t message, int32_t answer) {
    message_window* w = mMsg_get_window();
    if (w->text == nullptr) w->text = mMsg_get_text();
    w->state = kMsgWaiting;
    w->text_loaded = 1;
    w->text->loaded = 1;
    w->text->message_no = message;
    // Position 0 is where the two code bytes below are written, so the window stands right on
    // them.
    w->text_position = 0;
    w->text->text[0] = 0x7F;
    w->text->text[1] = 1;
    w->choice.chosen_answer = answer;
}

// The index is not range-checked: fossil 26 would land in byte 13, the low nibble of painting 0.
void MuseumRoom::donate_fish(int fish, int code) { donate(21, fish, code); }
void MuseumRoom::donate_insect(int insect, int code) { donate(42, insect, code); }
void MuseumRoom::donate_fossil(int fossil, int code) { donate(0, fossil, code); }
void MuseumRoom::donate_painting(int painting, int code) { donate(13, painting, code); }

void MuseumRoom::set_time(int32_t seconds) { game_clock().day_seconds = seconds; }

// Any earlier insect exhibit is destroyed first, and the clock is set before construction so the
// constructor already sees the requested time.
InsectExhibit* MuseumRoom::build_insects(int32_t seconds) {
    destroy_insects();
    set_time(seconds);
    insect_exhibit_models = {};
    for (int k = 0; k < kExhibitKinds; k++) {
        for (int f = 0; f < 4; f++) {
            // The no-op carries a tag naming kind and frame, such as 2 * 16 + 3 = 35 for kind 2,
            // frame 3, so a drawn list can be traced to its model.
            insect_frame_lists[k][f][0] = {kGfxNoOp, static_cast<uint32_t>(k * 16 + f), 0};
            insect_frame_lists[k][f][1] = {kGfxEndList, 0, 0};
            insect_frames[k][f] = f < insect_exhibit_frame_counts[k] ? insect_frame_lists[k][f] : nullptr;
        }
        // The fifth entry stays null, so even a kind with four frames has a null after its last
        // one.
        insect_frames[k][4] = nullptr;
        insect_exhibit_models.frames[k] = insect_frames[k];
    }
    for (int n = 0; n < 4; n++) {
        insect_lists[n][0] = {kGfxNoOp, static_cast<uint32_t>(0x1000 + n), 0};
        insect_lists[n][1] = {kGfxEndList, 0, 0};
    }
    insect_exhibit_models.water = insect_lists[0];
    insect_exhibit_models.shadow = insect_lists[1];
    insect_exhibit_models.firefly_stalk = insect_lists[2];
    insect_exhibit_models.ant = insect_lists[3];
    for (int p = 0; p < kInsectStagPlaces; p++) {
        insect_exhibit_models.stag_skeleton[p] = &skeleton;
        insect_exhibit_models.stag_animation[p] = &animation;
    }
    insect_instance_.assign(kInsectExhibitInstanceBytes, 0);
    insects_ = reinterpret_cast<InsectExhibit*>(insect_instance_.data());
    insects_->actor.profile_id = kInsectExhibitProfile;
    insect_exhibit_ct(&insects_->actor, play());
    return insects_;
}

void MuseumRoom::insect_frame() {
    shell.new_frame();
    insect_exhibit_move(&insects_->actor, play());
}

void MuseumRoom::draw_insects() { insect_exhibit_draw(&insects_->actor, play()); }

// Does nothing when no exhibit exists. Nulling the pointer keeps a later build or the destructor
// from destroying the same exhibit twice.
void MuseumRoom::destroy_insects() {
    if (insects_ == nullptr) return;
    insect_exhibit_dt(&insects_->actor, play());
    insects_ = nullptr;
}

MuseumFish& MuseumRoom::poised_fish(int i, const Vec3f& at, int16_t yaw) {
    MuseumFish& f = exhibit_->fish[i];
    // Each current value is set together with its pivot or target, so no difference is left for
    // the fish to move or turn towards.
    f.position = f.pivot = at;
    f.yaw = f.yaw_target = yaw;
    f.pitch = f.pitch_target = f.bend = f.turn_rate = f.wiggle = 0;
    f.speed = f.target_speed = f.accel = f.depth_offset = f.push_total = 0.0f;
    f.velocity = f.drift = {0, 0, 0};
    f.flags = kFishPresent;
    f.wall_dir = f.push_dir = 0;
    f.group_word[0] = 0;
    f.nearest = f.collider = nullptr;
    f.room_low_x = f.room_high_x = f.room_back = f.room_front = 50.0f;
    return f;
}

MuseumFishExhibit* MuseumRoom::build() {
    destroy();
    // Reassigning the bytes overwrites the old instance, which is why destroy() has to run before
    // it.
    instance_.assign(kMuseumFishInstanceBytes, 0);
    exhibit_ = reinterpret_cast<MuseumFishExhibit*>(instance_.data());
    exhibit_->actor.profile_id = kMuseumFishProfile;
    museum_fish_ct(&exhibit_->actor, play());
    return exhibit_;
}

void MuseumRoom::frame() {
    shell.new_frame();
    museum_fish_move(&exhibit_->actor, play());
}

void MuseumRoom::destroy() {
    if (exhibit_ == nullptr) return;
    museum_fish_dt(&exhibit_->actor, play());
    exhibit_ = nullptr;
}

} // namespace orv::game_test
