// A rig for the furniture procedure sets: slots run by their number's set over a play shell, a
// manager whose service table records the sets' calls and carries the room's shared cycle, a
// recording effect table, synthetic model data (a ten-joint skeleton whose joints call numbered
// parts, animations of chosen lengths, numbered textures and palettes) and a game arena.
#pragma once

#include "support/game/game_harness.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/furniture/furniture_procs.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/m_clock.h"
#include "game/service_tables.h"

namespace orv::game_test::furniture_procs_rig {

// The log is a function-local static because the table callbacks are captureless lambdas with no
// rig to write through. Every rig in the process shares it, so each ProcRig clears it when built;
// entries stand in call order.
inline std::vector<std::string>& service_calls() {
    static std::vector<std::string> calls;
    return calls;
}

inline constexpr int kJoints = 10;
// The members point into one another: joints at parts, the skeleton at joints, data at nearly all
// of them. A copied or moved Model would still point into the old one, so it has to stay in place
// and alive while a rig's slots use it.
struct Model {
    GfxCommand parts[kJoints][1];
    SkeletonJoint joints[kJoints];
    Skeleton skeleton;
    uint8_t flags[kJoints] = {};
    int16_t pose[3 + 3 * kJoints] = {};
    KeyAnimation animations[3];
    GfxCommand lists[4][1];
    GfxCommand extra[4][1];
    // One row for each texture gives all 32 a different address, which is what the tests compare;
    // the bytes themselves stay zero.
    uint8_t texture_bytes[32][32] = {};
    const void* textures[32];
    uint16_t palettes[2][16] = {};
    FurnitureProcModel data{};

