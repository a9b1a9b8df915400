/*
 * Runs the town's signboards from one manager actor. A sign at rest is just an item code in the
 * field's blocks; one that is rising or shrinking also has an animation slot here. Each move runs
 * the current action, steps the slots, then rebuilds the row masks of the four blocks around the
 * camera. Drawing reads those masks, and so does the search for a sign to talk to, which therefore
 * works from the previous move's scan. A talk goes from wait to talk, then through choose and
 * write or through no, and back to wait. Outside callers reach the manager through the service
 * pointer.
 */
#include "actor/structure/ac_signboard.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_design_window.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "game/m_sound.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"
#include "actor/structure/structure_actor.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

const ActorProfile signboard_profile = {
    kSignboardProfile, kPartStructures, 0x30,    0, 411, kSignboardInstanceBytes, &signboard_ct, &signboard_dt,
    &signboard_move,   &signboard_draw, nullptr,
};

// Starts with all pointers null, which is why signboard_design_of and sb_draw_shadow test theirs
// before use.
SignboardModels signboard_models;

void signboard_data_tables(void) {
    data_type<SignboardModels>("SignboardModels",
                               "ref:GfxCommand ref:GfxCommand[2] ref ref ref:GfxVertex ref:GfxCommand");
    data_table("signboard_models", "SignboardModels", signboard_models);
}

