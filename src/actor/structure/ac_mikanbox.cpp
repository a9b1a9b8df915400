/*
 * Provides the performer's show and draws the crate it belongs to. While the crate exists, its
 * constructor keeps a table of functions published, through which the show's steps, song pages,
 * dance, timer and song choice are reached. These functions share the show record in the event's
 * slot, the performer's own show fields, the page buffer and the last beat read from the music. A
 * page has to be loaded before it is drawn, and what the start steps change, such as lights,
 * weather and draw filter, is put back by the end steps.
 */
#include "actor/structure/ac_mikanbox.h"

#include "actor/special/ac_performer_show.h"
#include "actor/structure/structure_actor.h"
#include "assets/data_tables.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_font.h"
#include "game/m_message.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "actor/special/special_frame.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <cstring>

const uint8_t mikanbox_page_first_line[17] = {0, 9, 18, 27, 37, 45, 53, 57, 66, 74, 82, 89, 96, 103, 112, 122, 124};
// These lines are numbered through all the pages, not within one: 30 is the fourth line of page 3.
const uint8_t mikanbox_small_lines[32] = {3,  6,  9,  12, 16, 18, 21, 25, 27, 30, 37,  40,  43,  45,  48,  51,
                                          53, 57, 60, 66, 74, 82, 86, 89, 91, 96, 100, 103, 112, 116, 119, 122};
// Holds one page at a time, padded with spaces.
uint8_t mikanbox_page_buffer[kPageLines][kPageLineChars];
const GfxCommand* mikanbox_notice_lists[2];

void mikanbox_data_tables(void) { data_table("mikanbox_notice_lists", "ref:GfxCommand", mikanbox_notice_lists); }

namespace {

constexpr int16_t kShowSongFade = 360;
// Seconds of the day: 20:45 to 20:55.
constexpr int32_t kGuestFrom = 74700, kGuestUntil = 75300;

// The beat of the last query.
SongBeatRecord crate_last_beat{4, 0, 0.0, 0, 0, 4};

performer_show_fields& crate_show_of(Actor* performer) { return performer_of(performer)->show; }

void crate_load_page(uint8_t page);
void crate_draw_page(PlayState* play, int32_t timer, uint8_t page);
void crate_run_step(Actor* performer, PlayState* play, int32_t step);
int32_t crate_dance(Actor* performer);
// Compares with the state kept by the last `crate_dance` call and does not ask the music again.
int32_t crate_song_state_is(int16_t value) { return crate_last_beat.state == static_cast<uint16_t>(value) ? 1 : 0; }
uint8_t crate_song_number(Actor* performer) {
    return static_cast<uint8_t>(crate_show_of(performer).requested_song - 64);
}
void crate_show_timer(Actor* performer, PlayState* play);
int32_t crate_face_front(Actor* performer);
// The song is joined by OR, so its number must fit in bits that are clear in `kFirstSongItem`.
void crate_insert_song_name(int32_t slot, uint8_t song) {
    special_insert_item_name(slot, static_cast<uint16_t>(kFirstSongItem | song));
}
void crate_insert_stored_word() {
    if (const show_record* r = show_record_get()) mMsg_set_insert_item(mMsg_get_window(), 0, r->word, 16);
}
int32_t crate_pick_new_song();
void crate_mark_song_owned(uint32_t song);

// The current player's owned songs: two words of the player's record, bit n of word n / 32.
uint8_t* owned_song_words() {
    uint8_t* record = player_current();
    return record != nullptr ? record + kPrCatalog10 : nullptr;
}

// Song 37 is bit 5 of the second word, four bytes in. The word is copied out because the record is
// a plain byte array with no promised alignment.
bool crate_song_owned(const uint8_t* words, int32_t song) {
    uint32_t word;
    std::memcpy(&word, words + 4 * (song >> 5), 4);
    return ((word >> (song & 31)) & 1) != 0;
}

} // namespace

mikanbox_service_table mikanbox_services{};

const ActorProfile mikanbox_profile = {
    kMikanboxProfile,
    kPartStructures,
    0,
    static_cast<int16_t>(kMikanboxItem),
    3,
    kBuildingInstanceBytes,
    &mikanbox_ct,
    &mikanbox_dt,
    &mikanbox_first_move,
    &mikanbox_draw,
    &structure_proc_empty,
};

