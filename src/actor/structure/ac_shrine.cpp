/*
 * Runs a shrine that the player talks to. An action held in the structure and stepped by each move
 * takes the talk from waiting to the answer, then to an evaluation, an offering or the spirit's
 * coming, and back to waiting once the talk is over. The steps advance when the message window or
 * the pocket menu reaches the state they wait for. The constructor publishes one shared record,
 * whose spirit_present holds off new talks, and the destructor withdraws it. The draw scrolls the
 * water by a time that the move advances.
 */
#include "actor/structure/ac_shrine.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "effect/ef_night.h"
#include "effect/ef_service.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event_talk.h"
#include "game/m_font.h"
#include "game/m_land.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_string.h"
#include "game/m_submenu.h"
#include "game/m_town_eval.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <cstdlib>
#include <initializer_list>

namespace {

constexpr uint32_t kShrineTalkColour = demo_window_rgba(205, 80, 40, 255);
constexpr uint16_t kShrineSound = 90;
constexpr int32_t kShrineEffect = 123;
constexpr int32_t kOfferingFilter = 11;
// Indexed by the row's number: 1 gives A and 6 gives F, while 0 and anything out of range give Q.
constexpr char kRankLetters[] = "QABCDEF";

ShrineActor* shrine_cast(Actor* actor) { return reinterpret_cast<ShrineActor*>(actor); }

shrine_record g_shrine_record;

void shrine_notify() { g_shrine_record.notified = 1; }

// Both the demo kind 7 and this actor must match the queued request, so a talk with someone else
// does not move the shrine's action on.
bool shrine_talk_runs(ShrineActor* s) { return demo_is_running(7, &s->structure.actor) != 0; }

// The pocket slot's errand: whether the villager it is for (0) or the one who gave it (1) still
// lives in town; expired when it is over; clearing drops it.
bool pocket_errand_flag(int32_t slot, int32_t which) { return errand_party_in_town(slot, which != 0 ? 1 : 0); }
bool pocket_errand_expired(int32_t slot) { return errand_slot_over(slot); }
void pocket_errand_clear(int32_t slot) { errand_clear_slot(slot); }

// The requested kind counts too, so a menu that was asked for but has not started yet is not taken
// for closed.
bool shrine_menu_closed(const submenu_manager& menu) { return menu.process_state == 0 && menu.requested_kind == 0; }

// ---- Actions ---------------------------------------------------------------------------------

void shrine_action_wait(StructureActor* structure, PlayState* play) {
    ShrineActor* s = reinterpret_cast<ShrineActor*>(structure);
    if (shrine_talk_runs(s)) {
        demo_set_talker_ready();
        shrine_set_action(s, kShrineAnswer, play);
    } else if (shrine_may_talk(s, play)) {
        // Queued on each move that qualifies; nothing is remembered here, and the test above
        // notices the running talk on a later move.
        demo_queue_request(7, &structure->actor, &shrine_talk_start);
    }
}

void shrine_insert_words(int32_t count, int32_t letter) {
    message_window* w = mMsg_get_window();
    uint8_t number[16];
    font_number_to_text(number, 16, count, 16, 1, 0, 0);
    mMsg_set_insert_word(w, 1, number, 16);
    const auto l = static_cast<uint8_t>(kRankLetters[letter >= 0 && letter < 7 ? letter : 0]);
    mMsg_set_insert_word(w, 0, &l, 1);
}

void shrine_answer_evaluation(ShrineActor* s, PlayState* play) {
    // The advice's block is told as the town map tells it: the column's number, the row's letter.
    int32_t rank = 0, letter = 0, count = 0;
    // The result r chooses the kind of message and the outputs fill it; the count is passed before
    // the letter.
    const int32_t r = town_eval_advice(&rank, &count, &letter);
    int32_t action = kShrineEnd;
    const int32_t message = shrine_evaluation_message(r, rank, shrine_spirit_may_come(rank), &action);
    mMsg_set_next_message(mMsg_get_window(), message);
    // The words belong to the advice, r 0 to 3; a rank message (r 4) and the spirit's message go
    // without them.
    if (r >= 0 && r < 4 && action == kShrineEnd) shrine_insert_words(count, letter);
    shrine_set_action(s, action, play);
}

void shrine_action_answer(StructureActor* structure, PlayState* play) {
    ShrineActor* s = reinterpret_cast<ShrineActor*>(structure);
    message_window* w = mMsg_get_window();
    // The answer is read only once the window waits at its continue; until then the action returns
    // and looks again on the next move.
    if (!mMsg_is_waiting_at_continue(w)) return;
    switch (choice_selected_answer(choice_get_window())) {
    case 0: shrine_answer_evaluation(s, play); break;
    case 1:
        // The pocket menu is later opened with this same filter and argument; keep the pairs
        // equal, or the talk could lead to a menu with nothing to offer.
        if (submenu_item_filter_mask(kOfferingFilter, 0) != 0) {
            s->offering_mode = 0;
            mMsg_set_next_message(w, 4392);
            shrine_set_action(s, kShrineOffering, play);
        } else {
            mMsg_set_next_message(w, 4391);
            shrine_set_action(s, kShrineEnd, play);
        }
        break;
    default: shrine_set_action(s, kShrineEnd, play); break;
    }
}

void shrine_take_offering(const submenu_manager& menu) {
    message_window* w = mMsg_get_window();
    const uint16_t item = menu.handover_count > 0 ? menu.handover_list[0].item : 0;
    if (item == 0) {
        // The window is still suspended and has no next message, so an empty handover closes it
        // instead of resuming it.
        mMsg_force_close(w);
        return;
    }
    const int32_t slot = menu.handover_list[0].slot;
    // Starts with a refusal, 4393 if the villager the errand is for lives in town and 4394 if not.
    // The item is accepted, with 4395, only when the villager who gave it is gone and the errand
    // is not over.
    int32_t message = pocket_errand_flag(slot, 0) ? 4393 : 4394;
    if (!pocket_errand_flag(slot, 1) && !pocket_errand_expired(slot)) {
        uint8_t name[16];
        item_name_get(name, item);
        mMsg_set_insert_item_with_article(w, 0, name, 16, item_name_article(item));
        // The errand and the pocket slot are emptied together, so that no errand is left pointing
        // at an item that is gone.
        pocket_errand_clear(slot);
        if (uint8_t* player = player_current()) player_pocket_set(player, slot, 0, 0);
        message = 4395;
    }
    // The next message is set before the window resumes, so that it has something to go on to.
    mMsg_set_next_message(w, message);
    mMsg_resume_from_suspend(w);
}

void shrine_action_offering(StructureActor* structure, PlayState* play) {
    ShrineActor* s = reinterpret_cast<ShrineActor*>(structure);
    message_window* w = mMsg_get_window();
    // Mode 0 waits for the text and hides the window, mode 1 waits for the suspension and opens
    // the pocket, mode 2 waits for the menu to close and takes the item. A guard that returns
    // leaves the mode as it is, so the same step is tried on the next move.
    switch (s->offering_mode) {
    case 0:
        if (!mMsg_is_waiting_at_continue(w)) return;
        mMsg_hide_keep_state(w);
        s->offering_mode = 1;
        break;
    case 1:
        if (!mMsg_is_suspended(w) || play == nullptr) return;
        submenu_request_window(&play->submenu, kSubmenuPocket, kOfferingFilter, 0);
        s->offering_mode = 2;
        break;
    default:
        if (play == nullptr || !shrine_menu_closed(play->submenu)) return;
        shrine_take_offering(play->submenu);
        shrine_set_action(s, kShrineEnd, play);
        s->offering_mode = 0;
        break;
    }
}

void shrine_action_spirit(StructureActor* structure, PlayState* play) {
    ShrineActor* s = reinterpret_cast<ShrineActor*>(structure);
    Actor* self = &structure->actor;
    if (self->parent != nullptr || !mMsg_is_closing(mMsg_get_window())) return;
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr || npc->make_npc == nullptr) return;
    // When no spirit could be made the action stays the same, so the next move tries again.
    if (npc->make_npc(play, kShrineSpiritId, 0xFF, -1, -1, self->block_x, self->block_z, 7, 8) != 1) return;
    Actor* spirit = m_actor_find_name(&play->actors, kShrineSpiritId, kPartVillagers);
    if (spirit == nullptr) return;
    spirit->parent = self;
    // From here on shrine_may_talk refuses, which keeps the shrine silent while the mark is set.
    if (shrine_record* r = service_table_pointers().shrine_service) r->spirit_present = 1;
    if (effect_service_table* effects = service_table_pointers().effect_service;
        effects != nullptr && effects->make != nullptr) {
        const Vec3f at{self->world.pos.x, self->world.pos.y, self->world.pos.z + 40.0f};
        // The spirit comes forward when the light's burst sets the flag.
        appear_light_burst_flag = 0;
        effects->make(kShrineEffect, &at, 2, 0, play, 0xFFFF, 1, 0);
    }
    // Event 29 is part of the test in shrine_spirit_may_come, so once told it keeps the spirit
    // from being called again for this player.
    player_event_set_told(29);
    town_eval_reset_streak();
    shrine_set_action(s, kShrineEnd, play);
    PlayerActor* player = player_lib_player(play);
    // The pointer passes to the spirit only if it is still the shrine's, as shrine_set_action left
    // it; a different holder is not overwritten.
    if (player != nullptr && player->held_pointer == self) player_lib_set_held_pointer(play, spirit);
}

