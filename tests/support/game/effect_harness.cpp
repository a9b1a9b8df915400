/*
 * Runs the effect controller over a play state and reads the outcome back from the global effect
 * pool and the display lists. EffectRequests works at the other end: it swaps entries of the
 * global profile table for recorders, so requests are noted instead of made. LakeTown and
 * LoneActor supply a landmark field and a single actor to run effects against. The classes that
 * replace a global table entry put the old one back when destroyed, so nested ones must end in
 * reverse order of construction.
 */
#include "support/game/effect_harness.h"

#include "game/m_field_info.h"
#include "game/service_tables.h"
#include "support/game/segment_words.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace orv::game_test {

namespace {

// The make procedures get no recorder argument, so they find it here; one recorder can be active
// at a time.
EffectRequests* g_requests = nullptr;

// A make procedure isn't told its type, so each type gets its own instantiation with the number
// built in. The position is copied because the caller's vector may be gone when the test reads it.
template <int Type>
int32_t record_make(Vec3f* position, int32_t priority, int16_t angle, PlayState*, uint16_t argument, int16_t param_a,
                    int16_t param_b) {
    if (g_requests != nullptr)
        g_requests->all.push_back({Type, *position, priority, angle, argument, param_a, param_b});
    return 0;
}

// Entry t is record_make<t>: for three types the array would be record_make<0>, record_make<1>,
// record_make<2>.
template <size_t... I>
constexpr std::array<EffectMakeProc, sizeof...(I)> record_procs(std::index_sequence<I...>) {
    return {&record_make<static_cast<int>(I)>...};
}
constexpr auto kRecordProcs = record_procs(std::make_index_sequence<kEffectTypes>());

} // namespace

// The storage comes from the aligned operator new, so it must be released by the aligned form with
// the same 16.
void EffectController::Free::operator()(EffectControlActor* p) const { ::operator delete (p, std::align_val_t{16}); }

// The published table is saved in the initialiser list, before effect_control_ct runs in the body;
// saved any later, it could be the controller's own table that the destructor puts back.
EffectController::EffectController(PlayState* play)
    : play_(play), replaced_(service_table_pointers().effect_service),
      control_(static_cast<EffectControlActor*>(::operator new (sizeof(EffectControlActor), std::align_val_t{16}))) {
    std::memset(static_cast<void*>(control_.get()), 0, sizeof(EffectControlActor));
    control_->actor.profile_id = kEffectControlProfile;
    effect_step_fraction = 0.0f;
    std::memset(effect_pool, 0, sizeof effect_pool);
    effect_control_ct(&control_->actor, play_);
}

EffectController::~EffectController() {
    effect_control_dt(&control_->actor, play_);
    service_table_pointers().effect_service = replaced_;
}

void EffectController::move(int frames) {
    for (int i = 0; i < frames; i++) effect_control_move(&control_->actor, play_);
}

std::vector<GfxCommand> EffectController::draw() {
    const GraphList lists[2] = {kListOpaque, kListTranslucent};
    uint8_t* heads[2];
    // The heads are noted before the draw, so what lies between them and the new heads is what the
    // draw appended. Opaque commands come first: 3 opaque and 2 translucent ones give indexes 0 to
    // 2 and 3 to 4.
    for (int i = 0; i < 2; i++) heads[i] = graph_list(graph_context(), lists[i])->head;
    effect_control_draw(&control_->actor, play_);
    std::vector<GfxCommand> appended;
    for (int i = 0; i < 2; i++) {
        const auto* begin = reinterpret_cast<const GfxCommand*>(heads[i]);
        const auto* end = reinterpret_cast<const GfxCommand*>(graph_list(graph_context(), lists[i])->head);
        appended.insert(appended.end(), begin, end);
    }
    return appended;
}