// Callers test the result for null and carry on without the record.
show_record* show_record_get(void) { return reinterpret_cast<show_record*>(event_slot_data(71, 10)); }

void mikanbox_ct(Actor*, PlayState*) {
    // The functions are listed in the order of the table's members, so a change to either order
    // must be made in both.
    mikanbox_services = {
        &crate_load_page,        &crate_draw_page,          &crate_run_step,      &crate_dance,
        &crate_song_state_is,    &crate_song_number,        &crate_show_timer,    &crate_face_front,
        &crate_insert_song_name, &crate_insert_stored_word, &crate_pick_new_song, &crate_mark_song_owned};
    service_table_pointers().mikanbox_service = &mikanbox_services;
}

// Clearing the pointer also stops page loading and drawing, which test it first.
void mikanbox_dt(Actor*, PlayState*) { service_table_pointers().mikanbox_service = nullptr; }

void mikanbox_first_move(Actor* actor, PlayState*) {
    field_set_item_at_pos(kMikanboxMarker, &actor->home.pos, 0);
    // The crate does nothing per frame by itself; the show advances when the published functions
    // are called.
    actor->move = &structure_proc_empty;
}

namespace {

// The text pass after font_begin, closed with the matrix it pushed taken off again.
void crate_font_end(TwoEndArena* list) {
    mtxstk_pop();
    font_close_list(list);
}

void crate_draw_notice(PlayState* play) {
    const show_record* r = show_record_get();
    if (r == nullptr || r->notice_alpha == 0) return;
    GraphContext* graph = play->state.graph;
    font_begin(graph, 1);
    TwoEndArena* list = font_list(graph, 1);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    // One colour is set ahead of both lists, so caption and board are given the same alpha.
    gfx_list_append(list, kGfxPrimColour, structure_rgba(255, 255, 255, r->notice_alpha), nullptr);
    gfx_list_call(list, mikanbox_notice_lists[kNoticeCaption]);
    // The shift and scale are for the board alone, and the push keeps them off the matrix under
    // it. The pop below runs even when no matrix could be allocated, which keeps the stack
    // balanced.
    mtxstk_push();
    mtxstk_translate(0.0f, -900.0f, 0.0f, kMtxCompose);
    mtxstk_scale(0.85f, 0.85f, 1.0f, kMtxCompose);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) {
        gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
        gfx_list_call(list, mikanbox_notice_lists[kNoticeBoard]);
    }
    mtxstk_pop();
    crate_font_end(list);
}

} // namespace

void mikanbox_draw(Actor* actor, PlayState* play) {
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    // Without a matrix the crate is left out, but the notice is still drawn.
    if (matrix != nullptr) {
        const StructureModels* models = structure_models_of(reinterpret_cast<StructureActor*>(actor));
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        gfx_setup_opaque_prim(graph);
        // This pair of commands is sent again with other values after the model, so the model list
        // must stay between the two.
        gfx_list_append(opaque, 0xD5020001u, 0, nullptr);
        gfx_list_append(opaque, 0xCE000000u, 127, nullptr);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
        structure_set_palette(play, kMikanboxPalette);
        const GfxCommand* model = models != nullptr ? models->model_list[0] : nullptr;
        if (model != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(model), model);
        gfx_list_append(opaque, 0xD5020000u, 0, nullptr);
        gfx_list_append(opaque, 0xCE000000u, 144, nullptr);
    }
    crate_draw_notice(play);
}

// Fades a page in over 80 frames, holds it, and fades it out over 80. Timer 80 gives 40 * 3.1875 =
// 127, 120 to 366 give 255, and 446 is back at 0.
uint8_t mikanbox_page_alpha(int32_t t) {
    if (t < 40 || t > 446) return 0;
    if (t < 120) return static_cast<uint8_t>(static_cast<float>(t - 40) * 3.1875f);
    if (t <= 366) return 255;
    return static_cast<uint8_t>(static_cast<float>(446 - t) * 3.1875f);
}