    // Animations 0-2 of the given frame counts.
    explicit Model(int16_t frames = 20, int16_t frames_b = 30, int16_t frames_c = 9) {
        // Each joint gets its own part, a list that ends at once, so a call to it can be told by
        // address and draws nothing.
        for (int i = 0; i < kJoints; i++) {
            parts[i][0] = {kGfxEndList, 0, 0};
            joints[i] = {parts[i], static_cast<uint8_t>(i + 1 < kJoints ? 1 : 0), 0, 0, 0, 0};
        }
        skeleton = {kJoints, 0, joints};
        const int16_t counts[3] = {frames, frames_b, frames_c};
        // The three animations share the zero flags and the zero pose and differ only in frame
        // count, by default 20, 30 and 9.
        for (int i = 0; i < 3; i++) animations[i] = {flags, nullptr, nullptr, pose, 0, counts[i]};
        for (int i = 0; i < 4; i++) lists[i][0] = extra[i][0] = {kGfxEndList, 0, 0};
        for (int i = 0; i < 32; i++) textures[i] = texture_bytes[i];
        data.skeleton = &skeleton;
        data.animation = &animations[0];
        data.animation_b = &animations[1];
        // Only the first four entries are filled. A fifth list stays null from the
        // value-initialisation of data until a test sets it.
        for (int i = 0; i < 4; i++) {
            data.lists[i] = lists[i];
            data.parts[i] = extra[i];
        }
        data.textures = textures;
        data.texture_count = 32;
        data.palettes[0] = palettes[0];
        data.palettes[1] = palettes[1];
    }
};

// %g drops trailing zeros, so 16.0f is logged as "16" and 0.5f as "0.5"; the expected strings in
// the tests rely on this form.
inline std::string fmt_float(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The constructor puts the rig's tables, models and arena into global places and the destructor
// takes them out again, so only one rig may live at a time.
class ProcRig {
public:
    FakeNeighbours fakes;
    PlayShell shell;
    std::vector<uint8_t> arena = std::vector<uint8_t>(1u << 20);
    std::unique_ptr<FurnitureManager> manager = std::make_unique<FurnitureManager>();
    // The slots are held by pointer so that those handed out by make() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<FurnitureSlot>> slots;
    // Starts as all nulls, meaning no model. The constructor installs the address of its storage,
    // so entries may be changed later but the vector must not be resized.
    std::vector<const FurnitureProcModel*> models = std::vector<const FurnitureProcModel*>(kFurnitureNumbers);
    FurnitureProcShared shared{};
    effect_service_table effects{};
    uint8_t bank[kFurnitureBankBytes] = {};

    ProcRig() {
        service_calls().clear();
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
        furniture_service_table& t = manager->service;
        t.owner = manager.get();
        t.cycle = &manager->cycle;
        manager->carry_slot = -1;
        t.use_animation_step = [](FurnitureSlot* s, FurnitureManager*, PlayState*, float a, float b) {
            service_calls().push_back("step " + std::to_string(s->furniture) + " " + fmt_float(a) + " " + fmt_float(b));
        };
        // The first float, the one without a name, is not logged; only the last two are.
        t.use_animation_step_b = [](FurnitureSlot* s, FurnitureManager*, float, float a, float b) {
            service_calls().push_back("step_b " + std::to_string(s->furniture) + " " + fmt_float(a) + " " +
                                      fmt_float(b));
        };
        t.play_sound = [](FurnitureSlot* s, const void*, int32_t sound) {
            service_calls().push_back("play_sound " + std::to_string(s->furniture) + " " + std::to_string(sound));
        };
        t.procedure_event = [](FurnitureSlot* s, FurnitureManager*, int32_t, int32_t kind, int32_t value) {
            service_calls().push_back("event " + std::to_string(s->furniture) + " " + std::to_string(kind) + " " +
                                      std::to_string(value));
        };
        service_table_pointers().furniture_service = &t;
        effects.make = [](int32_t type, const Vec3f* p, int32_t priority, int16_t angle, PlayState*, uint16_t a,
                          int16_t b, int16_t c) -> int32_t {
            char text[96];
            // The unsigned argument is printed as a signed 16-bit value, so 0xFFFF appears as -1.
            std::snprintf(text, sizeof text, "effect %d %.1f,%.1f,%.1f %d %d %d %d %d", type, p->x, p->y, p->z,
                          priority, angle, static_cast<int16_t>(a), b, c);
            service_calls().push_back(text);
            return 1;
        };
        service_table_pointers().effect_service = &effects;
        furniture_proc_models_install(models.data(), &shared);
        shell.new_frame();
    }
    // The dt entries run first, while the models, the service tables and the arena they may need
    // are still in place.
    ~ProcRig() {
        for (auto& s : slots)
            if (const FurnitureProcs* p = furniture_procs_of(s->furniture); p != nullptr && p->dt != nullptr)
                p->dt(s.get(), bank);
        furniture_proc_models_install(nullptr, nullptr);
        service_table_pointers().furniture_service = nullptr;
        service_table_pointers().effect_service = nullptr;
        game_arena_cleanup();
    }

    void use(uint16_t number, const Model& model) { models[number] = &model.data; }

    // A slot of the number made and set up by its set's ct (with its creation argument).
    FurnitureSlot* make(uint16_t number, uint8_t switch_on = 0, uint16_t state = 0, int16_t argument = 0) {
        slots.push_back(std::make_unique<FurnitureSlot>());
        FurnitureSlot* s = slots.back().get();
        s->furniture = number;
        s->in_use = 1;
        s->state = state;
        s->switch_on = switch_on;
        s->switch_value = 255;
        s->proc_delay = argument;
        s->position = {100.0f, 0.0f, 60.0f};
        s->scale_xyz[0] = s->scale_xyz[1] = s->scale_xyz[2] = 1.0f;
        // The constructor entry runs last, since a set may read the state, switch, argument and
        // position given above. A number without a set still yields a plain slot.
        if (const FurnitureProcs* p = furniture_procs_of(number); p != nullptr && p->ct != nullptr) p->ct(s, bank);
        return s;
    }
    // Clearing the listening flag afterwards makes a use last for one move only. This does not
    // step the shared cycle.
    void move(FurnitureSlot* s) {
        if (const FurnitureProcs* p = furniture_procs_of(s->furniture); p != nullptr && p->move != nullptr)
            p->move(s, manager.get(), shell.play(), bank);
        s->listening = 0;
    }
    // One frame of the room: the shared cycle steps, then every slot moves.
    void frame() {
        // The cycle steps once and before any slot moves, so all slots of a frame see the same
        // value.
        furniture_cycle_advance(&manager->cycle, static_cast<float>(shell.play()->state.graph->frame_factor));
        for (auto& s : slots) move(s.get());
    }
    void use_slot(FurnitureSlot* s) {
        s->listening = 1;
        move(s);
    }
    // A new frame is begun before the draw, so the lists then hold this slot's commands alone.
    void draw(FurnitureSlot* s) {
        shell.new_frame();
        if (const FurnitureProcs* p = furniture_procs_of(s->furniture); p != nullptr && p->draw != nullptr)
            p->draw(s, manager.get(), shell.play(), bank);
    }
    static std::vector<GfxCommand> commands(GraphList which) {
        const TwoEndArena* a = graph_list(graph_context(), which);
        return {reinterpret_cast<const GfxCommand*>(a->base), reinterpret_cast<const GfxCommand*>(a->head)};
    }
    // The address set for a segment (0xDB060000 + 4 n) in a list, null when none.
    static const void* segment(GraphList which, int n) {
        // The loop does not stop at a match, so the last address set wins. Segment 8 is looked for
        // as 0xDB060020.
        const void* at = nullptr;
        for (const GfxCommand& c : commands(which))
            if (c.w0 == 0xDB060000u + 4u * static_cast<uint32_t>(n)) at = reinterpret_cast<const void*>(c.ptr);
        return at;
    }
    // Counts calls in the top list only; lists called from there are not followed.
    static int calls_of(GraphList which, const void* list) {
        int n = 0;
        for (const GfxCommand& c : commands(which))
            n += c.w0 == kGfxCallList && c.ptr == reinterpret_cast<uintptr_t>(list);
        return n;
    }
    // The comma closes the number, so asking for 30 does not also count 301.
    int sounds(int number) const {
        return static_cast<int>(fakes.log.starting("Vx_SourceSeStart(" + std::to_string(number) + ",").size());
    }
    int levels(int number) const {
        return static_cast<int>(fakes.log.starting("Vx_SourceLevelStart(" + std::to_string(number) + ",").size());
    }
    // The date is fixed and only the time of day varies. clock_init comes last, once the chosen
    // time is in place.
    static void set_time(int h, int m, int s) {
        GameClock& clock = game_clock();
        clock.source = 0;
        clock.step = 0;
        clock.frame_fraction = 0;
        clock.now = {};
        clock.now.year = 2025;
        clock.now.month = 3;
        clock.now.day = 1;
        clock.now.hour = static_cast<uint8_t>(h);
        clock.now.min = static_cast<uint8_t>(m);
        clock.now.sec = static_cast<uint8_t>(s);
        clock_init();
    }
};

} // namespace orv::game_test::furniture_procs_rig
