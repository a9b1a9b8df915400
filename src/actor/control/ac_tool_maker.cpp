/*
 * Makes held tools through a service table that one actor installs. The constructor fills the
 * table, reserves bank space and records itself as the owner; the public functions look the table
 * up on each call and give null, 0 or no action while none is installed. A made tool becomes a
 * child of its holder, and that parent link later decides who may change its state.
 */
#include "actor/control/ac_tool_maker.h"

#include <cstring>

#include "game/m_scene.h"
#include "game/play.h"

// Indices 0 to 39 share profile 47, so the profile alone does not tell those tools apart; index 40
// gives 20 and index 48 gives 13.
const uint16_t tool_profile_table[kToolIndices] = {
    47,  47,  47, 47, 47, 47, 47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,
    47,  47,  47, 47, 47, 47, 47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  47,  20,  87,  94,  136, 138, 139,
    140, 109, 13, 13, 13, 13, 212, 226, 227, 213, 214, 218, 219, 215, 216, 221, 222, 223, 224, 217, 220, 229};

namespace {

tool_service_table g_tools;
Actor* g_owner = nullptr;

Actor* make_tool(int32_t index, int32_t state, Actor* holder, PlayState* play, int32_t argument, int32_t* out) {
    Actor* made = nullptr;
    if (index >= 0 && index < kToolIndices && holder != nullptr) {
        Actor* old = holder->child;
        // The old child is asked to go only if it sits in the reserved slot; a child in another
        // bank slot stays. Index 31 still replaces it, 32 does not.
        if (holder->part == kPartPlayer && index <= kPlayerToolSharedMax && g_tools.bank_slot != -1 && old != nullptr &&
            old->bank_slot == g_tools.bank_slot)
            m_actor_delete_request(old);
        made = m_actor_spawn_child(&play->actors, holder, play, static_cast<int16_t>(tool_profile_table[index]), 0.0f,
                                   0.0f, 0.0f, 0, 0, 0, -1, 0, static_cast<int16_t>(argument), -1);
        if (made != nullptr) {
            auto* tool = reinterpret_cast<tool_actor_head*>(made);
            tool->tool_state = state;
            tool->tool_index = index;
        }
    }
    // out receives -1 whether or not a tool was made; only the return value tells success.
    if (out != nullptr) *out = -1;
    return made;
}

int32_t set_tool_state(Actor* caller, Actor* tool, int32_t state) {
    if (tool == nullptr || tool->parent != caller) return 0;
    reinterpret_cast<tool_actor_head*>(tool)->tool_state = state;
    return 1;
}

void tool_maker_ct(Actor* actor, PlayState* play) {
    ServiceTablePointers& p = service_table_pointers();
    if (p.tool != nullptr) return;
    p.tool = &g_tools;
    std::memset(&g_tools, 0, sizeof g_tools);
    g_tools.make_tool = &make_tool;
    g_tools.set_tool_state = &set_tool_state;
    // Read before the add, because the new entry's slot is the old count: with 5 in use it is 5. A
    // failed add leaves -1, which turns off the replacement in make_tool.
    const int32_t in_use = play->bank_list.count;
    g_tools.bank_slot = scene_ftr_add(&play->bank_list, 0, 3072) != nullptr ? in_use : -1;
    g_owner = actor;
}

// Only the table this maker installed is withdrawn.
void tool_maker_dt(Actor* actor, PlayState*) {
    ServiceTablePointers& p = service_table_pointers();
    if (p.tool != &g_tools || actor != g_owner) return;
    p.tool = nullptr;
    g_owner = nullptr;
}

} // namespace

int32_t tool_maker_present(void) { return service_table_pointers().tool != nullptr ? 1 : 0; }

Actor* tool_maker_make(int32_t index, int32_t state, Actor* holder, PlayState* play, int32_t argument, int32_t* out) {
    tool_service_table* t = service_table_pointers().tool;
    return t != nullptr ? t->make_tool(index, state, holder, play, argument, out) : nullptr;
}

void tool_maker_set_state(Actor* caller, Actor* tool, int32_t state) {
    if (tool_service_table* t = service_table_pointers().tool) t->set_tool_state(caller, tool, state);
}

void tool_maker_nothing(Actor*, PlayState*) {}

const ActorProfile tool_maker_profile = {
    kToolMakerProfile, kPartControllers,    0x20000030,          0,      3, sizeof(Actor), &tool_maker_ct,
    &tool_maker_dt,    &tool_maker_nothing, &tool_maker_nothing, nullptr};