int32_t mikanbox_page_lines(uint8_t page) {
    // Page 15 is the last that has a following entry to subtract from.
    if (page >= 16) return 0;
    return mikanbox_page_first_line[page + 1] - mikanbox_page_first_line[page];
}

// Centres the page by starting 10 lower for each line short of ten. A full page starts at 30,
// while the four lines of page 6 stand at 90, 108, 126 and 144. The page is not checked here and
// must be below 16.
float mikanbox_page_line_y(uint8_t page, int32_t j) {
    const int32_t first = mikanbox_page_first_line[page], next = mikanbox_page_first_line[page + 1];
    return static_cast<float>((first - next + 10) * 10 + 30 + 18 * j);
}

bool mikanbox_line_is_small(int32_t line) {
    for (uint8_t small : mikanbox_small_lines)
        if (small == line) return true;
    return false;
}

// Spares three profiles and three names with 0; other actors lose their in-view flag and give 1.
// It is installed for the length of the song only.
int32_t mikanbox_show_filter(Actor* actor, PlayState*) {
    if (actor->profile_id == 0 || actor->profile_id == 33 || actor->profile_id == 55) return 0;
    if (actor->name_id == kPerformerName || actor->name_id == kMikanboxItem || actor->name_id == kShowGuestName)
        return 0;
    actor->flags &= ~static_cast<uint32_t>(kActorInView);
    return 1;
}

int32_t mikanbox_count_unowned(void) {
    const uint8_t* words = owned_song_words();
    // With no player record, the whole set counts as unowned.
    if (words == nullptr) return kSongCount;
    int32_t n = 0;
    for (int32_t song = 0; song < kSongCount; song++)
        if (!crate_song_owned(words, song)) n++;
    return n;
}

