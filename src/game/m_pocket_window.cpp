/*
 * Runs the pocket window from opening to closing and steps the player picture inside it.
 * pocket_window_construct sets up or reuses one shared record, then pocket_open_for_mode turns the
 * mode into choice masks and picks the state that follows the slide-in. From then on
 * pocket_window_move does one state's work per frame: 0 slides, 1 runs the window itself, 2 waits
 * for a child window, 3 follows a companion and 4 ends the slide-out. Picture animations change by
 * request: pocket_picture_frame compares the request with the running animation and restarts both
 * body halves when they differ.
 */
#include "game/m_pocket_window.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_bgm.h"
#include "game/m_errand.h"
#include "game/m_hand_window.h"
#include "game/m_item_tag.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "game/mail_letter.h"
#include "game/menu_page_turn.h"
#include "game/menu_player.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t m_player_shovel_decision(PlayerActor* p, PlayState* play, bool second_shovel, Vec3f* target, uint16_t* item_out,
                                 Actor** actor_out);

namespace {

// Static storage: construct zeroes it before registering it, and destruct only drops the pointers
// to it.
pocket_window g_pocket;
const pocket_picture_data* g_picture_data = nullptr;

// Frames of the four picture animations when no model data is registered.
constexpr float kPictureFrames[4] = {40.0f, 20.0f, 60.0f, 46.0f};

// Index of the lowest set bit below n, or -1 when there is none; 0b10100 gives 2. main_state
// clamps the -1 to cell 0, so an empty mask still leaves a cell for the tag.
int32_t first_bit(uint32_t mask, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (mask & (1u << i)) return i;
    return -1;
}

const KeyAnimation* picture_animation(int16_t tool, int32_t anim, int32_t half) {
    // Tool 40 means no tool and lies one past the table, so it has to be turned away here. The
    // half is not checked and must be 0 or 1.
    if (g_picture_data == nullptr || tool < 0 || tool >= kPocketNoTool || anim < 0 || anim > 3) return nullptr;
    return g_picture_data->animations[tool][anim][half];
}

// Kept at 1 or more because sparkle_spawn divides by it.
float picture_last_frame(const pocket_window* p) { return std::max(1.0f, p->body[0].frame.end); }

// Starts a picture animation on both halves (with the morph frames of the switch).
void picture_start(pocket_window* p, const pocket_picture_state& pic, int32_t anim, float morph) {
    // Animation 2 plays at twice the speed of the others, so 45 frames of animation 3 last as long
    // as 90 of animation 2.
    const float speed = anim == 2 ? 1.0f : 0.5f;
    for (int32_t half = 0; half < 2; ++half) {
        SkeletonAnime* a = &p->body[half];
        const KeyAnimation* k = picture_animation(pic.tool, anim, half);
        const float last = k != nullptr ? static_cast<float>(k->frame_count) : kPictureFrames[anim];
        // Animation 0 alone gets mode 1. The others need mode 0, which pocket_picture_frame
        // requires before it takes a frame at the end as finished.
        const int32_t mode = anim == 0 ? 1 : 0;
        if (k != nullptr && a->skeleton != nullptr) {
            keyframe_set_animation_full(a, a->skeleton, k, 1.0f, last, 1.0f, speed, morph, mode, nullptr);
        } else {
            // Without a model the frame counter still runs, so the requests, timers, sound and
            // sparkles that hang on frame numbers keep working.
            keyframe_frame_set(&a->frame, 1.0f, last, last, 1.0f, speed, mode);
            a->morph = morph;
        }
    }
}

void picture_init(submenu_manager* m, pocket_window* p) {
    pocket_picture_state& pic = m->overlay->picture;
    pic.tool = pocket_tool_of(menu_tool());
    // Both are set together, since a difference between them would make the next
    // pocket_picture_frame start a switch.
    pic.anim = pic.request = 0;
    const Skeleton* skeleton = player_current() != nullptr ? player_lib_skeleton() : nullptr;
    for (int32_t half = 0; half < 2; ++half)
        keyframe_skeleton_ct(&p->body[half], skeleton, nullptr, p->body_joints[half], p->body_morph[half]);
    picture_start(p, pic, 0, 0.0f);
}

void sparkle_step(pocket_window* p, float factor) {
    for (pocket_sparkle& s : p->sparkles) {
        if (s.life <= 0.0f) continue;
        s.life -= factor;
        // Life starts at 30, so a sparkle grows toward 0.009 for its first ten units and shrinks
        // toward 0 for the last twenty.
        const float target = s.life > 20.0f ? 0.009f : 0.0f;
        // The cap stops a long frame from overshooting: from a factor of about 3.33 up, the scale
        // lands exactly on the target.
        s.scale += (target - s.scale) * std::min(1.0f, 0.3f * factor);
        s.speed -= 0.05f * factor;
        s.y += s.speed * factor;
    }
}

void sparkle_spawn(pocket_window* p) {
    const float frame = p->body[0].frame.current;
    // The frame number picks the slot, so frame 23 takes slot 3 and replaces the sparkle that
    // frame 3 left there.
    pocket_sparkle& s = p->sparkles[static_cast<int32_t>(frame) % kPocketSparkles];
    // -6553 is about a tenth of the 65536-step circle, so ten frames make one turn round the body.
    // The 16-bit cast wraps the larger products back into the circle.
    const int16_t angle = static_cast<int16_t>(static_cast<int32_t>(frame) * -6553);
    s.life = 30.0f;
    s.scale = 0.0f;
    s.speed = 0.0f;
    s.x = angle_sin_f32(angle) * 22.0f + random_float01() * 5.0f;
    s.z = angle_cos_f32(angle) * 22.0f + random_float01() * 5.0f;
    // The start height climbs with the animation to 35 at its last frame, plus up to 5 at random;
    // with the turning angle this gives a rising spiral.
    s.y = random_float01() * 5.0f + 35.0f * frame / picture_last_frame(p);
}

submenu_window_state* pocket_state(submenu_manager* m) { return submenu_window(m, kSubmenuPocket); }

void debug_keys(submenu_manager* m, pocket_window* p) {
    const GameState* state = game_current_state;
    // Test shortcuts on the C buttons, live only while the flag is 2 or more; pocket_window_move
    // calls them in mode 0 alone.
    if (zazivuve_flag < 2 || state == nullptr) return;
    const uint8_t pressed = static_cast<uint8_t>(state->pads[0].on.buttons & 0xFF);
    if (pressed & kPadCLeft) {
        menu_set_wallet(std::min(kWalletMax, menu_wallet() + 1000));
        p->wallet_shown = menu_wallet();
    }
    if (pressed & kPadCDown) {
        for (uint16_t tool = 0x2200; tool <= 0x2203; ++tool) {
            uint8_t* record = player_current();
            // The first refused add ends the loop, so the remaining tools are not tried.
            if (record == nullptr || !player_pocket_add(record, tool, 0)) break;
        }
    }
    if (pressed & kPadCRight) {
        for (int32_t slot = 0; slot < kPockets; ++slot)
            if (menu_pocket(slot) == 0) menu_pocket_write(slot, 0x2102, 0);
    }
    (void)m;
}

void main_state(submenu_manager* m, submenu_window_state* w, pocket_window* p) {
    item_tag_work* tag = item_tag_record(m);
    if (!w->started) {
        const int32_t mode = w->arg_a;
        // Set ahead of the early returns, so a mode that opens no tag is not considered again on
        // the next frame.
        w->started = 1;
        if (mode > 16 || (mode >= 1 && mode <= 3) || mode == 12 || mode == 14 || tag == nullptr) return;
        if (mode == 7) {
            const int32_t cell = std::max(0, first_bit(p->allowed_letters, 10));
            item_tag_open(m, kGridLetters, 0, cell, 0.0f, 0.0f);
            return;
        }
        const int32_t cell = std::max(0, first_bit(p->allowed_items, kPockets));
        item_tag_open(m, kGridPocketItems, 0, cell, 0.0f, 0.0f);
        if (mode == 4) {
            // The second tag is placed by the position of the first, so the first has to be open
            // before this is read.
            const item_tag& label = tag->tags[0];
            item_tag_open(m, kGridPocketItems, 27, cell, label.x, label.y);
        } else if (mode == 13) {
            if (hand_window* hand = hand_record(m)) {
                hand->x -= 5.0f;
                hand->y += 12.0f;
            }
        }
        return;
    }
    // While a page jump runs the tag overlay gets no turn, so the cursor cannot act on pages that
    // are changing places.
    if (p->page_timer > 0) {
        const int32_t steps = submenu_frame_steps(&p->page_fraction);
        const int16_t before = p->page_timer;
        p->page_timer = static_cast<int16_t>(std::max(0, p->page_timer - steps));
        w->position_y = pocket_page_jump(p->page_timer);
        // The pages trade places at the top of the jump, which pocket_page_jump reaches at 20.
        // Testing for the crossing, not for equality, still catches it when a slow frame goes from
        // 22 to 19.
        if (before > 20 && p->page_timer <= 20) {
            const uint8_t front = p->page_front, middle = p->page_middle;
            // The old order must be read before it is overwritten. Front 1, middle 0, back 2 with
            // target 2 becomes 2, 1, 0; with target 0 it becomes 0, 1, 2, the back page staying
            // put.
            const bool from_back = p->page_target == p->page_back;
            p->page_front = p->page_target;
            p->page_middle = front;
            if (from_back) p->page_back = middle;
        }
        if (p->page_timer == 0) {
            w->position_y = 0.0f;
            hand_install(m);
        }
        return;
    }
    m->overlay->tag_move(m);
}

// State 0 is a slide and next_state is what follows it, so a next state of 4 tells a window on its
// way out from one coming in.
bool child_sliding_out(const submenu_window_state* c) { return c->state == 0 && c->next_state == 4; }

void child_state(submenu_manager* m, submenu_window_state* w, pocket_window* p) {
    const int32_t child = w->child_kind;
    if (child == kSubmenuDesignChoice) {
        // pocket_window_move steps the picture in state 1 only, so it has to be kept moving from
        // here while the design window is up.
        pocket_picture_frame(m, p);
        const submenu_window_state* c = submenu_window(m, child);
        // With the flag set the pocket leaves together with the design window. Without it the
        // pocket waits until that window reaches state 4, then goes back to state 1 with the
        // design tab reopened.
        if (p->design_flag != 0) {
            if (child_sliding_out(c)) submenu_ovl_slide_start(w, 0);
        } else if (c->state == 4) {
            w->state = 1;
            item_tag_close_to(m, 0, 0);
            p->dim_icons = 0;
            if (item_tag_work* tag = item_tag_record(m)) {
                tag->top = tag->target = -1;
                item_tag_open(m, kGridDesignTab, 0, 0, 0.0f, 0.0f);
            }
            item_tag_refresh_label(m);
        }
        return;
    }
    // A kind of 0 or less counts as no child, and the pocket then slides back in at once instead
    // of waiting.
    const submenu_window_state* c = child > 0 ? submenu_window(m, child) : nullptr;
    if (c == nullptr || child_sliding_out(c)) {
        submenu_ovl_slide_start(w, kSlideIn | kSlideNegative);
        item_tag_refresh_label(m);
    }
}

void paired_state(submenu_manager* m, submenu_window_state* w) {
    const submenu_window_state* c = w->child_kind > 0 ? submenu_window(m, w->child_kind) : nullptr;
    // Copying the position each frame moves both windows as one until the companion starts to
    // leave.
    if (c != nullptr && !child_sliding_out(c)) {
        w->position_x = c->position_x;
        w->position_y = c->position_y;
        return;
    }
    // Mode 14 slid in with kSlideNegative, so it leaves with the same flag; the other paired modes
    // leave without it.
    if (w->arg_a == 14) {
        submenu_ovl_slide_start(w, kSlideNegative);
        sound_system_se_start(49);
    } else {
        submenu_ovl_slide_start(w, 0);
    }
}

} // namespace