void shrine_action_end(StructureActor* structure, PlayState* play) {
    ShrineActor* s = reinterpret_cast<ShrineActor*>(structure);
    // Waiting may not resume while the talk still runs, because shrine_action_wait would take it
    // for a new talk and go to the answer again.
    if (!shrine_talk_runs(s)) shrine_set_action(s, kShrineWait, play);
}

// shrine_set_action indexes this table with the action number and no range check, so its order has
// to match the action constants.
constexpr StructureActionProc kShrineActions[5] = {&shrine_action_wait, &shrine_action_answer, &shrine_action_offering,
                                                   &shrine_action_spirit, &shrine_action_end};

// The scroll lists of the water: two two-tile lists and one single tile.
GfxCommand* shrine_tile_scroll(GraphContext* graph, int32_t x, int32_t y, int32_t width, int32_t height) {
    return gfx_tile_size_list(graph, x, y, width, height);
}

void shrine_mode_commands(GraphContext* graph, uint32_t d5, uint32_t ce) {
    for (GraphList list : {kListOpaque, kListTranslucent}) {
        gfx_list_append(graph_list(graph, list), 0xD5020000u | d5, 0, nullptr);
        gfx_list_append(graph_list(graph, list), 0xCE000000u, ce, nullptr);
    }
}