namespace {

void crate_load_page(uint8_t page) {
    if (service_table_pointers().mikanbox_service == nullptr || page >= 16) return;
    // Blanking first keeps text of the previous page from showing behind shorter lines.
    std::memset(mikanbox_page_buffer, ' ', sizeof mikanbox_page_buffer);
    const int32_t first = mikanbox_page_first_line[page];
    // Fills the whole buffer, which for a short page includes lines of the next one;
    // `crate_draw_page` stops at the page's own end.
    for (int32_t j = 0; j < kPageLines; j++) {
        const int32_t n = kFirstPageString + first + j;
        if (n > kLastPageString) break;
        string_get(mikanbox_page_buffer[j], kPageLineChars, n);
    }
}

// The text comes from whatever page was loaded last; `page` only sets the number of lines, their
// heights and their sizes. The two must therefore agree.
void crate_draw_page(PlayState* play, int32_t timer, uint8_t page) {
    const show_record* r = show_record_get();
    if (r == nullptr || !(r->flags & kShowPageShown) || service_table_pointers().mikanbox_service == nullptr ||
        page >= 16)
        return;
    const uint8_t alpha = mikanbox_page_alpha(timer);
    GraphContext* graph = play->state.graph;
    font_begin(graph, 1);
    const int32_t first = mikanbox_page_first_line[page];
    for (int32_t j = 0; j < kPageLines && first + j < mikanbox_page_first_line[page + 1]; j++) {
        const float scale = mikanbox_line_is_small(first + j) ? 0.765f : 0.9f;
        font_draw_text_ex(play, mikanbox_page_buffer[j], kPageLineChars, 150.0f, mikanbox_page_line_y(page, j), 255,
                          255, 255, alpha, 0, 1, scale, scale, 1);
    }
    crate_font_end(font_list(graph, 1));
}

void crate_step_show_start(Actor* performer, PlayState* play) {
    performer_show_fields& s = crate_show_of(performer);
    show_record* r = show_record_get();
    if (r != nullptr) r->running = 1;
    bgm_start_kind2(kShowSongFade);
    stage_light_start(play);
    // A page timer of 180 is past the fade-in; loading a page sets it back to 0.
    s.page_timer = 180;
    if (weather_service_table* w = service_table_pointers().weather_service) w->change(w->owner, 0, 0);
    if (r != nullptr) r->flags &= 0x7FFF;
    // 255 means that no dance frame is being held, as `crate_hold_frame` expects.
    s.saved_dance_frame = 255;
    // The guest's appearance and the light change are timed from this zero.
    s.show_frames = 0;
    if (r != nullptr) r->light_value = 120;
    s.facing_request = 0;
    s.camera_value = 256;
}

// Fades the song in over the music begun by the show's start, which is stopped here, and limits
// drawing to the show's actors.
void crate_step_song_start(Actor* performer, PlayState* play) {
    bgm_start_kind3(crate_song_number(performer), kShowSongFade);
    bgm_stop_kind2();
    crate_show_of(performer).camera_value = 1280;
    Actor* player = play->actors.lists[kPartPlayer].head;
    camera_request_two_actors(play, player, performer, 5);
    play->draw_filter = &mikanbox_show_filter;
}

// Shows the page whose number is already set and does not advance it. The text is loaded before
// the flag lets it be drawn, and timer 0 starts it fully transparent.
void crate_step_next_page(Actor* performer, PlayState*) {
    crate_load_page(crate_show_of(performer).page_number);
    crate_show_of(performer).page_timer = 0;
    if (show_record* r = show_record_get()) r->flags |= kShowPageShown;
}

void crate_step_first_page(Actor* performer, PlayState* play) {
    crate_show_of(performer).page_number = 0;
    crate_step_next_page(performer, play);
    crate_show_of(performer).page_line_timer = 0;
}

void crate_step_song_end(Actor* performer, PlayState* play) {
    bgm_stop_kind3(crate_song_number(performer), kShowSongFade);
    play->draw_filter = nullptr;
    weather_service_table* w = service_table_pointers().weather_service;
    // The saved weather packs two values in one byte: 0x23 is handed on as 2 and 3. It replaces
    // the weather set at the show's start.
    const uint8_t packed = common_data.save.weather;
    if (w != nullptr) w->set(w->owner, static_cast<int16_t>(packed >> 4), static_cast<int16_t>(packed & 0xF));
    sound_set_scene_mode(1);
    if (w != nullptr) w->resume();
}

void crate_step_show_end(Actor*, PlayState* play) {
    stage_light_stop(play);
    if (show_record* r = show_record_get()) r->running = 0;
}

using CrateShowStep = void (*)(Actor* performer, PlayState* play);
// Indexed by step number; step 0 is empty, and `crate_run_step` ignores it.
constexpr CrateShowStep kCrateShowSteps[kShowSteps] = {
    nullptr,
    &crate_step_show_start,
    &crate_step_song_start,
    &crate_step_first_page,
    &crate_step_next_page,
    &crate_step_song_end,
    &crate_step_show_end,
};

void crate_run_step(Actor* performer, PlayState* play, int32_t step) {
    if (step < 0 || step >= kShowSteps || kCrateShowSteps[step] == nullptr) return;
    kCrateShowSteps[step](performer, play);
}

FrameControl& crate_dance_frame(Actor* performer) { return performer_of(performer)->npc.anime[0].frame; }

void crate_hold_frame(Actor* performer) {
    performer_show_fields& s = crate_show_of(performer);
    FrameControl& f = crate_dance_frame(performer);
    // The first hold stores the frame without its fraction, so 37.6 becomes 37, and later calls
    // keep returning to it. Frame 255 cannot be stored, since it is the empty mark.
    if (s.saved_dance_frame == 255) s.saved_dance_frame = static_cast<uint8_t>(static_cast<int32_t>(f.current));
    f.current = static_cast<float>(s.saved_dance_frame);
}

void crate_set_dance_animation(Actor* performer, int32_t animation) {
    // The dance asks for its animation on every call, so the request is passed on only when it
    // changes.
    if (performer_of(performer)->npc.animation == animation) return;
    if (npc_service_table* npc = service_table_pointers().npc) npc->set_animation(performer, animation, 0);
}

// Ties the dance to the music. States 3 and 4 freeze the pose, while otherwise the frame is
// computed from the position in the song. Returns 1 only when the dance follows the beat, except
// that state 4 passes on the result of a turn still wanted.
int32_t crate_dance(Actor* performer) {
    performer_show_fields& s = crate_show_of(performer);
    sound_song_beat_info(&crate_last_beat);
    if (crate_last_beat.state == 4) {
        crate_hold_frame(performer);
        return s.facing_request ? crate_face_front(performer) : 0;
    }
    s.dance_pose = crate_last_beat.pose;
    if (crate_last_beat.on_beat) {
        crate_face_front(performer);
        s.facing_request = 1;
    } else {
        s.facing_request = 0;
    }
    FrameControl& f = crate_dance_frame(performer);
    // The speed is zero because the frame is set from the song, and the animation must not advance
    // on its own as well. A fraction of 0.5 gives frame 24 in three-beat bars and frame 32 in
    // four-beat ones.
    f.speed = 0.0f;
    if (crate_last_beat.state == 3) {
        crate_hold_frame(performer);
        return 0;
    }
    if (crate_last_beat.beats_per_bar == 3) {
        crate_set_dance_animation(performer, 119);
        f.current = static_cast<float>(crate_last_beat.fraction * 48.0);
    } else if (crate_last_beat.beats_per_bar == 4) {
        crate_set_dance_animation(performer, 118);
        f.current = static_cast<float>(crate_last_beat.fraction * 64.0);
    }
    return 1;
}

void crate_show_timer(Actor* performer, PlayState* play) {
    performer_show_fields& s = crate_show_of(performer);
    show_record* r = show_record_get();
    s.show_frames++;
    if (s.guest_spawned && r != nullptr) r->light_value = 550;
    // From frame 4800 the guest's part is over: the record remembers that the guest came, and the
    // light returns to its starting value.
    if (s.show_frames >= 4800) {
        if (s.guest_spawned) {
            if (r != nullptr) r->flags |= kShowGuestCame;
            s.guest_spawned = 0;
        }
        if (r != nullptr) r->light_value = 120;
        return;
    }
    const int32_t now = game_clock().day_seconds;
    const bool guest_came = s.guest_spawned || (r != nullptr && (r->flags & kShowGuestCame));
    // The guest may appear once, within ten frames of the show and only in the evening window. A
    // failed attempt leaves `guest_spawned` at 0, so the next of those frames tries again.
    if (now < kGuestFrom || now > kGuestUntil || guest_came || s.show_frames < 3600 || s.show_frames > 3609) return;
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr) return;
    int32_t ux = 0, uz = 0;
    field_pos_to_unit_in_block(&ux, &uz, &performer->world.pos);
    s.guest_spawned = static_cast<uint8_t>(
        npc->make_npc(play, kShowGuestName, 255, -1, 0, play->player_block_x, play->player_block_z, ux, uz) == 1);
}