void pocket_set_picture_data(const pocket_picture_data* data) { g_picture_data = data; }
const pocket_picture_data* pocket_picture_data_in_use(void) { return g_picture_data; }

namespace {

pocket_picture_data g_pocket_file_picture{};

void pocket_file_picture_loaded() {
    game_data_loaded(g_pocket_file_picture, g_picture_data == &g_pocket_file_picture, pocket_set_picture_data);
}

} // namespace

void pocket_window_data_tables(void) {
    // The layout must match the struct member by member: 40 is kPocketNoTool and 9 is
    // kPocketShownItems, so a change to either constant has to be made here too.
    data_type<pocket_picture_data>("pocket_picture_data",
                                   "ref:KeyAnimation[40][4][2] ref:GfxCommand[40] ref:GfxCommand[9]");
    data_table("pocket_picture", "pocket_picture_data", g_pocket_file_picture, pocket_file_picture_loaded);
}

pocket_window* pocket_record(submenu_manager* m) { return submenu_work<pocket_window>(m, kSubmenuPocket); }

int16_t pocket_tool_of(uint16_t item) {
    switch (item) {
    case 0x2200: return 1;
    case 0x2201: return 0;
    case 0x2202: return 4;
    case 0x2203: return 3;
    case 0x2239: return 6;
    case 0x223A: return 5;
    case 0x223B: return 8;
    case 0x223C: return 7;
    default: break;
    }
    // Every result stays below 40, as the picture tables require. The last two ranges fill the top
    // of the table: 0x2244 to 0x225B give 9 to 32, and 0x223D to 0x2243 give 33 to 39.
    if (item >= 0x2204 && item <= 0x222B) return 2;
    if (item >= 0x223D && item <= 0x2243) return static_cast<int16_t>(33 + item - 0x223D);
    if (item >= 0x2244 && item <= 0x225B) return static_cast<int16_t>(9 + item - 0x2244);
    return kPocketNoTool;
}