// A texture or a palette of the shrine's models: its record of the file bounds what the file's
// lists read of it.
void shrine_segment(TwoEndArena* list, uint32_t n, const void* data) {
    if (data != nullptr) gfx_list_append(list, gfx_segment(n, data, data_file_bytes_at(data), GfxShows::data));
}
// The scroll lists are built anew by each draw and not read from a data file, so their size comes
// from the number of commands passed in.
void shrine_list_segment(TwoEndArena* list, uint32_t n, const GfxCommand* shown, uint32_t commands) {
    if (shown != nullptr)
        gfx_list_append(list, gfx_segment(n, shown, uint64_t{commands} * sizeof(GfxCommand), GfxShows::list));
}

} // namespace

ShrineModels shrine_models;

void shrine_data_tables(void) {
    // The string spells out the layout of ShrineModels, two sets of six lists, two sets of three,
    // four references and one more, and must change together with the struct.
    data_type<ShrineModels>("ShrineModels", "ref:GfxCommand[2][6] ref:GfxCommand[2][3] ref[4] ref");
    data_table("shrine_models", "ShrineModels", shrine_models);
}

const ActorProfile shrine_profile = {
    kShrineProfile,
    kPartStructures,
    0,
    static_cast<int16_t>(kShrineItem),
    3,
    sizeof(ShrineActor),
    &shrine_ct,
    &shrine_dt,
    &shrine_first_move,
    &shrine_draw,
    nullptr,
};

namespace {
// Two columns, x - 20 and x + 20, in four rows from z + 20 back to z - 100. The constructor uses
// one index for this array and shrine_unit_heights, so their orders must agree.
constexpr StructureOffset kShrineUnits[8] = {
    {-20.0f, 20.0f},  {20.0f, 20.0f},  {-20.0f, -20.0f},  {20.0f, -20.0f},
    {-20.0f, -60.0f}, {20.0f, -60.0f}, {-20.0f, -100.0f}, {20.0f, -100.0f},
};
} // namespace