int32_t crate_face_front(Actor* performer) {
    npc_service_table* npc = service_table_pointers().npc;
    if (npc == nullptr) return 0;
    const Vec3f& at = performer->world.pos;
    // The target lies 35 above the performer's position and 40 towards positive z, whichever way
    // the performer is turned.
    const Vec3f point{at.x, at.y + 35.0f, at.z + 40.0f};
    return npc->set_target(performer, 4, 2, nullptr, &point);
}

int32_t crate_pick_new_song() {
    uint8_t* words = owned_song_words();
    int32_t count = mikanbox_count_unowned();
    // When no unowned song is left, both ownership words are cleared and the choice starts again
    // from the full set.
    if (count == 0 && words != nullptr) {
        std::memset(words, 0, 8);
        count = kSongCount;
    }
    // Picks the n-th unowned song, counting from 0. With 2, 5 and 9 unowned and a random value of
    // 0.5, n is 1: song 2 is passed over and 5 is returned. The song is not marked here; that is
    // left to `crate_mark_song_owned`.
    int32_t n = static_cast<int32_t>(random_float01() * static_cast<float>(count));
    for (int32_t song = 0; song < kSongCount; song++) {
        if (words != nullptr && crate_song_owned(words, song)) continue;
        if (n <= 0) return song;
        n--;
    }
    return 0;
}

void crate_mark_song_owned(uint32_t song) {
    uint8_t* words = owned_song_words();
    if (words == nullptr || song >= kSongCount) return;
    uint32_t word;
    std::memcpy(&word, words + 4 * (song >> 5), 4);
    // Only this song's bit changes, so marking an owned song again has no effect.
    word |= 1u << (song & 31);
    std::memcpy(words + 4 * (song >> 5), &word, 4);
}

} // namespace