float pocket_picture_morph(int32_t from, int32_t to) {
    switch (to) {
    case 3: return 6.0f;
    case 2: return -5.0f;
    case 1: return -7.0f;
    default: return from == 2 || from == 3 ? -5.0f : -8.0f;
    }
}

float pocket_page_jump(float t) { return menu_turn_offset(t); }

float pocket_picture_frame_now(const pocket_window* p) { return p->body[0].frame.current; }

bool pocket_shown_item_place(float frame, Vec3f* out, float* scale) {
    // On false neither output is written, so the caller must test the result before using them.
    if (frame < 3.0f || frame > 45.0f) return false;
    Vec3f a, b;
    float t;
    if (frame <= 12.0f) {
        a = {1250.0f, 500.0f, 0.0f}, b = {1400.0f, 800.0f, -700.0f};
        t = (frame - 3.0f) / 9.0f;
    } else {
        a = {1400.0f, 800.0f, -700.0f}, b = {900.0f, -375.0f, -100.0f};
        // This leg is measured to frame 46, one past the last frame accepted, and so is the
        // shrinking that starts after 27. At frame 45 the scale is therefore still 1/19 of its
        // full size, not 0.
        t = (frame - 12.0f) / 34.0f;
    }
    *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    *scale = 0.01f * (frame > 27.0f ? 1.0f - (frame - 27.0f) / 19.0f : 1.0f);
    return true;
}