const StructureFootprint shrine_footprint{kShrineUnits, 8};
// The front pair holds 1 and the last four units 11 in their middle five numbers; the pair at z -
// 20 mixes 1, 2 and 4 between them.
const StructureUnitHeights shrine_unit_heights[8] = {
    {100, 1, 1, 1, 1, 1, 0},      {100, 1, 1, 1, 1, 1, 0},      {100, 2, 2, 1, 1, 4, 0},
    {100, 2, 4, 1, 1, 2, 0},      {100, 11, 11, 11, 11, 11, 0}, {100, 11, 11, 11, 11, 11, 0},
    {100, 11, 11, 11, 11, 11, 0}, {100, 11, 11, 11, 11, 11, 0},
};

int32_t shrine_palette_kind(int32_t term, int32_t season) {
    // The terms are tested before the season, so term 15 in season 3 gives palette 2, not 1.
    if (term == 15 || term == 16) return 2;
    if (term == 4) return 3;
    return season == 3 ? 1 : 0;
}

float shrine_water_step(float time, float factor) {
    time += factor;
    // Subtracting the period keeps the overshoot, so the scroll does not lose part of a step at
    // the wrap. One subtraction is enough while the factor is smaller than the period.
    if (time >= kShrineWaterPeriod) time -= kShrineWaterPeriod;
    return time;
}

bool shrine_spirit_may_come(int32_t rank) {
    const uint8_t* player = player_current();
    // Looking for item 0 asks for an empty pocket slot, the value an accepted offering leaves
    // behind. The null test has to stand before it.
    return rank == 6 && town_eval_streak_done() && !player_event_told(29) && !mLd_player_is_visitor() &&
           player != nullptr && player_pocket_find(player, 0) >= 0 && !event_player_flag_a();
}

int32_t shrine_evaluation_message(int32_t r, int32_t rank, bool spirit, int32_t* action) {
    *action = kShrineEnd;
    // A result of 0 holds the spirit back even if it may come, and its advice is told instead.
    if (spirit && r != 0) {
        *action = kShrineSpirit;
        return 11344;
    }
    // The rank messages run downward: rank 0 gives 11342 and rank 6 gives 11336.
    if (r == 4) return 11342 - rank;
    static constexpr int32_t kAdvice[4] = {11343, 11333, 11334, 11335};
    return kAdvice[r >= 0 && r < 4 ? r : 0];
}

bool shrine_may_talk(const ShrineActor* s, PlayState* play) {
    const shrine_record* r = service_table_pointers().shrine_service;
    if (r != nullptr && r->spirit_present != 0) return false;
    if (s->event_flag != 0 || demo_talk_partner() != nullptr) return false;
    const Actor* player = structure_player(play);
    if (player == nullptr) return false;
    const int16_t to_player = vec3_angle_y_to(&s->structure.actor.world.pos, &player->world.pos);
    // The cast wraps the difference to the short way round: 32512 against -32512 gives -512, a gap
    // of 512, not 65024. The limit of 4096 is 22.5 degrees to either side; distance is not tested
    // here.
    const int32_t gap = std::abs(static_cast<int16_t>(to_player - s->structure.actor.shape_angle.y));
    return gap < 4096;
}

void shrine_set_action(ShrineActor* s, int32_t action, PlayState* play) {
    StructureActor* structure = &s->structure;
    structure->action = action;
    structure->action_proc = kShrineActions[action];
    // These settings belong to entering the spirit action, so they are made here once and not on
    // each move that shrine_action_spirit spends waiting.
    if (action == kShrineSpirit) {
        demo_set_talk_end_mode(1);
        player_lib_set_held_pointer(play, &structure->actor);
    }
}

void shrine_talk_start(Actor*, PlayState*) {
    // This message opens the talk; the choice that shrine_action_answer reads is made after it.
    demo_set_talk_message(4388);
    demo_set_talk_camera(1);
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kShrineTalkColour);
}

