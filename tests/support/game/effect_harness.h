// The effect controller over a play shell, and a recorder of effect requests: the harness of the
// effect tests.
#pragma once

#include "support/game/game_harness.h"

#include "effect/ef_control.h"
#include "effect/ef_effect.h"
#include "effect/ef_service.h"
#include "game/service_tables.h"

#include <memory>
#include <vector>

namespace orv::game_test {

// The words a draw appended, by kind (segments hold the last pointer set).
struct EffectDrawWords {
    std::vector<GfxCommand> all;
    std::vector<GfxCommand> prims, envs, calls, matrices;
    const void* segment8 = nullptr;
    const void* segment9 = nullptr;
    // The display list of the last call.
    const GfxCommand* last_list() const {
        return calls.empty() ? nullptr : reinterpret_cast<const GfxCommand*>(calls.back().ptr);
    }
};
EffectDrawWords effect_draw_words(const std::vector<GfxCommand>& commands);

// The real controller constructed over the play state of another rig: its service table is
// published while it lives (the table it replaced comes back afterwards), the pool's slot bytes,
// ring position, step fraction and light request start cleared.
class EffectController {
public:
    explicit EffectController(PlayState* play);
    ~EffectController();
    EffectController(const EffectController&) = delete;
    EffectController& operator=(const EffectController&) = delete;

    Actor* actor() { return &control_->actor; }
    effect_service_table* service() { return &control_->service; }
    // Frames of the controller's move.
    void move(int frames = 1);
    // The controller's draw: the commands it appended to the opaque and translucent lists.
    std::vector<GfxCommand> draw();
    // The live instances of a type (all types for -1), in slot order.
    std::vector<effect_instance*> live(int type = -1) const;
    effect_instance* first(int type) const;
    // The slot byte of a live instance: the priority it was made with.
    static uint8_t slot_priority(const effect_instance* e);

private:
    struct Free {
        void operator()(EffectControlActor* p) const;
    };
    PlayState* play_;
    effect_service_table* replaced_;
    std::unique_ptr<EffectControlActor, Free> control_;
};

// The controller constructed over a play shell (player at the origin): its service table is
// published while it lives, the pool's slot bytes, ring position, step fraction and light request
// start cleared, and the models are built over the effect assets.
class EffectShell {
public:
    explicit EffectShell(double frame_factor = 1.0);
    ~EffectShell();
    EffectShell(const EffectShell&) = delete;
    EffectShell& operator=(const EffectShell&) = delete;

    PlayShell& shell() { return shell_; }
    PlayState* play() { return shell_.play(); }
    Actor* controller() { return control_.actor(); }
    effect_service_table* service() { return control_.service(); }
    void set_frame_factor(double factor) { shell_.set_frame_factor(factor); }
    // Frames of the controller's move.
    void move(int frames = 1);
    // Fresh display lists, then the controller's draw; the commands appended to a list.
    void draw();
    std::vector<GfxCommand> commands(GraphList list = kListTranslucent) const;
    // A draw, then its translucent words by kind.
    EffectDrawWords drawn();
    // A request through the published table.
    int32_t make(int type, const Vec3f& position, int priority = 2, int16_t angle = 0, uint16_t argument = 0xFFFF,
                 int16_t param_a = 0, int16_t param_b = 0);
    // The live instances of a type (all types for -1), in slot order.
    std::vector<effect_instance*> live(int type = -1) const;
    effect_instance* first(int type) const;

private:
    PlayShell shell_;
    EffectController control_;
};

// One request seen by the recorder.
struct EffectRequest {
    int type;
    Vec3f position;
    int priority;
    int16_t angle;
    uint16_t argument;
    int16_t param_a, param_b;
};

// While it lives, every type but the kept ones makes nothing and records its request instead.
class EffectRequests {
public:
    explicit EffectRequests(std::initializer_list<int> kept = {});
    ~EffectRequests();
    EffectRequests(const EffectRequests&) = delete;
    EffectRequests& operator=(const EffectRequests&) = delete;
    std::vector<EffectRequest> all;
    std::vector<EffectRequest> of(int type) const;
    // "type" per request, in order.
    std::vector<int> types() const;
    void clear() { all.clear(); }
    static EffectRequests* active();

private:
    const effect_profile* saved_[kEffectTypes]{};
    effect_profile recorders_[kEffectTypes]{};
};

// Ground kinds of the collision field the effect tests lay out.
inline constexpr uint32_t kGroundGrass = 0, kGroundWetSand = 11, kGroundWater = 14, kGroundSand = 22;

// What a draw appended: the calls of a model list, the pointer of the last segment command (null
// when none), the last primitive colour command (w0 0 when none).
int calls_of(const std::vector<GfxCommand>& commands, const void* model_list);
const void* segment_pointer(const std::vector<GfxCommand>& commands, int segment);
GfxCommand last_prim_colour(const std::vector<GfxCommand>& commands);

// A 4 x 3 field of flat ground at height 0 whose lake (landmark kind 0x8000) is the block at
// column 2, row 1 at base level 1 (height 120; centre x 1600, z 960), and a villager table that
// records the attention posts; both in place while it lives.
class LakeTown {
public:
    LakeTown();
    ~LakeTown();
    LakeTown(const LakeTown&) = delete;
    LakeTown& operator=(const LakeTown&) = delete;
    CollisionField field{4, 3};
    // The posted points and kinds, in order.
    std::vector<Vec3f> attention;
    std::vector<uint8_t> attention_kinds;

private:
    npc_service_table npc_{};
    npc_service_table* saved_ = nullptr;
};

// One actor of a profile built outside the actor lists over a play state: zeroed, its head
// placed, the profile's procedures copied in and its construct run; destructed with it.
class LoneActor {
public:
    // A name id of 0 leaves the head's name id 0.
    LoneActor(PlayState* play, const ActorProfile& profile, const Vec3f& position, int16_t argument = 0,
              uint16_t name_id = 0);
    ~LoneActor();
    LoneActor(const LoneActor&) = delete;
    LoneActor& operator=(const LoneActor&) = delete;
    Actor* get() { return actor_; }
    template <typename T>
    T* as() {
        return reinterpret_cast<T*>(actor_);
    }
    void move(int frames = 1);
    // The actor's draw (nothing without one).
    void draw();

private:
    PlayState* play_;
    Actor* actor_;
};

} // namespace orv::game_test