uint16_t pocket_collection_item(int32_t cell, int32_t page) {
    // 0 stands for an empty cell, both outside the 40 cells and for an entry the player lacks. Any
    // page other than insects is read as the fish list.
    if (cell < 0 || cell >= 40) return 0;
    if (page == kPageInsects) return player_list_b_has(cell) ? static_cast<uint16_t>(0x2D00 + cell) : 0;
    return player_list_a_has(cell) ? static_cast<uint16_t>(0x2300 + cell) : 0;
}

void pocket_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    pocket_window* p = pocket_record(m);
    // A record that is still registered keeps its picture and pages its contents through; only a
    // fresh one is zeroed and given its first picture frame.
    if (p == nullptr) {
        std::memset(&g_pocket, 0, sizeof g_pocket);
        p = &g_pocket;
        m->overlay->window_data[kSubmenuNone] = m->overlay->window_data[kSubmenuPocket] = p;
        picture_init(m, p);
        pocket_picture_frame(m, p);
        quest_reset_current();
    }
    // Must come before pocket_window_set, which reads the next_state chosen here.
    pocket_open_for_mode(m, pocket_state(m), p);
    pocket_window_set(m);
    p->collection_item = pocket_collection_item;
}

void pocket_window_destruct(submenu_manager* m) {
    // Works on the static record directly, so the skeletons are released even when there is no
    // manager.
    for (SkeletonAnime& a : g_pocket.body) keyframe_skeleton_dt(&a);
    if (m != nullptr && m->overlay != nullptr)
        m->overlay->window_data[kSubmenuNone] = m->overlay->window_data[kSubmenuPocket] = nullptr;
}

