/*
 * Moves a special character through think states described by tables and keeps the current
 * procedures in its special_think. Setting a state stores the step and the talk offer, which
 * special_run_think_step and special_offer_talk then use until the next change. The talk procedure
 * is kept apart from the state, so changing one leaves the other alone.
 */
#include "actor/special/special_think.h"

#include "actor/special/special_profiles.h"
#include "game/m_demo.h"
#include "game/service_tables.h"

namespace {

npc_service_table* npc_table() { return service_table_pointers().npc; }

} // namespace

void special_set_think_state(Actor* actor, PlayState* play, special_think* think, const special_think_table* table,
                             int32_t n) {
    if (n < 0 || n >= table->count) return;
    SpecialProc start = nullptr;
    think->state = n;
    // Wide rows take precedence: when they are present, the narrow rows and their three procedure
    // tables are not read.
    if (table->wide_rows != nullptr) {
        const think_state_wide_row& row = table->wide_rows[n];
        think->step = row.step;
        npc_of(actor)->talk_request = row.talk_offer;
        think->param[0] = row.talk_index;
        think->param[1] = row.next_state;
        start = row.start;
    } else {
        const think_state_row& row = table->rows[n];
        // Only n is range-checked. The step, start and talk-offer indices in a narrow row must lie
        // inside their own tables.
        think->step = table->steps[row.step];
        npc_of(actor)->talk_request = table->talk_offers[row.talk_offer];
        think->param[0] = row.param[0];
        think->param[1] = row.param[1];
        start = table->starts[row.start];
    }
    // Runs last, so the start procedure sees the complete new state and may set another one, which
    // then stays.
    if (start != nullptr) start(actor, play);
}

void special_run_think_step(Actor* actor, PlayState* play, special_think* think) {
    if (think->step != nullptr) think->step(actor, play);
}

void special_set_talk_proc(special_think* think, int32_t n) {
    if (n < 0 || n >= think->talk_proc_count) return;
    think->talk_proc = think->talk_procs[n];
}

void special_run_talk_proc(Actor* actor, PlayState* play, special_think* think) {
    if (think->talk_proc != nullptr) think->talk_proc(actor, play);
}

int32_t special_write_request(Actor* actor, uint8_t priority, uint8_t kind, uint8_t value, int16_t param0, int16_t x,
                              int16_t z) {
    npc_actor* npc = npc_of(actor);
    // An equal priority replaces the pending request: against a pending 3, a new 3 is written and
    // a 2 is refused.
    if (priority < npc->request_priority) return 0;
    npc->request_priority = priority;
    npc->request_kind = kind;
    npc->request_sub_kind = value;
    // Cleared first so that nothing of the replaced request's argument is left behind.
    npc->request_argument = {};
    npc->request_argument.target_kind = static_cast<uint8_t>(param0);
    npc->request_argument.x = x;
    npc->request_argument.z = z;
    return 1;
}

void special_set_animation(Actor* actor, const special_animation_table* table, int32_t n) {
    if (n < 0 || n >= table->count) return;
    if (npc_service_table* t = npc_table()) t->set_animation(actor, table->animations[n], 0);
    // Written after set_animation so that the blend from this table is the value that remains.
    if (table->blends != nullptr) npc_of(actor)->anime[0].morph = table->blends[n];
}

void special_own_mode(Actor* actor, PlayState* play, int32_t phase, int16_t profile, void* own_think) {
    special_own_talk(actor, play, phase, own_think, special_own_think_process(profile));
}

void special_no_talk(Actor*, PlayState*) {}

int32_t special_talk_ready_quiet(Actor* actor, PlayState*) {
    // special_no_talk serves as a marker that special_offer_talk recognises by its address. Null
    // would not silence the actor, since a null hook queues the plain talk request.
    npc_of(actor)->talk_request = &special_no_talk;
    demo_set_talker_ready();
    return 1;
}

void special_offer_talk(Actor* actor, PlayState* play) {
    const NpcActorProc offer = npc_of(actor)->talk_request;
    if (offer == &special_no_talk) return;
    if (offer == nullptr) {
        demo_queue_request(7, actor, nullptr);
        return;
    }
    offer(actor, play);
}
