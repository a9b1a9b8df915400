// The event villager file pattern over the villager table.
#include "actor/npc/npc_event_file.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_procs.h"
#include "assets/data_tables.h"
#include "game/file_models.h"
#include "game/m_demo.h"
#include "game/m_font.h"
#include "game/m_npc_record.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

npc_service_table* table() { return service_table_pointers().npc; }

// Runs as the callback of the queued talk and reads the message then, so message must be set by
// that time.
void start_talk(Actor* actor, PlayState*) { demo_set_talk_message(npc_event_of(actor)->message); }

} // namespace

// True means the villager was built and the caller may go on to set its own fields. Without the
// villager table the actor asks for its own deletion, with destroy and save cleared so that
// neither is called for a villager that was never constructed.
bool npc_event_construct(Actor* actor, PlayState* play, const npc_ct_record* record, NpcOwnActionProc own_talk) {
    npc_service_table* t = table();
    if (t == nullptr) {
        m_actor_delete_request(actor);
        actor->destroy = actor->save = nullptr;
        return false;
    }
    if (t->ct_begin(actor, play) != 1) return false;
    NpcEventActor* e = npc_event_of(actor);
    // The talk process and next_step are stored ahead of ct, so they are already in place while it
    // runs.
    e->npc.own_talk = reinterpret_cast<void*>(own_talk);
    e->next_step = -1;
    t->ct(actor, play, record);
    // A null destroy procedure after ct counts as a refusal too.
    return actor->destroy != nullptr;
}

void npc_event_destroy(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->dt(actor, play);
}
void npc_event_save(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->save(actor, play);
}
void npc_event_first_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->move(actor, play);
}
void npc_event_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->main_move(actor, play);
}
void npc_event_draw(Actor* actor, PlayState* play) {
    if (npc_service_table* t = table()) t->main_draw(actor, play);
}
void npc_event_nothing(Actor*, PlayState*) {}

// The second call, the own think's main, runs only when the common checks return 0.
void npc_event_talk_main(Actor* actor, PlayState* play) {
    if (npc_think(actor, play, 0, 1) == 0) npc_think(actor, play, 0, 2);
}

// The own action is stored before the request that asks for it.
void npc_event_think_init(Actor* actor, NpcOwnActionProc own_action, uint8_t sub_kind) {
    npc_actor* npc = npc_of(actor);
    npc->requested_hidden = 0; // an event villager is seen at its place
    npc->think_flags = 0;
    npc->own_action = reinterpret_cast<void*>(own_action);
    npc_set_request(actor, 4, kNpcActOwn, sub_kind, nullptr);
}

// Does nothing until the running action has ended, then requests the own action again, which keeps
// the villager in it.
void npc_event_think_main(Actor* actor, uint8_t sub_kind, void (*next_step)(NpcEventActor* e)) {
    npc_actor* npc = npc_of(actor);
    if (npc->action_state != kNpcNone) return;
    // The same kind again is not initialised: the next step is entered here.
    if (next_step != nullptr && npc->action_kind == kNpcActOwn) next_step(npc_event_of(actor));
    npc_set_request(actor, 4, kNpcActOwn, sub_kind, nullptr);
}

// The state returns to 0 so that the new step's main starts from its beginning. The caller must
// have set steps, and n must lie within that table.
void npc_event_step(NpcEventActor* e, uint8_t n) {
    e->npc.action_state = 0;
    e->step = n;
    npc_set_animation(npc_base(&e->npc), e->steps[n].animation, 0);
}

void npc_event_step_main(NpcEventActor* e, PlayState* play) {
    if (e->steps != nullptr && e->steps[e->step].main != nullptr) e->steps[e->step].main(e, play);
}

void npc_event_talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }

int32_t npc_event_talk_start(Actor*, PlayState*) {
    demo_set_talker_ready();
    return 1;
}

int32_t npc_event_talk_end(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

// The remainder keeps the kind below 6, which the six-entry table in npc_actor_sound_kind relies
// on. An id counts as a villager's when its top four bits are 0xE, as in 0xE012.
int32_t npc_actor_kind(const npc_actor* npc) {
    if (npc->town_record != nullptr) return npc->town_record[kVidKind] % 6;
    if ((npc->villager_id >> 12) == 0xE) return npc_kind_of_id(npc->villager_id) % 6;
    return 0;
}

const NpcSoundKindRow* npc_sound_kind_rows = nullptr;
int32_t npc_sound_kind_row_count = 0;

// A shown villager goes by its kind, so kind 4 gives 3. Other actors are searched by name id,
// where the first matching row wins; with no rows loaded the result is 2.
int32_t npc_actor_sound_kind(const npc_actor* npc) {
    static constexpr int32_t kByVillagerKind[6] = {4, 4, 2, 2, 3, 4};
    if (npc->town_record != nullptr || (npc->villager_id >> 12) == 0xE) return kByVillagerKind[npc_actor_kind(npc)];
    const uint16_t id = npc_base(npc)->name_id;
    for (int32_t i = 0; npc_sound_kind_rows != nullptr && i < npc_sound_kind_row_count; i++)
        if (npc_sound_kind_rows[i].name_id == id) return npc_sound_kind_rows[i].kind;
    return 2;
}

// The cast drops the fraction: a draw of 0.5 becomes 1.5 and returns 1.
int32_t npc_event_r(void) { return static_cast<int32_t>(random_float01() * 3.0f); }

void npc_event_insert_number(int32_t slot, int32_t value, int32_t digits) {
    uint8_t text[8];
    int32_t n = 1;
    // Counts the decimal digits, stopping at the limit given and at the 8 bytes of text. For 123
    // with three digits allowed, v goes 123, 12, 1 and n ends at 3; a value of 0 still takes one
    // digit.
    for (int32_t v = value; v >= 10 && n < digits && n < 8; v /= 10) n++;
    font_number_to_text(text, n, value, n, 1, 0, 0);
    mMsg_set_insert_word(slot, text, n);
}

namespace {

struct NpcSoundKinds {
    const NpcSoundKindRow* rows;
    int32_t count;
};
FileModels<NpcSoundKinds> npc_sound_kinds;

// Null clears both rows and count, which sends npc_actor_sound_kind back to its default of 2.
void install_sound_kinds(const NpcSoundKinds* given) {
    npc_sound_kind_rows = given != nullptr ? given->rows : nullptr;
    npc_sound_kind_row_count = given != nullptr ? given->count : 0;
}

// Hands over the rows in use now, together with the procedure that can replace them.
void npc_sound_kinds_loaded() {
    NpcSoundKinds now{};
    now.rows = npc_sound_kind_rows;
    now.count = npc_sound_kind_row_count;
    file_models_loaded(npc_sound_kinds, now, &install_sound_kinds);
}

} // namespace

// The table fills npc_sound_kinds.file, not the pointers that the lookup reads; those change
// through install_sound_kinds.
void npc_event_data_tables(void) {
    data_type<NpcSoundKindRow>("NpcSoundKindRow", "u16 u8");
    data_type<NpcSoundKinds>("NpcSoundKinds", "ref:NpcSoundKindRow i32#0");
    data_table("npc_sound_kinds", "NpcSoundKinds", npc_sound_kinds.file, &npc_sound_kinds_loaded);
}