void pocket_window_set(submenu_manager* m) {
    m->overlay->move_proc = pocket_window_move;
    m->overlay->draw_proc = pocket_window_draw;
    const submenu_window_state* w = pocket_state(m);
    // The hand is left alone when the window is about to close.
    if (hand_record(m) != nullptr && w->next_state != 4) hand_install(m);
}

void pocket_open_for_mode(submenu_manager* m, submenu_window_state* w, pocket_window* p) {
    const int32_t mode = w->arg_a;
    submenu_ovl_slide_start(w, static_cast<int16_t>(mode == 14 ? kSlideIn | kSlideNegative : kSlideIn));
    uint32_t items = 0, letters = 0;
    int32_t companion = 0, companion_a = 0, companion_b = 0;
    int32_t next = 1;
    switch (mode) {
    case 0: items = static_cast<uint32_t>(submenu_item_filter_mask(0, w->arg_b)), letters = 0x3FF; break;
    case 1: letters = 0x3FF, companion = kSubmenuMailbox, next = 3; break;
    case 2:
        items = static_cast<uint32_t>(submenu_item_filter_mask(2, w->arg_b));
        companion = kSubmenuStall, companion_b = w->arg_b, next = 3;
        break;
    case 3: companion = kSubmenuStall, companion_a = 1, companion_b = w->arg_b, next = 3; break;
    // arg_b is a slot number here: 3 gives mask 8, and a number outside the pockets allows
    // nothing.
    case 4: items = w->arg_b >= 0 && w->arg_b < kPockets ? 1u << w->arg_b : 0; break;
    case 7:
    case 14:
        for (int32_t n = 0; n < 10; ++n) {
            const uint8_t* letter = menu_letter(n);
            const bool own = letter != nullptr && letter[kMailStatus] == kMailStatusWritten;
            const bool empty = letter == nullptr || letter[kMailStatus] == kMailStatusEmpty;
            // The two modes are exact opposites: 7 allows the letters with written status, 14 all
            // the others, empty places included.
            if (mode == 7 ? (!empty && own) : (empty || !own)) letters |= 1u << n;
        }
        if (mode == 14) companion = kSubmenuLetterStorage, next = 3;
        break;
    case 13: items = static_cast<uint32_t>(submenu_item_filter_mask(13, w->arg_b)), letters = 0x3FF; break;
    // In mode 16 arg_b is already the mask.
    case 16: items = static_cast<uint32_t>(w->arg_b); break;
    default: items = static_cast<uint32_t>(submenu_item_filter_mask(mode, w->arg_b)); break;
    }
    // The state entered once the slide-in is over: 3 when a companion opens alongside, otherwise
    // 1.
    w->next_state = next;
    p->allowed_items = static_cast<uint16_t>(items & 0x7FFF);
    p->allowed_letters = static_cast<uint16_t>(letters & 0x3FF);
    if (companion != 0) submenu_request_window(m, companion, companion_a, companion_b);
    p->wallet_shown = menu_wallet();
    PlayState* play = submenu_play(m);
    PlayerActor* player = player_lib_player(play);
    // A fish passed in mode 13 can be released without a search; in every other case water has to
    // be found along the direction the player faces.
    if (mode == 13 && item_code_fish(static_cast<uint16_t>(w->arg_b))) {
        p->release_possible = 1;
    } else {
        p->release_possible = 0;
        if (player != nullptr && m_collision_bg_find_water_along(&p->water_position, &player->actor.world.pos,
                                                                 player->actor.shape_angle.y, 120.0f, 12))
            p->release_possible = 1;
    }
    p->dig_possible = 0;
    if (player != nullptr) {
        uint16_t item = 0;
        Actor* actor = nullptr;
        // Only the result 59 allows digging. The item and actor handed back are dropped, while the
        // target stays in plant_request.
        p->dig_possible = m_player_shovel_decision(player, play, false, &p->plant_request, &item, &actor) == 59;
    }
    // Clears whatever the last use left in the record, which may be a reused one, so no page jump
    // or letter action carries over.
    p->page_timer = 0;
    p->item_marks = p->letter_marks = 0;
    p->letter_action = 0;
    p->dim_icons = 0;
    p->page_front = kPagePockets;
    p->page_back = kPageInsects;
    p->page_middle = kPageFish;
    sound_system_se_start(mode == 1 ? 0x8004 : 48);
    // Undone by the call with 5 when pocket_window_move reaches state 4.
    bgm_set_duck_e(1);
}