std::vector<effect_instance*> EffectController::live(int type) const {
    std::vector<effect_instance*> out;
    // The slot byte decides whether an instance is live; the type in the pool is looked at only
    // for slots in use.
    for (int i = 0; i < kEffectPoolSize; i++)
        if (effect_active[i] != 0 && (type < 0 || effect_pool[i].type == type)) out.push_back(&effect_pool[i]);
    return out;
}

effect_instance* EffectController::first(int type) const {
    const std::vector<effect_instance*> all = live(type);
    return all.empty() ? nullptr : all.front();
}

// The pointer's distance from the pool's start is the slot number, so `e` must point into
// effect_pool; a copy of an instance won't do.
uint8_t EffectController::slot_priority(const effect_instance* e) { return effect_active[e - effect_pool]; }

// shell_ is declared before control_, so the play state exists when the controller is constructed
// and outlives its destruction.
EffectShell::EffectShell(double frame_factor) : shell_(frame_factor), control_(shell_.play()) {}

EffectShell::~EffectShell() = default;

void EffectShell::move(int frames) { control_.move(frames); }

void EffectShell::draw() {
    shell_.new_frame();
    effect_control_draw(control_.actor(), play());
}

// Reads from the list's base, not from a noted head, so it relies on draw() having started a new
// frame; otherwise earlier commands would be included.
std::vector<GfxCommand> EffectShell::commands(GraphList list) const {
    const TwoEndArena* arena = graph_list(graph_context(), list);
    const auto* begin = reinterpret_cast<const GfxCommand*>(arena->base);
    const auto* end = reinterpret_cast<const GfxCommand*>(arena->head);
    return {begin, end};
}

EffectDrawWords effect_draw_words(const std::vector<GfxCommand>& commands) {
    EffectDrawWords d;
    d.all = commands;
    for (const GfxCommand& c : commands) {
        // The top byte of the first word is the command: 0xFA sets the primitive colour, 0xFB the
        // environment colour, 0xDA loads a matrix.
        const uint32_t op = c.w0 >> 24;
        if (op == 0xFA) d.prims.push_back(c);
        if (op == 0xFB) d.envs.push_back(c);
        if (op == 0xDA) d.matrices.push_back(c);
        if (c.w0 == kGfxCallList) d.calls.push_back(c);
        // The low byte is the segment number times 4: 0x20 is segment 8 and 0x24 is segment 9. A
        // later command overwrites the pointer of an earlier one.
        if (c.w0 == 0xDB060020u) d.segment8 = reinterpret_cast<const void*>(c.ptr);
        if (c.w0 == 0xDB060024u) d.segment9 = reinterpret_cast<const void*>(c.ptr);
    }
    return d;
}

EffectDrawWords EffectShell::drawn() {
    draw();
    return effect_draw_words(commands());
}

int32_t EffectShell::make(int type, const Vec3f& position, int priority, int16_t angle, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return service()->make(type, &position, priority, angle, play(), argument, param_a, param_b);
}

std::vector<effect_instance*> EffectShell::live(int type) const { return control_.live(type); }

effect_instance* EffectShell::first(int type) const { return control_.first(type); }

EffectRequests::EffectRequests(std::initializer_list<int> kept) {
    g_requests = this;
    for (int t = 0; t < kEffectTypes; t++) {
        saved_[t] = effect_profile_table[t];
        // The whole profile is copied and only its make replaced, so the other members read as in
        // the real one.
        recorders_[t] = *effect_profile_table[t];
        recorders_[t].make = kRecordProcs[t];
    }
    for (int t = 0; t < kEffectTypes; t++) {
        bool keep = false;
        // With kept = {3}, entry 3 stays real and the others point to recorders. Repeated or
        // out-of-range numbers in `kept` have no effect.
        for (int k : kept) keep = keep || k == t;
        if (!keep) effect_profile_table[t] = &recorders_[t];
    }
}

EffectRequests::~EffectRequests() {
    // The replaced entries point into this object, so they must be put back before it goes.
    for (int t = 0; t < kEffectTypes; t++) effect_profile_table[t] = saved_[t];
    g_requests = nullptr;
}