void shrine_ct(Actor* actor, PlayState* play) {
    ShrineActor* s = shrine_cast(actor);
    StructureActor* structure = &s->structure;
    const GameClock& clock = game_clock();
    structure->season = clock.season;
    // A record that is already published is left untouched; otherwise the shared one is cleared
    // first, so no spirit_present or notified mark from an earlier shrine remains.
    if (service_table_pointers().shrine_service == nullptr) {
        g_shrine_record = {};
        g_shrine_record.notify = &shrine_notify;
        service_table_pointers().shrine_service = &g_shrine_record;
    }
    const Vec3f& home = actor->home.pos;
    for (int32_t i = 0; i < shrine_footprint.count; i++) {
        const Vec3f at{home.x + kShrineUnits[i].x, home.y, home.z + kShrineUnits[i].z};
        m_collision_bg_set_unit_heights(&at, shrine_unit_heights[i], "ac_shrine_move", i % 2 == 0 ? 238 : 242);
    }
    s->event_flag = event_is_flagged(1, 1);
    // Chosen once here and not updated by the move, so a change of term shows when the shrine is
    // next made.
    s->palette_kind = shrine_palette_kind(clock.term, clock.season);
    s->water_time = 0.0f;
    // Comes after the unit heights, which are laid out from the home position.
    structure_shift(structure, 20.0f, -19.0f);
    structure_set_culling(structure, 1400.0f, 900.0f, 100.0f);
    shrine_set_action(s, kShrineWait, play);
    // Full from 18:00 (64,800 seconds) until just before 6:00 (21,600), otherwise none.
    structure->light.value = clock.day_seconds < 21600 || clock.day_seconds > 64799 ? 1.0f : 0.0f;
}

void shrine_dt(Actor* actor, PlayState*) {
    if (service_table_pointers().shrine_service != nullptr) service_table_pointers().shrine_service = nullptr;
    keyframe_skeleton_dt(&shrine_cast(actor)->structure.anime);
}

void shrine_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&shrine_cast(actor)->structure, play, kShrineMarker, &shrine_move);
}

void shrine_move(Actor* actor, PlayState* play) {
    ShrineActor* s = shrine_cast(actor);
    if (s->structure.action_proc != nullptr) s->structure.action_proc(&s->structure, play);
    s->water_time = shrine_water_step(s->water_time, math_frame_factor());
    sound_source_level_start(actor, kShrineSound, &actor->world.pos);
}

void shrine_draw(Actor* actor, PlayState* play) {
    ShrineActor* s = shrine_cast(actor);
    // Both tests must hold before the whole draw is left out, so the shrine is still drawn while
    // the camera mode has not settled.
    if (camera_mode_settled() && camera_height_in_focus_range(actor->world.pos.x, actor->world.pos.z, 105.0f)) return;
    GraphContext* graph = play->state.graph;
    // The scroll moves in whole steps: a time of 2.7 gives 2, and the first list then has offsets
    // of -100 and -26.
    const auto e = static_cast<int32_t>(s->water_time);
    GfxCommand* scroll_a = gfx_two_tile_scroll(graph, 0, -50 * e, 0, 32, 16, 1, 0, -13 * e, 32, 16);
    GfxCommand* scroll_b = gfx_two_tile_scroll(graph, 0, 0, 5 * e, 32, 16, 1, 0, 3 * e, 32, 16);
    GfxCommand* scroll_c = shrine_tile_scroll(graph, 0, -12 * e, 16, 64);
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    gfx_setup_shadow(graph);
    shrine_mode_commands(graph, 1, 112);
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    for (GraphList list : {kListOpaque, kListTranslucent, kListShadow})
        gfx_list_append(graph_list(graph, list), kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    // The segments are set before the model lists are called, since a list resolves its segment
    // addresses as it runs.
    shrine_list_segment(translucent, 12, scroll_a, kGfxTwoTileScrollCommands);
    shrine_list_segment(translucent, 13, scroll_b, kGfxTwoTileScrollCommands);
    shrine_list_segment(translucent, 11, scroll_c, kGfxTileSizeListCommands);
    shrine_segment(opaque, 9, shrine_models.field_texture);
    // The kinds are 0 to 3, so the mask changes none of them and keeps the index inside the four
    // palettes.
    shrine_segment(opaque, 10, shrine_models.palettes[s->palette_kind & 3]);
    const int32_t model = s->structure.season == 3 ? 1 : 0;
    for (const GfxCommand* list : shrine_models.opaque[model])
        if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    for (const GfxCommand* list : shrine_models.translucent[model])
        if (list != nullptr) gfx_list_append(translucent, kGfxCallList, gfx_addr32(list), list);
    structure_draw_shadow(&s->structure, play, 0);
    // Placed after the models in both lists, so that the values 1 and 112 do not carry over to
    // what is appended next.
    shrine_mode_commands(graph, 0, 144);
}
