/*
 * Builds a play state for creature tests and captures what the creatures ask of the player and the
 * effects. The constructor fills global tables and constructs the insect manager and fish control
 * in zeroed raw memory; the destructor takes this down. A test sets `answers`, runs manager
 * frames, then reads the recorded members. The table entries reach the rig through one pointer, so
 * only one rig may live at a time.
 */
#include "support/game/creature_rig.h"

#include <cstring>

#include "actor/ac_creatures.h"
#include "effect/ef_service.h"
#include "game/game_arena.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_environment.h"
#include "game/m_player.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace orv::game_test {

namespace {
// The lambdas in the service tables capture nothing, so they find their rig here. A second rig
// built while one lives would take over its recordings and leave this null when destroyed.
CreatureRig* active_rig = nullptr;
} // namespace

CreatureRig::CreatureRig() : arena_(1 << 20) {
    active_rig = this;
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
    // The profile table and the registry are globals that outlast a rig, so both are emptied
    // before the creature profiles are installed.
    m_actor_profiles_clear();
    std::memset(actor_alloc_registry, 0, sizeof actor_alloc_registry);
    install_creature_actors();
    PlayState* p = play();
    mtxf_identity(&p->view_projection[0]);
    p->player_block_x = 0;
    p->player_block_z = 0;
    collider_check_list_ct(p, &p->collision_check);
    effect_table_ = std::make_unique<effect_service_table>();
    effect_table_->make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, uint16_t, int16_t variant,
                             int16_t) -> int32_t {
        // Type 5 with variant 2 is recorded as "effect(5,2)"; the other arguments are dropped.
        active_rig->effects.push_back("effect(" + std::to_string(type) + "," + std::to_string(variant) + ")");
        return 1;
    };
    // Swapped before the managers are constructed, so that effects requested from there on are
    // recorded instead of made.
    previous_effects_ = service_table_pointers().effect_service;
    service_table_pointers().effect_service = effect_table_.get();
    insects = static_cast<InsectManager*>(::operator new(sizeof(InsectManager)));
    std::memset(static_cast<void*>(insects), 0, sizeof(InsectManager));
    insect_manager_ct(&insects->actor, p);
    fish = static_cast<FishControl*>(::operator new(sizeof(FishControl)));
    std::memset(static_cast<void*>(fish), 0, sizeof(FishControl));
    fish_control_ct(&fish->actor, p);
}

CreatureRig::~CreatureRig() {
    // The player list's head points into this block, so the player leaves the shell before the
    // block is released.
    if (player_ != nullptr) {
        shell.remove_player();
        ::operator delete(player_);
    }
    insect_manager_dt(&insects->actor, play());
    fish_control_dt(&fish->actor, play());
    ::operator delete(insects);
    ::operator delete(fish);
    shell.remove_player();
    // The actors go while the arena still stands. The effect table and active_rig are given up
    // last, so an effect requested during the teardown still finds the recorder.
    m_actor_delete_all(&play()->actors, play());
    m_actor_profiles_clear();
    game_arena_cleanup();
    service_table_pointers().effect_service = previous_effects_;
    active_rig = nullptr;
}

namespace {
bool same_unit(const Vec3f& a, const Vec3f& b) {
    return bg_unit_of(a.x) == bg_unit_of(b.x) && bg_unit_of(a.z) == bg_unit_of(b.z);
}
} // namespace