EffectRequests* EffectRequests::active() { return g_requests; }

std::vector<EffectRequest> EffectRequests::of(int type) const {
    std::vector<EffectRequest> out;
    for (const EffectRequest& r : all)
        if (r.type == type) out.push_back(r);
    return out;
}

std::vector<int> EffectRequests::types() const {
    std::vector<int> out;
    for (const EffectRequest& r : all) out.push_back(r.type);
    return out;
}

int calls_of(const std::vector<GfxCommand>& commands, const void* model_list) {
    int n = 0;
    // Only calls in the given commands count; lists called from within a called list aren't
    // followed.
    for (const GfxCommand& c : commands)
        if (c.w0 == kGfxCallList && c.ptr == reinterpret_cast<uintptr_t>(model_list)) n++;
    return n;
}

const void* segment_pointer(const std::vector<GfxCommand>& commands, int segment) {
    const void* found = nullptr;
    for (const GfxCommand& c : commands)
        if (c.w0 == (kSegmentCommand | static_cast<uint32_t>(segment) * 4))
            found = reinterpret_cast<const void*>(c.ptr);
    return found;
}

GfxCommand last_prim_colour(const std::vector<GfxCommand>& commands) {
    GfxCommand found{};
    for (const GfxCommand& c : commands)
        if ((c.w0 & 0xFFFFFF00u) == kGfxPrimColour) found = c;
    return found;
}

namespace {
LakeTown* active_lake_town = nullptr;
void record_lake_attention(uint8_t kind, void*, const Vec3f* position) {
    if (active_lake_town == nullptr) return;
    active_lake_town->attention.push_back(*position);
    active_lake_town->attention_kinds.push_back(kind);
}
} // namespace

LakeTown::LakeTown() {
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    // The flags are indexed by column + 7 * row, so column 2, row 1 is entry 9. With the rest
    // cleared first, the lake is the only landmark.
    field_town_kind_flags[2 + 7 * 1] = 0x8000;
    field.level(2, 1, 1);
    npc_.post_attention = &record_lake_attention;
    saved_ = service_table_pointers().npc;
    service_table_pointers().npc = &npc_;
    active_lake_town = this;
}

LakeTown::~LakeTown() {
    active_lake_town = nullptr;
    service_table_pointers().npc = saved_;
    // The flags are cleared, not restored, so a town laid out before this one must set its flags
    // again.
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
}

LoneActor::LoneActor(PlayState* play, const ActorProfile& profile, const Vec3f& position, int16_t argument,
                     uint16_t name_id)
    : play_(play), actor_(static_cast<Actor*>(::operator new (profile.instance_size, std::align_val_t{16}))) {
    // The block has the profile's instance size, not that of Actor, because a profile's own type
    // extends the head; as<T>() relies on this.
    std::memset(static_cast<void*>(actor_), 0, profile.instance_size);
    actor_->profile_id = profile.id;
    actor_->part = profile.part;
    actor_->flags = profile.flags;
    actor_->argument = argument;
    actor_->name_id = name_id;
    actor_->home.pos = position;
    actor_->world.pos = position;
    actor_->scale = {0.01f, 0.01f, 0.01f};
    actor_->construct = profile.construct;
    actor_->destroy = profile.destroy;
    actor_->move = profile.move;
    actor_->draw = profile.draw;
    // Run last, so that the construct finds the position, argument and scale in place and can
    // still change them.
    if (actor_->construct != nullptr) actor_->construct(actor_, play_);
}

LoneActor::~LoneActor() {
    if (actor_->destroy != nullptr) actor_->destroy(actor_, play_);
    ::operator delete (actor_, std::align_val_t{16});
}

void LoneActor::move(int frames) {
    for (int i = 0; i < frames; i++)
        if (actor_->move != nullptr) actor_->move(actor_, play_);
}

void LoneActor::draw() {
    if (actor_->draw != nullptr) actor_->draw(actor_, play_);
}

} // namespace orv::game_test