void pocket_window_move(submenu_manager* m) {
    submenu_window_state* w = pocket_state(m);
    pocket_window* p = pocket_record(m);
    if (w->parent_move != nullptr) w->parent_move(m);
    if (p == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); return;
    case 1: main_state(m, w, p); break;
    case 2: child_state(m, w, p); break;
    case 3: paired_state(m, w); break;
    case 4:
        bgm_set_duck_e(5);
        submenu_ovl_open_window(m, w);
        return;
    default: return;
    }
    // The record is looked up again because p was fetched before the state ran, and the state may
    // have changed too.
    if (w->state == 1 && pocket_record(m) != nullptr) {
        pocket_picture_frame(m, p);
        if (w->arg_a == 0) debug_keys(m, p);
    }
}

void pocket_picture_frame(submenu_manager* m, pocket_window* p) {
    pocket_picture_state& pic = m->overlay->picture;
    for (SkeletonAnime& a : p->body) {
        if (a.skeleton != nullptr && a.animation != nullptr)
            keyframe_play(&a);
        else
            keyframe_frame_step(&a.frame);
    }
    const int32_t steps = submenu_frame_steps(&pic.timer_fraction);
    pic.timer = static_cast<int16_t>(std::max(0, pic.timer - steps));
    sparkle_step(p, menu_frame_factor());
    const FrameControl& f = p->body[0].frame;
    // Looping animation 0 has mode 1 and so never counts as ended. The first half's counter speaks
    // for both.
    const bool ended = f.mode == 0 && f.current >= f.end;
    switch (pic.anim) {
    // Holding the timer up during an animation means it runs down only after the return to 0.
    // Animation 1 has no end test here and lasts until the request changes.
    case 1: pic.timer = 8; break;
    case 2:
        pic.timer = 5;
        sparkle_spawn(p);
        if (ended) pic.request = 0;
        break;
    case 3:
        pic.timer = 5;
        if (keyframe_frame_passed(&f, 17.0f)) sound_system_se_start(275);
        if (ended) pic.request = 0;
        break;
    default: break;
    }
    // Comes after the switch so that a request reset there takes effect in the same frame. Asking
    // for the animation already running does not restart it.
    if (pic.request != pic.anim) {
        const float morph = pocket_picture_morph(pic.anim, pic.request);
        pic.anim = pic.request;
        // The tool is read again only on the way back to 0, so animations 1 to 3 play through with
        // the tool they began with.
        if (pic.anim == 0) pic.tool = pocket_tool_of(menu_tool());
        picture_start(p, pic, pic.anim, morph);
    }
}

void pocket_item_changed_real(submenu_manager* m) {
    if (pocket_record(m) != nullptr && item_tag_record(m) != nullptr) item_tag_refresh_label(m);
}

int32_t pocket_highlight_counter_real(submenu_manager* m) {
    const pocket_window* p = pocket_record(m);
    return p != nullptr ? p->action_timer : 0;
}
