// The villager framework's test world: a town field, a play state and synthetic villager models.
#include "support/game/game_harness.h"

#include "actor/npc/ac_npc.h"
#include "actor/npc/npc_procs.h"
#include "actor/tool/held_tool.h"
#include "effect/ef_service.h"
#include "game/game_arena.h"
#include "game/m_collision_obj.h"
#include "game/m_field_info.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/service_tables.h"

#include <string>

namespace orv::game_test {

namespace {

// The world whose vectors the effect table fills. It is null outside a VillagerWorld's lifetime,
// and effects are then logged but not kept here.
VillagerWorld* g_world = nullptr;

// Without active fakes the call is dropped silently.
void log_call(const std::string& call) {
    if (FakeNeighbours* f = FakeNeighbours::active()) f->log.add(call);
}
// Whether calls are kept: a benchmark that counts allocations turns the log off.
bool logging() {
    FakeNeighbours* f = FakeNeighbours::active();
    return f != nullptr && f->log.recording;
}

// Built once, before any world exists, so the lambdas look up the world and the fakes at each call
// instead of holding them.
effect_service_table g_effects = [] {
    effect_service_table t{};
    t.make = [](int32_t type, const Vec3f*, int32_t priority, int16_t, PlayState*, uint16_t argument, int16_t value,
                int16_t) -> int32_t {
        // The check comes before the strings are built, so with the log off this entry allocates
        // nothing for it.
        if (logging()) log_call("effect_make(" + std::to_string(type) + "," + std::to_string(value) + ")");
        if (g_world != nullptr) {
            // Both vectors grow together here, so the same index in each belongs to the same
            // effect.
            g_world->effect_priorities.push_back(priority);
            g_world->effect_arguments.push_back(argument);
        }
        return 1;
    };
    t.kill = [](int32_t type, uint16_t argument) {
        if (logging()) log_call("effect_kill(" + std::to_string(type) + "," + std::to_string(argument) + ")");
    };
    t.kill_by_owner = [](uint16_t owner) { log_call("effect_kill_by_owner(" + std::to_string(owner) + ")"); };
    return t;
}();

HeldToolActor g_tool{}; // the villagers draw into it as into a held tool
// Every request returns the one shared g_tool, whatever tool or state is asked for. Two villagers
// holding tools therefore see each other's changes to it.
tool_service_table g_tools = {
    [](int32_t tool, int32_t state, Actor*, PlayState*, int32_t, int32_t*) -> Actor* {
        log_call("make_tool(" + std::to_string(tool) + "," + std::to_string(state) + ")");
        return &g_tool.head.actor;
    },
    [](Actor*, Actor*, int32_t) -> int32_t { return 1; },
    -1,
};

} // namespace

// Fills npc_model_data with pointers into this object's own arrays and vectors. The vectors may
// not be resized afterwards, and the object has to outlive every villager that uses the models.
VillagerModels::VillagerModels(FakeNeighbours& fakes) {
    // The skeleton: the root with every other joint its child, each calling one small list.
    joint_list[0] = gfx_command(kGfxNoOp, 0, nullptr);
    joint_list[1] = gfx_command(kGfxEndList, 0, nullptr);
    for (int j = 0; j < kJoints; j++) joints[j] = {joint_list, 0, 0, 0, 0, 0};
    // The other joints keep a child count of 0, so the tree is flat: one root and kJoints - 1
    // leaves.
    joints[0].child_count = kJoints - 1;
    NpcAnimation plain{};
    plain.animation = &animation;
    plain.start = 1.0f;
    plain.end = 40;
    plain.mode = 1;
    animations.assign(kNpcAnimations, plain);
    // Only animations 0 to 4 get foot frames; the rest keep the empty entries of `plain`.
    for (int a = 0; a <= 4; a++) {
        animations[a].foot_frames[0] = foot_a;
        animations[a].foot_frames[1] = foot_b;
    }
    NpcCharacterData record{};
    record.skeleton = &skeleton;
    for (int t = 0; t < 18; t++) record.textures[t] = textures[t];
    record.scale = 0.009f;
    record.shadow_size = 12;
    record.held_tool = -1;
    record.head_limit_x = 0x1000;
    record.head_limit_y = 0x2000;
    characters.assign(381, record);
    for (size_t i = 0; i < characters.size(); i++) {
        // The voice equals the character's index, which tells otherwise equal records apart. The
        // bank repeats every seven: characters 2 and 9 both get 102, so a test can have different
        // characters share a bank.
        characters[i].voice = static_cast<int16_t>(i);
        characters[i].bank_id = static_cast<int16_t>(100 + i % 7);
    }
    npc_model_data = NpcModelData{};
    npc_model_data.characters = characters.data();
    npc_model_data.character_count = static_cast<int32_t>(characters.size());
    for (int a = 0; a < kNpcAnimations; a++) npc_model_data.animations[a] = &animations[a];
    // Texture block k is 512 bytes of value k. Palette k has 16 two-byte entries holding k and
    // then the entry number, so entry 5 of palette 3 is bytes 106 and 107 with values 3 and 5. Any
    // copied piece shows where it came from.
    std::vector<uint8_t> texture_data(16 * 512), palettes(16 * 32);
    for (int k = 0; k < 16; k++) {
        std::fill_n(texture_data.begin() + k * 512, 512, static_cast<uint8_t>(k));
        for (int i = 0; i < 16; i++) {
            palettes[k * 32 + i * 2] = static_cast<uint8_t>(k);
            palettes[k * 32 + i * 2 + 1] = static_cast<uint8_t>(i);
        }
    }
    fakes.data_resources[22] = texture_data;
    fakes.data_resources[9] = palettes;
}

// Drops the global pointers before the vectors they point into are freed.
VillagerModels::~VillagerModels() { npc_model_data = NpcModelData{}; }

// Sets up memory first, then the play state, then the service tables, and registers the actors
// last. The old tables are copied before they are changed, so the destructor can put them back.
VillagerWorld::VillagerWorld(FakeNeighbours& fakes, int columns, int rows)
    : VillagerModels(fakes), town(fakes), field(columns, rows), fakes_(fakes), bank_region_(kSceneBankBytes + 32),
      arena_(1 << 20) {
    g_world = this;
    game_arena_init(arena_.data(), static_cast<uint32_t>(arena_.size()));
    PlayState* p = play();
    collider_check_list_ct(p, &p->collision_check);
    SceneBankList& banks = p->bank_list;
    banks = SceneBankList{};
    // Rounds the start up to a multiple of 32: an address 8 past one moves by 24, and an aligned
    // one by 0 thanks to the outer remainder. The shift is at most 31, which the 32 spare bytes of
    // the region cover.
    banks.current = bank_region_.data() + (32 - reinterpret_cast<uintptr_t>(bank_region_.data()) % 32) % 32;
    banks.end = banks.current + kSceneBankBytes;
    p->scene = 7;
    player()->move = [](Actor*, PlayState*) {};
    common_data.rt.place_kind = 0;
    saved_messages_ = message_services();
    message_services().npc_record_binder = &npc_bind_record;
    saved_pointers_ = service_table_pointers();
    service_table_pointers().effect_service = &g_effects;
    service_table_pointers().tool = &g_tools;
    install_villager_actors();
}

// Actors are deleted while the service tables and arena still stand, since their destruction may
// call into them.
VillagerWorld::~VillagerWorld() {
    delete_actors();
    service_table_pointers() = saved_pointers_;
    install_message_services(saved_messages_);
    m_actor_register_profile(32, nullptr);
    m_actor_register_profile(113, nullptr);
    m_actor_register_profile(34, nullptr);
    game_arena_cleanup();
    g_world = nullptr;
}

// Every actor but the shell's player.
void VillagerWorld::delete_actors() {
    PlayState* p = play();
    // The head is read afresh on each pass, so the loop relies on m_actor_delete taking the actor
    // off its list.
    for (int32_t part = 0; part < kActorParts; part++)
        while (part != kPartPlayer && p->actors.lists[part].head != nullptr)
            m_actor_delete(&p->actors, p->actors.lists[part].head, p);
    // A cleared controller makes the next shown() spawn a new one.
    controller = nullptr;
}

Actor* VillagerWorld::start() {
    PlayState* p = play();
    controller = m_actor_spawn(&p->actors, p, 32, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    return controller;
}

// Lays out the floor before spawning the room's controller, so the controller finds the blocked
// units already in place.
Actor* VillagerWorld::start_room(int32_t scene, std::initializer_list<std::pair<int, int>> blocked) {
    PlayState* p = play();
    p->scene = scene;
    for (int uz = 0; uz < 16; uz++)
        for (int ux = 0; ux < 16; ux++) {
            // Units are 40 wide and the point is the centre: unit 3 gives 3 * 40 + 20 = 140.
            const Vec3f at{ux * 40.0f + 20.0f, 0.0f, uz * 40.0f + 20.0f};
            field_set_item_at_pos(0xFFFF, &at, 0);
        }
    for (const auto& [column, row] : blocked) {
        // Blocked cells count from the second unit, so {0, 0} is unit 1 with its centre at 60, 60.
        const Vec3f at{(column + 1) * 40.0f + 20.0f, 0.0f, (row + 1) * 40.0f + 20.0f};
        field_set_item_at_pos(0x0801, &at, 0);
    }
    controller = m_actor_spawn(&p->actors, p, 34, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    return controller;
}

// Asks for the villager up to frames_allowed + 1 times and runs a whole frame after each refusal,
// so other actors also move meanwhile. Returns null without an npc table or when every try is
// refused.
Actor* VillagerWorld::make(uint16_t name_id, int record_index, int block_x, int block_z, int unit_x, int unit_z,
                           int frames_allowed) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return nullptr;
    for (int i = 0; i <= frames_allowed; i++) {
        if (t->make_npc(play(), name_id, record_index, -1, 0, block_x, block_z, unit_x, unit_z) == 1)
            return m_actor_find_name(&play()->actors, name_id, kPartVillagers);
        frame();
    }
    return nullptr;
}

npc_actor* VillagerWorld::shown(int slot, int n, int unit_x, int unit_z, int32_t clothing) {
    if (controller == nullptr) start();
    uint8_t* record = town.put(slot, n, 1, 1, 4, 5);
    // A negative clothing value keeps what town.put wrote. The change has to precede make(), so
    // that the villager is created from the final record.
    if (clothing >= 0) set_u16(record + kVrClothing, static_cast<uint16_t>(clothing));
    Actor* v = make(static_cast<uint16_t>(0xE000 + n), slot, 1, 1, unit_x, unit_z);
    if (v == nullptr) return nullptr;
    frame();
    npc_actor* npc = npc_of(v);
    // Cleared after the frame, so whatever that frame wrote to the hiding flags is overridden.
    npc->hidden = npc->requested_hidden = 0;
    v->hide_a = 0;
    return npc;
}

// Starts from shown() and then resets talk, action, request and speed, leaving the villager at
// rest at the given point. Passes on null when the villager could not be made.
npc_actor* VillagerWorld::idle(float x, float z, int slot, int n) {
    npc_actor* npc = shown(slot, n);
    if (npc == nullptr) return nullptr;
    npc->talk_process = kNpcNone;
    npc_base(npc)->world.pos = {x, 0.0f, z};
    npc_base(npc)->shape_angle.y = 0;
    npc_base(npc)->speed = 0.0f;
    npc->action_priority = npc->request_priority = 0;
    npc->action_kind = npc->action_state = kNpcNone;
    npc->think_flags = 15;
    return npc;
}

void VillagerWorld::new_frame() {
    shell_.new_frame();
    // Drops the colliders gathered in the last frame, which would otherwise be checked again
    // beside the new ones.
    collider_check_list_clear(play(), &play()->collision_check);
}

void VillagerWorld::frame() {
    PlayState* p = play();
    new_frame();
    p->frame_counter++;
    m_actor_move_all(p, &p->actors);
    // Only villagers are drawn, and one whose construct pointer is still set is skipped, because
    // its draw could run on an unfinished actor.
    for (Actor* a = p->actors.lists[kPartVillagers].head; a != nullptr; a = a->next)
        if (a->draw != nullptr && a->construct == nullptr) a->draw(a, p);
}

void VillagerWorld::end() {
    PlayState* p = play();
    // Saving comes first because it needs the actors that the next call deletes.
    m_actor_save_all(p);
    delete_actors();
}

// A snapshot of the list: the pointers go stale once an actor is deleted, so take a new one after
// frames that may remove villagers.
std::vector<Actor*> VillagerWorld::villagers() {
    std::vector<Actor*> out;
    for (Actor* a = play()->actors.lists[kPartVillagers].head; a != nullptr; a = a->next) out.push_back(a);
    return out;
}

} // namespace orv::game_test