namespace {

constexpr int kSignRegGroup = 30;
constexpr uint32_t kSignTalkColour = demo_window_rgba(185, 60, 40, 255);

int16_t sb_reg(int index) { return debug_registers != nullptr ? debug_reg(kSignRegGroup, index) : 0; }
// A register holding 0 counts as unset, so 0 itself cannot be chosen as a tuning value through the
// registers.
int16_t sb_reg_or(int index, int16_t fallback) {
    const int16_t v = sb_reg(index);
    return v != 0 ? v : fallback;
}

SignboardActor* sb_sign_of(Actor* actor) { return reinterpret_cast<SignboardActor*>(actor); }

float sb_distance_xz(const Vec3f& a, const Vec3f& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A villager (outside the villager framework's own actors) or a snowman stands within 20.
bool sb_someone_near(PlayState* play, const Vec3f* position) {
    for (Actor* a = play->actors.lists[kPartVillagers].head; a != nullptr; a = a->next)
        if (sb_distance_xz(a->world.pos, *position) < 20.0f) return true;
    for (Actor* a = play->actors.lists[kPartObjects].head; a != nullptr; a = a->next)
        if (a->profile_id == 88 && sb_distance_xz(a->world.pos, *position) < 20.0f) return true;
    return false;
}

// Absolute unit of a block and a unit inside it.
int32_t sb_absolute(int32_t block, int32_t unit) { return block * kFieldBlockUnits + unit; }

bool sb_slot_busy_on(const SignboardActor* s, int32_t block_row, int32_t block_column, int32_t unit_row,
                     int32_t unit_column) {
    for (const SignboardSlot& slot : s->slots)
        if (slot.state != kSignSlotFree && slot.block_row == block_row && slot.block_column == block_column &&
            slot.unit_row == unit_row && slot.unit_column == unit_column)
            return true;
    return false;
}

SignboardSlot* sb_free_slot(SignboardActor* s) {
    for (SignboardSlot& slot : s->slots)
        if (slot.state == kSignSlotFree) return &slot;
    return nullptr;
}

// The field call takes column before row, while the helpers here take row before column. Keep the
// swap when changing either side, as all four values have the same type and the compiler will not
// notice a mix-up.
bool sb_unit_of(const Vec3f* position, int32_t* block_row, int32_t* block_column, int32_t* unit_row,
                int32_t* unit_column) {
    return field_pos_to_block_and_unit(block_column, block_row, unit_column, unit_row, position);
}

// The field wants absolute units, column first. Block column 2 with unit column 5 becomes 2 * 16 +
// 5 = 37.
void sb_write_at(uint16_t code, int32_t block_row, int32_t block_column, int32_t unit_row, int32_t unit_column) {
    field_set_item_at_unit(code, sb_absolute(block_column, unit_column), sb_absolute(block_row, unit_row), 1);
}

// Copies the sign's code into the slot so that its own design is drawn while it shrinks. The
// field's code is not changed here; the scan skips the unit as long as the slot is in use. The
// start scale lies just under the resting 0.01, so the change from field sign to slot does not
// show as a jump.
void sb_start_take_down(SignboardSlot* slot, int32_t br, int32_t bc, int32_t ur, int32_t uc) {
    uint16_t code = 0;
    field_item_at(&code, bc, br, uc, ur);
    *slot = {};
    slot->block_row = br;
    slot->block_column = bc;
    slot->unit_row = ur;
    slot->unit_column = uc;
    slot->item = code;
    slot->scale = {0.0099f, 0.0099f, 0.0099f};
    slot->state = kSignSlotDown;
}

// ---- Talk --------------------------------------------------------------------------------------

void sb_talk_start(Actor*, PlayState*) {
    demo_set_talk_message(signboard_talk_message(common_data.rt.player_no));
    demo_set_talk_voiced(0);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kSignTalkColour);
    demo_set_talk_camera(1);
    demo_set_talk_sounds(1);
}

void sb_action_wait(SignboardActor* s, PlayState* play) {
    // signboard_find_front also stores the sign it finds as the target. It is called only from
    // this action, so the target stays fixed through the talk and the design menu until
    // signboard_write_design uses it.
    if (demo_talk_partner() != nullptr || !signboard_find_front(s, play) || pad_is_pressed(0x8000) == 0) return;
    if (demo_talk_partner() != nullptr) return;
    demo_queue_request(8, &s->actor, &sb_talk_start);
    s->action = kSignTalk;
}

void sb_action_talk(SignboardActor* s, PlayState* play) {
    // Covers two cases: the talk has ended, or the request queued by the wait action is not
    // running by the next move. Either way the player has to press the button again.
    if (demo_is_running(8, &s->actor) == 0) {
        s->action = kSignWait;
        return;
    }
    if (PlayerActor* p = player_lib_player(play)) {
        int16_t facing = p->actor.shape_angle.y;
        // Turns the player towards the sign a little each move. The easing works on a local copy,
        // and the result reaches the player only through the pose request.
        math_ease_angle(&facing, vec3_angle_y_to(&p->actor.world.pos, &s->target), 0.3f, 4096, 256);
        RotAngles angle{0, facing, 0};
        player_set_pose(play, nullptr, &angle, kPlayerPoseAngleY);
    }
    message_window* w = mMsg_get_window();
    if (mMsg_is_waiting_at_continue(w) == 0) return;
    // The window is hidden with its state kept rather than closed, because the next action first
    // waits for it to be suspended and then closes it. Answer 0 leads to the design menu, any
    // other answer ends the talk.
    mMsg_hide_keep_state(w);
    s->action = choice_selected_answer(choice_get_window()) == 0 ? kSignChoose : kSignNo;
}

void sb_action_no(SignboardActor* s, PlayState*) {
    message_window* w = mMsg_get_window();
    if (mMsg_is_suspended(w) == 0) return;
    mMsg_force_close(w);
    s->action = kSignWait;
}

void sb_action_choose(SignboardActor* s, PlayState* play) {
    message_window* w = mMsg_get_window();
    if (mMsg_is_suspended(w) == 0) return;
    submenu_request_window(&play->submenu, 23, 0, common_data.rt.player_no);
    mMsg_force_close(w);
    s->action = kSignWrite;
}

void sb_action_write(SignboardActor* s, PlayState* play) {
    const submenu_manager& menu = play->submenu;
    // Holds here while the submenu is running or still has a request pending, since the handover
    // list is read only after that.
    if (menu.process_state != 0 || menu.requested_kind != 0 || mMsg_is_not_hidden(mMsg_get_window()) == 0) return;
    // A handover entry with item 0xFFFF carries a chosen design. Its number joins player and
    // design: player 2 with design 3 gives 8 * 2 + 3 = 19. With no such entry the sign keeps its
    // present design.
    if (menu.handover_count > 0 && menu.handover_list[0].item == 0xFFFF)
        signboard_write_design(s, 8 * common_data.rt.player_no +
                                      submenu_design_byte(&play->submenu, menu.handover_list[0].slot));
    s->action = kSignWait;
}

void sb_action_put_up(SignboardActor* s, PlayState*) {
    // Set first so that each early return below also ends in the wait action; otherwise a refused
    // position would be tried again on every move.
    s->action = kSignWait;
    int32_t br, bc, ur, uc;
    if (!sb_unit_of(&s->touch, &br, &bc, &ur, &uc) || sb_slot_busy_on(s, br, bc, ur, uc)) return;
    SignboardSlot* slot = sb_free_slot(s);
    if (slot == nullptr) return;
    *slot = {};
    slot->block_row = br;
    slot->block_column = bc;
    slot->unit_row = ur;
    slot->unit_column = uc;
    slot->item = kSignboardDefault;
    slot->scale = {0.0001f, 0.0001f, 0.0001f};
    slot->phase_step = 6000;
    slot->amplitude = 0.005f;
    slot->state = kSignSlotUp;
    // Holds the unit with the rising code while the slot animates. signboard_move replaces it with
    // the default sign's code when the slot finishes.
    field_set_item_at_pos(kSignboardRising, &s->touch, 1);
    m_collision_bg_add_temp_obstacle(&s->touch, 16.0f, 19.0f, 36);
}

void sb_action_take_down(SignboardActor* s, PlayState* play) {
    signboard_update_slots(play, &s->touch);
    // signboard_update_slots goes back to wait only when it succeeds, so a refusal needs this line
    // to keep the action from repeating.
    s->action = kSignWait;
}

// Indexed by the action number, so the order here must match the action values. signboard_move
// checks the range before calling.
constexpr SignboardActionProc kSignActions[] = {&sb_action_wait,     &sb_action_talk,  &sb_action_no,
                                                &sb_action_choose,   &sb_action_write, &sb_action_put_up,
                                                &sb_action_take_down};

// Register commands 100 and 1000 fill signs, 10 clears them.
void sb_debug_commands(void) {
    // A nonzero value also proves that the registers exist, which the direct write at the end
    // relies on.
    if (sb_reg(1) == 0) return;
    const int16_t command = sb_reg(0);
    if (command != 10 && command != 100 && command != 1000) return;
    const int32_t columns = field_block_columns(), rows = field_block_rows();
    for (int32_t br = 0; br < rows; br++)
        for (int32_t bc = 0; bc < columns; bc++) {
            uint16_t* items = field_block_items(bc, br);
            if (items == nullptr) continue;
            for (int32_t u = 0; u < 256; u++) {
                uint16_t& code = items[u];
                // True where row and column within the block are both odd, so command 100 can fill
                // at most 8 * 8 = 64 of a block's 256 units.
                const bool odd = ((u >> 4) & 1) != 0 && (u & 1) != 0;
                if (command == 10 && code >= kSignboardFirst && code <= kSignboardDefault)
                    code = 0;
                else if ((command == 100 && code == 0 && odd) || (command == 1000 && code == 0x0804))
                    code = static_cast<uint16_t>(kSignboardFirst + std::rand() % 32);
            }
        }
    field_mark_changed();
    // Clears the command so that it runs once and not on every move.
    debug_reg(kSignRegGroup, 0) = 0;
}

bool sb_on_screen(PlayState* play, const Vec3f& point) {
    Vec3f out{};
    float w = 1.0f;
    mtx_transform_point_w(&play->view_projection[0], &point, &out, &w);
    const float g = sb_reg_or(5, 160);
    // Keeps the divisor at 1 or more for points close to or behind the camera. With the default
    // margin of 160 and w = 400, a point passes sideways while |x| is below 560.
    const float d = w > 1.0f ? w : 1.0f;
    return out.z > -g && (std::fabs(out.x) - g) / d < 1.0f && (std::fabs(out.y) - g) / d < 1.0f;
}

// ---- Draw --------------------------------------------------------------------------------------

void sb_segment(TwoEndArena* list, uint32_t n, const void* data, uint64_t bytes) {
    if (data != nullptr) gfx_list_append(list, gfx_segment(n, data, bytes, GfxShows::data));
}

// The shadow under a sign's matrix: the flagged vertices moved by the scene's shadow offset.
void sb_draw_shadow(PlayState* play) {
    const SignboardModels& m = signboard_models;
    if (m.shadow_vertices == nullptr || m.shadow_list == nullptr) return;
    // The four corners come from the models' record: one too short draws no shadow.
    if (!data_file_read_fits(m.shadow_vertices, 0, 4 * sizeof(GfxVertex), "signboard shadow's vertex")) return;
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = structure_light_matrix(play);
    // The shift is applied to a copy taken from this frame's graph memory. The model's own
    // vertices are shared by all signs and frames, so moving them in place would add up.
    auto* vertices =
        static_cast<GfxVertex*>(two_end_arena_take_tail(graph_list(graph, kListOpaque), 4 * sizeof(GfxVertex)));
    if (matrix == nullptr || vertices == nullptr) return;
    const auto shift = static_cast<int16_t>(static_cast<int32_t>(play->env.shadow_direction * kSignboardShadowScale));
    for (int32_t i = 0; i < 4; i++) {
        vertices[i] = m.shadow_vertices[i];
        if (kSignboardShadowFlags[i] != 0) vertices[i].x = static_cast<int16_t>(vertices[i].x + shift);
    }
    TwoEndArena* list = graph_list(graph, kListShadow);
    const uint8_t* c = play->env.current.shadow_colour;
    const uint8_t alpha = play->env.shadow_strength;
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    sb_segment(list, 10, vertices, 4 * sizeof(GfxVertex));
    gfx_list_append(list, kGfxPrimColour | alpha, structure_rgba(c[0], c[1], c[2], alpha), nullptr);
    gfx_list_call(list, m.shadow_list);
}

// One sign under the current matrix: its design, the board and the season's frame.
void sb_draw_sign(const SignboardActor* s, PlayState* play, uint16_t code) {
    const void *texture = nullptr, *palette = nullptr;
    if (!signboard_design_of(code, &texture, &palette)) return;
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
    sb_segment(opaque, 8, palette, kDesignPaletteBytes);
    sb_segment(opaque, 9, texture, kDesignImageBytes);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    gfx_list_call(opaque, signboard_models.board);
    gfx_list_call(opaque, signboard_models.frame[s->winter != 0 ? 1 : 0]);
}

// The manager's model matrix moved in world space to a point.
void sb_load_at(const Matrix4f& base, float x, float y, float z) {
    // Starts from a fresh copy of the base each time, so offsets do not build up from sign to
    // sign. Row 3 holds the translation, and adding to it leaves the base's scale and rotation
    // alone.
    Matrix4f m = base;
    m.m[3][0] += x;
    m.m[3][1] += y;
    m.m[3][2] += z;
    mtxstk_load(&m);
}

} // namespace

SignboardActor* signboard_service(void) { return service_table_pointers().signboard_service; }

void signboard_ct(Actor* actor, PlayState*) {
    SignboardActor* s = sb_sign_of(actor);
    service_table_pointers().signboard_service = s;
    // Read once at construction, so the frame model stays the same for this manager's lifetime.
    s->winter = game_clock().season == 3 ? 1 : 0;
    s->action = kSignWait;
    // No field block has row or column -1, so signboard_is_visible finds nothing until the first
    // scan has run.
    for (SignboardVisible& v : s->visible) v.block_row = v.block_column = -1;
}

void signboard_dt(Actor* actor, PlayState*) {
    // Withdraws the pointer only if it is still this actor's, so a manager registered later is not
    // removed.
    if (service_table_pointers().signboard_service == sb_sign_of(actor))
        service_table_pointers().signboard_service = nullptr;
}

void signboard_move(Actor* actor, PlayState* play) {
    SignboardActor* s = sb_sign_of(actor);
    if (s->action >= 0 && s->action < static_cast<int32_t>(std::size(kSignActions))) kSignActions[s->action](s, play);
    for (SignboardSlot& slot : s->slots) {
        const int32_t before = slot.state;
        signboard_slot_step(&slot);
        // The earlier state tells a finished rise from a finished take-down, as both end in a free
        // slot and only the rise writes a code. The scan below runs after this write, so it can
        // pick up the resting sign in the same move.
        if (before == kSignSlotUp && slot.state == kSignSlotFree)
            sb_write_at(kSignboardDefault, slot.block_row, slot.block_column, slot.unit_row, slot.unit_column);
    }
    signboard_visibility_scan(s, play);
    sb_debug_commands();
}

bool signboard_design_of(uint16_t code, const void** texture, const void** palette) {
    // Bit 5 selects the default design. Otherwise bits 3-4 are the player and bits 0-2 the design,
    // the reverse of the sum in sb_action_write: low bits of 19 give player 2, design 3.
    if ((code & 0x20) != 0) {
        *texture = signboard_models.default_texture;
        *palette = signboard_models.default_palette;
    } else {
        const uint8_t* record = player_record((code >> 3) & 3);
        if (record == nullptr) return false;
        const auto* design = reinterpret_cast<const original_design*>(record + kPrDesigns + kDesignBytes * (code & 7));
        *texture = design->image;
        *palette = design_palette(design->palette);
    }
    return *texture != nullptr && *palette != nullptr;
}

void signboard_draw(Actor* actor, PlayState* play) {
    const SignboardActor* s = sb_sign_of(actor);
    // Both loops below overwrite the current matrix, so it is kept here, used as the base for
    // resting signs and put back at the end.
    const Matrix4f base = *mtxstk_current();
    for (const SignboardSlot& slot : s->slots) {
        if (slot.state == kSignSlotFree) continue;
        Vec3f at;
        field_unit_center_pos(&at, slot.block_column, slot.block_row, slot.unit_column, slot.unit_row);
        at.y = m_collision_bg_ground_height(nullptr, &at, 0.0f);
        mtxstk_translate(at.x, at.y, at.z - 1.0f, 0);
        mtxstk_scale(slot.scale.x, slot.scale.y, slot.scale.z, kMtxCompose);
        sb_draw_sign(s, play, slot.item);
        sb_draw_shadow(play);
    }
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_setup_opaque_prim(graph);
    gfx_list_append(opaque, 0xD5020001u, 0, nullptr);
    for (const SignboardVisible& v : s->visible) {
        for (int32_t ur = 0; ur < 16; ur++) {
            if (v.rows[ur] == 0) continue;
            for (int32_t uc = 0; uc < 16; uc++) {
                if (((v.rows[ur] >> uc) & 1) == 0) continue;
                uint16_t code = 0;
                // The mask holds one bit per unit and no code, so the item is read again. This
                // also skips a unit whose sign has gone since the scan.
                if (!field_item_at(&code, v.block_column, v.block_row, uc, ur) || !signboard_is_code(code)) continue;
                Vec3f at;
                field_unit_center_pos(&at, v.block_column, v.block_row, uc, ur);
                at.y = m_collision_bg_ground_height(nullptr, &at, 0.0f);
                sb_load_at(base, at.x, at.y, at.z);
                sb_draw_sign(s, play, code);
                sb_load_at(base, at.x, at.y, at.z - 1.0f);
                sb_draw_shadow(play);
            }
        }
    }
    gfx_list_append(opaque, 0xD5020000u, 0, nullptr);
    mtxstk_load(&base);
}

int32_t signboard_touch(PlayState* play, const Vec3f* position) {
    SignboardActor* s = signboard_service();
    // Only records the request: the slot is filled when the put-up action runs. A refusal returns
    // 0 and changes nothing.
    if (s == nullptr || play == nullptr || sb_someone_near(play, position) || sb_free_slot(s) == nullptr) return 0;
    s->touch = *position;
    sound_source_se_start(87, position);
    s->action = kSignPutUp;
    return 1;
}

int32_t signboard_update_slots(PlayState*, const Vec3f* position) {
    SignboardActor* s = signboard_service();
    if (s == nullptr) return 0;
    int32_t br, bc, ur, uc;
    // A position off the field has no unit to take down.
    if (!sb_unit_of(position, &br, &bc, &ur, &uc) || sb_slot_busy_on(s, br, bc, ur, uc)) return 0;
    SignboardSlot* slot = sb_free_slot(s);
    if (slot == nullptr) return 0;
    sb_start_take_down(slot, br, bc, ur, uc);
    s->action = kSignWait;
    return 1;
}

void signboard_slot_step(SignboardSlot* slot) {
    if (slot->state == kSignSlotUp) {
        const int16_t before = slot->phase;
        slot->phase =
            static_cast<int16_t>(static_cast<uint16_t>(slot->phase) + static_cast<uint16_t>(slot->phase_step));
        const float sv = std::sin(slot->phase * 9.58738e-5f) * slot->amplitude;
        slot->scale = {0.01f - sv, 0.01f + sv, 0.01f - sv};
        // The 16-bit phase has wrapped through zero, so one swing is over. Amplitude goes 0.005,
        // 0.002, 0.0008, 0.00032, 0.000128, and the last is under the limit of 0.0002. With the
        // step growing from 6000 by 750 a swing, the four swings take 11, 10, 9 and 8 steps, 38 in
        // all.
        if (before < 0 && slot->phase >= 0) {
            slot->amplitude *= 0.4f;
            slot->phase_step = static_cast<int16_t>(slot->phase_step + 750);
        }
        if (std::fabs(slot->amplitude) < 0.0002f) slot->state = kSignSlotFree;
    } else if (slot->state == kSignSlotDown) {
        math_ease_f32(&slot->scale.x, 0.0f, 0.5f, 0.0006f, 0.001f);
        math_ease_f32(&slot->scale.y, 0.0f, 0.5f, 0.0006f, 0.001f);
        math_ease_f32(&slot->scale.z, 0.0f, 0.5f, 0.0006f, 0.001f);
        // All three axes start equal and are eased alike, so x speaks for the others.
        if (slot->scale.x <= 0.0f) slot->state = kSignSlotFree;
    }
}

void signboard_visibility_scan(SignboardActor* s, PlayState* play) {
    const Vec3f* centre_point = camera_center();
    Vec3f focus = centre_point != nullptr ? *centre_point : play->camera.center;
    focus.z -= sb_reg_or(4, 80);
    if (PlayerActor* p = player_lib_player(play); p != nullptr && p->action == 16) focus.z -= 40.0f;
    const int32_t fu = field_coord_to_unit(focus.x), fr = field_coord_to_unit(focus.z);
    // Picks the 2 by 2 blocks nearest the focus. Unit 37 is in block 2 at offset 5, under 8, so
    // columns 1 and 2 are scanned; unit 45, at offset 13, gives columns 2 and 3.
    const int32_t base_column = (fu >> 4) - ((fu & 15) < 8 ? 1 : 0);
    const int32_t base_row = (fr >> 4) - ((fr & 15) < 8 ? 1 : 0);
    const int32_t near_range = sb_reg_or(2, 5), far_range = sb_reg_or(3, 7);
    const bool settled = camera_mode_settled() != 0;
    for (int32_t i = 0; i < 4; i++) {
        SignboardVisible& v = s->visible[i];
        v = {};
        v.block_row = base_row + (i >> 1);
        v.block_column = base_column + (i & 1);
        const uint16_t* items = field_block_items(v.block_column, v.block_row);
        if (items == nullptr) continue;
        for (int32_t ur = 0; ur < 16; ur++)
            for (int32_t uc = 0; uc < 16; uc++) {
                if (!signboard_is_code(items[uc + 16 * ur])) continue;
                bool hidden = false;
                for (const SignboardSlot& slot : s->slots)
                    hidden |= slot.state != kSignSlotFree && slot.unit_row == ur && slot.unit_column == uc;
                if (hidden) continue;
                const int32_t dr = std::abs(sb_absolute(v.block_row, ur) - fr);
                const int32_t dc = std::abs(sb_absolute(v.block_column, uc) - fu);
                // Signs within the near range on both axes count as drawn with no projection test.
                // Those out to the far range must also have a point 40 above their ground on the
                // screen.
                bool drawn = dr <= near_range && dc <= near_range;
                Vec3f centre;
                field_unit_center_pos(&centre, v.block_column, v.block_row, uc, ur);
                if (!drawn && dr <= far_range && dc <= far_range) {
                    Vec3f raised = centre;
                    raised.y = m_collision_bg_ground_height(nullptr, &centre, 0.0f) + 40.0f;
                    drawn = sb_on_screen(play, raised);
                }
                // Comes last so that it can also drop a sign the near range had accepted.
                if (drawn && settled && camera_height_in_focus_range(centre.x, centre.z, 65.0f) != 0) drawn = false;
                if (drawn) v.rows[ur] = static_cast<uint16_t>(v.rows[ur] | (1u << uc));
            }
    }
}

bool signboard_is_visible(const SignboardActor* s, int32_t block_row, int32_t block_column, int32_t unit_row,
                          int32_t unit_column) {
    if (unit_row < 0 || unit_row > 15 || unit_column < 0 || unit_column > 15) return false;
    for (const SignboardVisible& v : s->visible)
        if (v.block_row == block_row && v.block_column == block_column) return (v.rows[unit_row] >> unit_column) & 1;
    return false;
}

bool signboard_find_front(SignboardActor* s, PlayState* play) {
    PlayerActor* p = player_lib_player(play);
    if (p == nullptr) return false;
    const Vec3f& me = p->actor.world.pos;
    const int32_t pu = field_coord_to_unit(me.x), pr = field_coord_to_unit(me.z);
    // The square of 55, the farthest a sign may be. It then shrinks to the best distance so far,
    // and an equal distance keeps the earlier sign.
    float best = 3025.0f;
    bool found = false;
    for (int32_t dr = -1; dr <= 0; dr++)
        for (int32_t dc = -1; dc <= 1; dc++) {
            const int32_t ur = pr + dr, uc = pu + dc;
            if (ur < 0 || uc < 0 || !field_unit_in_field(uc, ur, field_block_columns(), field_block_rows())) continue;
            const int32_t br = ur >> 4, bc = uc >> 4;
            if (!signboard_is_visible(s, br, bc, ur & 15, uc & 15)) continue;
            Vec3f centre;
            field_unit_center_pos(&centre, bc, br, uc & 15, ur & 15);
            // Only signs at a smaller z qualify, so the player has to stand on the front side. The
            // next test narrows this to 8192, or 45 degrees, either way.
            if (!(centre.z < me.z)) continue;
            const int16_t to_player = vec3_angle_y_to(&centre, &me);
            if (std::abs(static_cast<int32_t>(to_player)) > 8192) continue;
            // Zero when the player looks straight at the sign. With to_player 0, a player angle of
            // -32768 gives 0, while an angle of 0 wraps to -32768 and is refused. The limit of
            // 12530 is about 69 degrees.
            const auto facing = static_cast<int16_t>(to_player - p->actor.shape_angle.y - 0x8000);
            if (std::abs(static_cast<int32_t>(facing)) > 12530) continue;
            const float d = vec3_distance_sq(&centre, &me);
            if (!(d < best)) continue;
            best = d;
            found = true;
            // The target is written only for a match, so after a false return it still holds an
            // older sign.
            s->target_block_row = br;
            s->target_block_column = bc;
            s->target_unit_row = ur & 15;
            s->target_unit_column = uc & 15;
            s->target = centre;
            s->target_ground = m_collision_bg_ground_height(nullptr, &centre, 0.0f);
            s->target.y = s->target_ground;
        }
    return found;
}

int32_t signboard_talk_message(int32_t player_no) {
    // Sign codes have room for four players with eight designs each. Player 4 would start at 8 * 4
    // = 32, past the last design.
    if (player_no >= 4) return 12389;
    return sb_reg(90) != 0 ? 12389 : 12388;
}

bool signboard_write_design(SignboardActor* s, int32_t design) {
    uint16_t code = 0;
    // Reads the unit again because the menu was open in between; if no sign is there now, nothing
    // is written and no sound plays.
    if (!field_item_at(&code, s->target_block_column, s->target_block_row, s->target_unit_column, s->target_unit_row))
        return false;
    if (code < kSignboardFirst || code > kSignboardDefault) return false;
    sb_write_at(static_cast<uint16_t>(kSignboardFirst + design), s->target_block_row, s->target_block_column,
                s->target_unit_row, s->target_unit_column);
    sound_source_se_start(1121, &s->target);
    return true;
}
