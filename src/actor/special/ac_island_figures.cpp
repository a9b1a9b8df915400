/*
 * Sets up two unrelated characters: a figure that floats up and down at a fixed place, and a
 * speaker with a single message. The figure's height is steered through its vertical velocity,
 * which is worked out anew before each move from a running phase and the home height. The speaker
 * goes through the talk hooks of its record: an offer queues a request, the request's callback
 * picks the message, and the last hook reports when the talk is over.
 */
#include "actor/special/ac_island_figures.h"

#include "actor/control/ac_island_transfer.h"
#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

npc_service_table* npc_table() { return service_table_pointers().npc; }

// ---- The floating figure ----------------------------------------------------------------------

void bobbing_move(Actor* actor, PlayState* play) {
    // The bob comes first because special_main_move is to move the figure with the velocity set
    // here.
    floating_figure_bob(floating_figure_of(actor));
    special_main_move(actor, play);
}

void figure_mode(Actor* actor, PlayState*, int32_t phase) {
    if (phase == 0) return;
    npc_service_table* t = npc_table();
    // The comparison avoids setting the animation again on each call while it is already the
    // current one.
    if (t != nullptr && npc_of(actor)->animation != kFloatingFigureAnimation)
        t->set_animation(actor, kFloatingFigureAnimation, 0);
}

const npc_ct_record kFigureRecord = {&bobbing_move, &special_main_draw, 5, nullptr, nullptr, nullptr};

void figure_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kFigureRecord, reinterpret_cast<void*>(&figure_mode))) return;
    FloatingFigure* f = floating_figure_of(actor);
    npc_actor& npc = f->npc;
    npc.flags = 0xFFFFFFFBu; // every behaviour bit but vertical speed: among them no talk offers
    npc.hidden = npc.requested_hidden = 0;
    npc.chat_cooldown = -1.0f;
    // Set only after the framework constructor succeeded, so a failed spawn leaves the shared flag
    // as it was.
    common_data.rt.visitor_flags |= kIslandVisitorSpawnedBit;
    // The spawn position is overwritten. The home height of 0 is also the base that
    // floating_figure_bob measures from.
    actor->world.pos = actor->home.pos = {kFloatingFigureX, 0.0f, kFloatingFigureZ};
    npc.home_x = kFloatingFigureX;
    npc.home_z = kFloatingFigureZ;
    // Gravity would otherwise add to the velocity that the bob sets.
    actor->gravity = 0.0f;
    actor->max_fall = 0.0f;
    actor->shape_angle.y = actor->world.angle.y = kFloatingFigureFacing;
    npc.target_facing = kFloatingFigureFacing;
    actor->collision.weight = 254;
    f->bob_phase = 0;
}

// ---- The one-line speaker ---------------------------------------------------------------------

void one_line_start(Actor*, PlayState*) { demo_set_talk_message(kOneLineMessage); }
void one_line_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &one_line_start); }
int32_t one_line_ready(Actor*, PlayState*) {
    demo_set_talker_ready();
    return 1;
}
// The type 7 has to match the one queued in one_line_offer, or the end of the talk would be
// misjudged.
int32_t one_line_step(Actor* actor) { return demo_is_running(7, actor) ? 0 : 1; }

const npc_ct_record kSpeakerRecord = {&special_main_move, &special_main_draw, 3,
                                      &one_line_offer,    &one_line_ready,    &one_line_step};

void speaker_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = npc_table();
    // The record is handed over only if ct_begin returns 1.
    if (t == nullptr || t->ct_begin(actor, play) != 1) return;
    t->ct(actor, play, &kSpeakerRecord);
}

} // namespace

void floating_figure_bob(FloatingFigure* f) {
    Actor* actor = npc_base(&f->npc);
    f->bob_phase = static_cast<int16_t>(f->bob_phase + 512);
    // The velocity is the gap between the wanted height and the present one, so an error in height
    // is made up on the next move instead of adding up. The wanted height swings from home to home
    // + 8: at phase 16384 the sine is 1, giving 4 + 4 = 8, and at a present height of 7.5 the
    // velocity is 0.5. With steps of 512 the 16-bit phase wraps after 128 calls.
    actor->velocity.y = 4.0f * angle_sin_f32(f->bob_phase) + (actor->home.pos.y + 4.0f) - actor->world.pos.y;
}

const ActorProfile floating_figure_profile = {kFloatingFigureProfile,
                                              kPartVillagers,
                                              0x20000010,
                                              0,
                                              3,
                                              sizeof(FloatingFigure),
                                              &figure_ct,
                                              &special_profile_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_profile_save};

// The size is that of a plain npc_actor because the speaker keeps no state of its own.
const ActorProfile one_line_speaker_profile = {kOneLineSpeakerProfile,
                                               kPartVillagers,
                                               0,
                                               static_cast<int16_t>(kOneLineSpeakerId),
                                               3,
                                               sizeof(npc_actor),
                                               &speaker_ct,
                                               &special_profile_dt,
                                               &special_profile_move,
                                               &special_draw_nothing,
                                               &special_store_position_save};

void install_island_figures(void) {
    m_actor_register_profile(kFloatingFigureProfile, &floating_figure_profile);
    m_actor_register_profile(kOneLineSpeakerProfile, &one_line_speaker_profile);
}