// The first call allocates the player and fills its table; later calls only place it again, so the
// returned pointer stays the same for the rig's life. The entries read `answers` when called,
// which lets a test change them between frames.
PlayerActor* CreatureRig::insect_player(const Vec3f& at, int16_t facing, int32_t action) {
    if (player_ == nullptr) {
        player_ = static_cast<PlayerActor*>(::operator new(sizeof(PlayerActor)));
        std::memset(static_cast<void*>(player_), 0, sizeof(PlayerActor));
        PlayerServiceTable& t = player_->service_table;
        t.ask_net_target = [](PlayerActor*) { return active_rig->answers.net_catch; };
        t.ask_net_head = [](PlayerActor*, Vec3f* out) -> int32_t {
            if (!active_rig->answers.swing) return 0;
            if (out != nullptr) *out = active_rig->answers.swing_at;
            return 1;
        };
        t.ask_shovel_target = [](PlayerActor*, Vec3f* out) -> int32_t {
            if (!active_rig->answers.work) return 0;
            if (out != nullptr) *out = active_rig->answers.work_at;
            return 1;
        };
        t.ask_axe_point = [](PlayerActor*, Vec3f* out) -> int32_t {
            if (!active_rig->answers.ground) return 0;
            if (out != nullptr) *out = active_rig->answers.ground_at;
            return 1;
        };
        t.ask_axe_at = [](PlayerActor*, const Vec3f* pos) -> int32_t {
            return active_rig->answers.ground && same_unit(active_rig->answers.ground_at, *pos) ? 1 : 0;
        };
        t.ask_hit_at = [](PlayerActor*, const Vec3f* pos) -> int32_t {
            return active_rig->answers.hit && same_unit(active_rig->answers.hit_at, *pos) ? 1 : 0;
        };
        t.request_hit_start = [](PlayState*, void* data, int32_t) -> int32_t {
            // Counted before the decision, so refused requests show too. An accepted one keeps its
            // data pointer, by which ask_hit_by later recognises the creature that bit.
            active_rig->answers.bite_requests++;
            if (!active_rig->answers.accept_bite) return 0;
            active_rig->answers.bitten_by = data;
            return 1;
        };
        t.ask_hit_by = [](PlayState*, const void* data) -> int32_t {
            // bitten_by starts as null, so without the null check a null query would count as a
            // bite.
            return data != nullptr && active_rig->answers.bitten_by == data ? 1 : 0;
        };
        t.net_add_candidate = [](PlayerActor*, PlayState*, Actor*, uint8_t, const Vec3f*, float radius) -> int32_t {
            active_rig->answers.offers.push_back(radius);
            return 1;
        };
        t.net_claim_catch = [](PlayerActor*, PlayState*, Actor* creature, int32_t) -> int32_t {
            active_rig->answers.claimed = creature;
            return 1;
        };
        t.set_net_target = [](PlayerActor*, Actor* actor, int32_t) -> int32_t {
            // Unlike a bite request, a refused put leaves no trace: the count and the last actor
            // stay as they were.
            if (!active_rig->answers.accept_put) return 0;
            active_rig->answers.puts++;
            active_rig->answers.put = actor;
            return 1;
        };
        t.ask_swing_timer = [](PlayerActor*, PlayState*) { return active_rig->answers.swing_timer; };
        t.request_stung = [](PlayState*, int32_t) -> int32_t {
            active_rig->answers.sting_requests++;
            return 1;
        };
        t.ask_not_stung = [](PlayerActor*) -> int32_t { return active_rig->answers.sting_over ? 1 : 0; };
        // The per-action byte that the player's action change sets for the current action.
        t.ask_action_flag = [](PlayerActor* player) -> int32_t {
            const PlayerActionAttributes* a = m_player_action_attributes(player->action);
            return a != nullptr ? a->flag_b : 0;
        };
    }
    Actor& a = player_->actor;
    a.profile_id = 0;
    a.part = kPartPlayer;
    a.world.pos = a.last_pos = at;
    a.shape_angle.y = a.world.angle.y = facing;
    player_->action = action;
    // The list is written directly, not through a spawn, so repeated calls leave one player in it
    // instead of adding more.
    play()->actors.lists[kPartPlayer].head = &a;
    play()->actors.lists[kPartPlayer].count = 1;
    return player_;
}

InsectRecord* CreatureRig::place_insect(int32_t kind, const Vec3f& at, int16_t extra) {
    const InsectSpawnRecord spawn = {kind, at, extra, play()};
    return service_table_pointers().insect->make_insect(&spawn, extra == 1 ? 1 : 0);
}

// The action is tested after each frame, so a record already in it still runs one frame. A record
// that goes out of use ends the wait with false.
bool CreatureRig::run_until_action(InsectRecord* insect, int32_t action, int limit) {
    for (int i = 0; i < limit && insect->in_use != 0; ++i) {
        insect_frame();
        if (insect->in_use != 0 && insect->action == action) return true;
    }
    return false;
}

FishingFloat* CreatureRig::spawn_float(const Vec3f& at, int32_t command) {
    Actor* a = m_actor_spawn(&play()->actors, play(), kFloatProfile, at.x, at.y, at.z, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1);
    auto* f = reinterpret_cast<FishingFloat*>(a);
    // A failed spawn is passed on as null. The fields are written after the spawn, so they replace
    // whatever it put there.
    if (f != nullptr) {
        f->actor.world.pos = at;
        f->rod_tip = at;
        f->command = command;
    }
    return f;
}

void CreatureRig::sweep() {
    for (Actor* a = play()->actors.lists[kPartObjects].head; a != nullptr;) {
        // Read before the deletion, since the actor's own link can't be relied on afterwards.
        Actor* next = a->next;
        if (a->move == nullptr && a->draw == nullptr) m_actor_delete(&play()->actors, a, play());
        a = next;
    }
}

int CreatureRig::count_profile(int16_t profile) {
    int n = 0;
    for (Actor* a = play()->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
        if (a->profile_id == profile) ++n;
    return n;
}

Actor* CreatureRig::find_profile(int16_t profile) {
    return m_actor_find_profile(&play()->actors, profile, kPartObjects);
}

InsectScene::InsectScene(std::initializer_list<float> first, float then) {
    // The rig is declared before the generator, so it is already built when the script starts.
    // With first = {0.1} and then = 0.5 the draws are 0.1, then 0.5 up to 100000 times.
    random.queue(first);
    random.queue_repeat(then, 100000);
    common_data.rt.weather_kind = 0;
    common_data.rt.ball_position = {-5000.0f, 0.0f, -5000.0f};
}

InsectScene::~InsectScene() { rig.shell.set_frame_factor(1.0); }

} // namespace orv::game_test
