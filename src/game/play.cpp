// The play state: init over the state heap, one frame of move then draw, and cleanup, with the
// steps of the field, environment, camera, collision, transitions, HUD, clock window, post office,
// train, balloons, board, link image and houses.
#include "game/play.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"

#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/game_arena.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_lib.h"
#include "game/m_field_make.h"
#include "game/m_scene.h"
#include "game/m_field_near.h"
#include "game/m_rumble.h"
#include "game/m_sound.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/svc_port.h"
#include "game/svc_menus.h"
#include "game/svc_player.h"
#include "console/gx/gx.h"
#include "game/boot.h"
#include "game/gfx_list.h"
#include "game/module_entry_points.h"
#include "game/transition.h"
#include "game/m_collision_bg.h"
#include "game/m_clock_window.h"
#include "game/m_hud.h"
#include "game/m_balloon.h"
#include "game/m_link.h"
#include "game/m_train.h"
#include "game/m_house.h"
#include "game/m_post_office.h"
#include "game/m_museum.h"
#include "game/m_notice.h"
#include "port/save/travel.h"
#include "game/m_time.h"
#include "game/m_weather.h"
#include "game/player_records.h"
#include "game/texanim.h"
#include "game/title.h"
#include "static/gamemath/matrix.h"
#include "framework/log/log.h"

#include <cstring>
#include <set>
#include <string>

// Runs the play state from entry to exit. play_init builds the scene over the state heap and
// installs play_main and play_cleanup; each frame play_main then reads the stick, moves the world,
// draws it and closes the frame. The scene number travels through the save header:
// play_goto_next_scene writes it and the next play_init reads it. Move and draw share the capture
// states and the submenu's process_state, which decide whether the world moves and whether it or a
// captured picture is shown. Debug register 80 of group 21 arms switches that skip single steps of
// the frame.
const SceneTableRow* play_scene_table[kSceneCount];
Arena* tovarin_arena = nullptr;
uint8_t play_scene_status[kSceneCount][4];

void play_data_tables(void) {
    data_type<SceneActorEntry>("SceneActorEntry", "i16 i16 i16 i16 i16 i16 i16 i16");
    // Kind 0 points at the player's SceneActorEntry, kind 1 at i16 profile ids, kind 2 at
    // SceneActorEntry records, kind 3 at a list nothing reads, kind 4 at SceneExit records; the
    // other kinds hold a word.
    data_type<SceneCommand>("SceneCommand", "u8 u8 u8 u8[5] word");
    data_type_terminator("SceneCommand", [](const void* c, uint32_t) {
        return static_cast<const SceneCommand*>(c)->kind == 10 ? 0u : 1u;
    });
    // What the kinds that point somewhere point at: a record of their type (of any type for kind
    // 3), or nothing; and the lists a command counts: control profiles (kind 1), actors (2) and
    // doors (4).
    data_type_check("SceneCommand", [](const void* record, std::string& reason) {
        const auto& c = *static_cast<const SceneCommand*>(record);
        // Leaving here for the kinds that hold a word also keeps the index into the five entries
        // of kTypes in range.
        if (c.kind > 4) return true;
        static const char* const kTypes[5] = {"SceneActorEntry", "i16", "SceneActorEntry", nullptr, "SceneExit"};
        // Kinds 0 and 3 are not held to their count byte, so for them a null pointer passes and
        // the length test below comes down to zero bytes.
        const uint64_t count = c.kind == 0 || c.kind == 3 ? 0 : c.count;
        const char* wanted = kTypes[c.kind];
        const DataType* held = data_type_at(data_file_type_at(c.ptr));
        if (c.ptr == nullptr && count == 0) return true;
        // The order of the tests matters: held is checked for null before its name or size is
        // read, and a null wanted (kind 3) accepts a record of any known type. The remainder
        // refuses a pointer into the middle of a record: SceneActorEntry is 16 bytes, so 40 bytes
        // left leave 8 over and fail.
        if (c.ptr != nullptr && (held == nullptr || (wanted != nullptr && (held->name != wanted ||
                                                                           data_file_bytes_at(c.ptr) % held->size)))) {
            reason = "a command of kind " + std::to_string(c.kind) + " points at " +
                     (held == nullptr ? std::string("no record") : held->name + " bytes") + " where it reads " +
                     (wanted != nullptr ? std::string(wanted) + " records" : std::string("a record"));
            return false;
        }
        // The list may be longer than the count but not shorter: three actor entries need at least
        // 48 bytes from the pointer on. A null pointer with a count above zero falls through to
        // the error below.
        if (c.ptr != nullptr && data_file_bytes_at(c.ptr) >= count * held->size) return true;
        reason = "a command of kind " + std::to_string(c.kind) + " counts " + std::to_string(count) +
                 " records that its list does not hold";
        return false;
    });
    data_type<SceneExit>("SceneExit", "i32 u8 u8 i16 i16 i16 i16 u16 u8 u8[3]");
    data_type<SceneTableRow>("SceneTableRow", "ref:SceneActorEntry ref:SceneActorEntry u8#1 ref:SceneCommand");
    data_table("play_scene_table", "ref:SceneTableRow", play_scene_table);
}

namespace {

constexpr uint16_t kPadDownButton = 0x0400;

void close_frame(GameState* state) {
    game_frame_close_debug(state, state->graph);
    game_frame_close(state->graph);
}

// The frame's combined viewing-and-projection matrix (culling, screen positions) and the billboard
// matrix, set as segment 7: the view's rotation transposed (its inverse) without its translation, so
// that a model drawn after it faces the camera; its third row is the camera's z axis in the world.
void play_view_matrices(PlayState* play) {
    const View& v = play->view;
    Matrix4f viewing, projection;
    uint16_t normalisation;
    mtxf_look_at(&viewing, v.eye.x, v.eye.y, v.eye.z, v.center.x, v.center.y, v.center.z, v.up.x, v.up.y, v.up.z);
    // Width over height, cast before dividing so that the fraction survives: a 640 by 480 view
    // gives 1.333, where whole numbers would give 1. The view's rectangle must have a height other
    // than zero.
    const float aspect =
        static_cast<float>(v.rect.right - v.rect.left) / static_cast<float>(v.rect.bottom - v.rect.top);
    mtxf_perspective(&projection, &normalisation, v.fovy, aspect, v.near_z, v.far_z, v.scale);
    mtx_multiply(&projection, &viewing, &play->view_projection[0]);
    Matrix4f& billboard = play->view_projection[1];
    // The loop below fills only the upper 3 by 3 part, so the fourth row and column stay those of
    // the identity. That is what drops the view's translation.
    mtxf_identity(&billboard);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) billboard.m[r][c] = viewing.m[c][r];
    GraphContext* graph = play->state.graph;
    // The matrix is taken from the tail of the opaque list's own arena, away from the commands
    // that grow at its head, because the commands refer to it by address and it must last as long
    // as they do.
    auto* fixed = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
    // When the arena has no room, view_projection is already up to date for culling, but
    // billboard, billboard_fixed and segment 7 stay as they were.
    if (fixed == nullptr) return;
    mtxf_to_fixed(&billboard, fixed);
    play->billboard = billboard;
    play->billboard_fixed = fixed;
    // Segment 7: the billboard matrix the models that face the camera load.
    const GfxCommand billboard_segment = gfx_segment(7, fixed, sizeof(Q64Mtx), GfxShows::data);
    gfx_list_append(graph_list(graph, kListPreShadow), billboard_segment);
    gfx_list_append(graph_list(graph, kListOpaque), billboard_segment);
}

// A sub-list in the opaque list: a branch over it, its commands, an end command. Returns its start.
GfxCommand* sub_list_begin(GraphContext* graph, GfxCommand** branch) {
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    *branch = gfx_list_cursor(opaque);
    // This is only a placeholder without a target, as the length of the sub-list is not known yet.
    // sub_list_end overwrites it through the pointer handed back in branch.
    gfx_list_append(opaque, kGfxBranchList, 0, nullptr);
    return gfx_list_cursor(opaque);
}
// Must be paired with sub_list_begin, with the sub-list's commands written to the opaque list in
// between. Without the rewritten branch the opaque list would run into the sub-list itself instead
// of passing over it.
void sub_list_end(GraphContext* graph, GfxCommand* branch) {
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // The position is taken before the end command is appended, so end is that command and end + 1
    // is the first one after the sub-list, where the branch has to land.
    GfxCommand* end = gfx_list_cursor(opaque);
    gfx_list_append(opaque, kGfxEndList, 0, nullptr);
    // The placeholder is rewritten only if the whole command lies inside the arena's buffer, since
    // a cursor can be handed out when the list is already full.
    if (reinterpret_cast<uint8_t*>(branch + 1) <= opaque->base + opaque->size)
        *branch = gfx_command(kGfxBranchList, gfx_addr32(end + 1), end + 1);
}

// A step is skipped only while register 80 holds 10 and the step's own register holds 0. With any
// other value in register 80 nothing is skipped, whatever the switches say.
bool debug_frame_step_off(int index) { return debug_reg(21, 80) == 10 && debug_reg(21, index) == 0; }

// play_init puts this in extra_proc so that the field holds a callable function from the start.
void empty_extra_proc(PlayState*) {}

// Static because the picture outlives its frame: it is copied in one frame and read as the
// backdrop in later ones. GX needs 32-byte alignment for copy targets and for display lists. At
// two bytes a pixel the picture takes 614,400 bytes.
alignas(32) uint16_t capture_texture[640 * 480];
alignas(32) uint8_t capture_gx_list[320];

} // namespace

// Any number not listed gives 0. play_set_scene relies on this, as it passes the scene on even
// when it lies outside the table.
uint8_t play_scene_sound_kind(int32_t scene) {
    switch (scene) {
    case 6:
    case 9:
    case 12:
    case 14:
    case 18:
    case 21:
    case 31:
    case 41:
    case 51: return 2;
    case 17:
    case 22:
    case 23:
    case 24:
    case 25:
    case 29:
    case 40:
    case 47: return 3;
    case 20: return 1;
    default: return 0;
    }
}

// play->scene_data must be set before the call. All defaults are written before the scene's
// commands run, because a clear made after them would wipe what they set. With null scene_data the
// defaults stand and the placement has no player entry and no actors.
void play_scene_reset(PlayState* play) {
    play->placement = {};
    play->scene_word = 0;
    scene_banks_init(play, &play->bank_list);
    light_context_init(&play->lights);
    play->scene_byte = 0;
    common_block_clear_service_pointers();
    play->doors = nullptr;
    play->door_count = 0;
    // A scene whose data sets no lighting kind is lit as kind 0, not as the scene left.
    common_data.rt.lighting_kind = 0;
    if (play->scene_data != nullptr && play->scene_data->commands != nullptr) {
        scene_run_data(play, play->scene_data->commands);
    } else if (play->scene_data != nullptr) {
        // A row without commands gives the placement directly.
        play->placement.player = play->scene_data->player;
        play->placement.entries = play->scene_data->entries;
        play->placement.entry_count = play->scene_data->entry_count;
    }
    scene_banks_mark_resident(&play->bank_list);
}

namespace {

// A scene that the game data does not hold leaves play with nothing to build or show: said once
// per scene, as an error that names it.
void play_report_missing_scene(int32_t scene) {
    static std::set<int32_t> reported;
    // insert reports false in second when the number is already in the set, so a repeated entry
    // leaves without logging.
    if (!reported.insert(scene).second) return;
    nimbrel::log::log("game", nimbrel::log::Level::error,
                      "The game data holds no scene {}: play cannot enter it and shows nothing", scene);
}

} // namespace

void play_set_scene(PlayState* play, int32_t scene) {
    play->scene = static_cast<int16_t>(scene);
    // The test uses the full 32-bit number, not the 16-bit copy stored above: 65536 is stored as 0
    // but still counts as unknown here. Valid numbers run from 0 to 63. An unknown scene gets null
    // status and data and goes through the same reset as the others.
    const bool known = scene >= 0 && scene < kSceneCount;
    play->scene_status = known ? play_scene_status[scene] : nullptr;
    if (play->scene_status != nullptr) play->scene_status[3] = 0;
    play->scene_data = known ? play_scene_table[scene] : nullptr;
    if (play->scene_data == nullptr) play_report_missing_scene(scene);
    // Comes after scene_data is set, as the reset reads its commands or placement from there.
    play_scene_reset(play);
    sound_set_scene_mode(play_scene_sound_kind(scene));
    // Every scene starts with its main light on.
    common_data.rt.main_light_switch = 1;
}

void play_pause_clear(PlayPause* pause) { *pause = {}; }

// Returns 1 when the world may move this frame. R held with a press of down toggles the pause.
// While paused, Z held with a press of R lets one frame through, and keeping both held lets
// further single frames through each time the timer passes 8.
int32_t play_pause_check(PlayPause* pause, const GamePad* pad) {
    const uint16_t held = pad->now.buttons, pressed = pad->on.buttons;
    if ((held & kPadR) && (pressed & kPadDownButton)) pause->paused = !pause->paused;
    const bool z_and_r = (held & kPadZ) && (held & kPadR);
    // The frame of the R press itself does not count. With a frame factor of 2 the timer reads 2,
    // 4, 6, 8 and 10 over the next five frames; 8 is not above 8, so the fifth lets a frame
    // through and starts again from 0.
    if (z_and_r && !(pressed & kPadR)) pause->timer += static_cast<float>(graph_context()->frame_factor);
    if (!pause->paused) {
        pause->timer = 0.0f;
        return 1;
    }
    if (!(held & kPadZ)) return 0;
    if (pressed & kPadR) {
        pause->timer = 0.0f;
        return 1;
    }
    if (z_and_r && pause->timer > 8.0f) {
        pause->timer = 0.0f;
        return 1;
    }
    return 0;
}

// The fortune told is good for the day of its talk stamp: on another day it is cleared.
void play_daily_flag_check(void) {
    uint8_t* record = player_current();
    if (record == nullptr || record[kPrFortune] == 0) return;
    const RtcDateTime& now = game_clock().now;
    if (now.month < 1 || now.month > 12 || now.day < 1 || now.day > 31) return; // no date yet
    // The stamp lies inside a plain byte record, which promises no alignment for an RtcDateTime,
    // so it is copied out before its fields are compared.
    RtcDateTime told;
    std::memcpy(&told, player_talk_stamp(record), sizeof told);
    if (!rtc_equal_fields(&told, &now, kRtcSameDay)) record[kPrFortune] = 0;
}

void play_move_world(PlayState* play) {
    play->state.debug_progress = 0x8F01;
    submenu_check_open_button(&play->submenu);
    if (!play->submenu.process_state) {
        demo_frame();
        event_manager_frame(play->event_record);
    }
    demo_request_count_clear();
    submenu_manager_step(&play->submenu);
    // process_state is read a second time because submenu_manager_step may have changed it since
    // the test above. A menu that starts there stops the actors in the same frame, although the
    // events have already run.
    if (play->submenu.process_state) {
        rumble_pause(kRumbleStopMenu);
    } else {
        play->frame_counter++;
        rumble_update(kRumbleStopMenu);
        // The check works on the colliders gathered since the last clear, and the list is emptied
        // before the actors move. Clearing first would leave the check with nothing to compare.
        collider_check_run(play, &play->collision_check);
        collider_check_list_clear(play, &play->collision_check);
        play->state.debug_progress = 0x9000;
        m_actor_move_all(play, &play->actors);
        play->state.debug_progress = 0x9101;
        m_collision_bg_update_temp_obstacles();
        mMsg_frame(play);
    }
    colour_fade_update(&play->fade_overlay, game_frame_divisor());
}

void play_move(PlayState* play) {
    // An open host menu stops all movement, the environment and HUD included, but play_main still
    // goes on to draw the frame.
    if (host_menu_open) return;
    play->state.debug_progress = 0x8D01;
    play_daily_flag_check();
    bool may_move = true;
    // The pause is read from the second pad, and only when the flag is 2 or more; below that the
    // world is free to move.
    if (zazivuve_flag >= 2) may_move = play_pause_check(&play->pause, &play->state.pads[1]) != 0;
    if (may_move) {
        play_transition_step(play);
        play_capture_step(play);
        // Both steps above run first, so a capture that has reached state 3 by now holds the world
        // still in this same frame.
        if (play->capture_state != 3) play_move_world(play);
    }
    // This depends on the menu alone, not on may_move: the camera, train and balloon steps still
    // run while the debug pause holds the actors. The steps after this block run even with a menu
    // open.
    if (!play->submenu.process_state) {
        texanim_counter_step(play);
        play->state.debug_progress = 0x9201;
        play_camera_step(play);
        post_office_frame(play);
        train_step(play);
        balloon_step(play);
        env_room_light_move(play);
    }
    play->state.debug_progress = 0x9300;
    env_move(play, &play->env);
    wind_move();
    hud_move(play);
    clock_window_move(play);
    title_demo_step(play);
    play->state.debug_progress = 0x9500;
}

GfxCommand* play_list_setup(PlayState* play, GfxCommand* cursor) {
    const LightContext& l = play->lights;
    return gfx_set_fog(cursor, l.fog_colour[0], l.fog_colour[1], l.fog_colour[2], 0, l.fog_near, l.fog_far);
}

void play_capture_commands(GfxCommand** cursor, void* texture) {
    // The copy is recorded, not carried out here, so that it happens when the graphics list
    // reaches it, after the scene has been drawn.
    gx_begin_display_list(capture_gx_list, sizeof capture_gx_list);
    gx_set_texture_copy_source(0, 0, 640, 480);
    gx_set_texture_copy_destination(640, 480, 4, false);
    static const uint8_t kNoSamples[12][2] = {};
    static const uint8_t kNoFilter[7] = {};
    gx_set_copy_filter(0, kNoSamples, false, kNoFilter);
    gx_copy_efb_to_texture(texture, false);
    // The recorded size is added into the low part of the command word below. If all 320 bytes
    // (0x140) were used, the word would be 0xDE020140.
    const uint32_t size = gx_end_display_list();
    *(*cursor)++ = gfx_command(0xDE020000u + size, gfx_addr32(capture_gx_list), capture_gx_list);
}

// Writes ten commands through the cursor without checking for room, so the list behind it must
// have space for them.
GfxCommand* play_capture_backdrop(GfxCommand* cursor, const void* texture) {
    // The capture as it lies in memory: a 640 x 480 RGB565 texture in GX layout, taken whole as
    // tile 0 and copied texel for texel over the whole 640 x 480 screen (the copy cycle draws one
    // texel more right and below than the rectangle's lower-right corner says).
    constexpr uint32_t kRgb565 = 4u << 21 | 2u << 19, kNativeImage = 1u << 18;
    constexpr uint32_t kWidth = 640, kHeight = 480;
    constexpr uint32_t kCopyCycle = 0x00A00C30u; // one primitive, copy cycle, point sampling
    const auto put = [&cursor](uint32_t w0, uint32_t w1, const void* ptr = nullptr) {
        *cursor++ = gfx_command(w0, w1, ptr);
    };
    put(0x00000000u, 0xAC5701u);
    put(kGfxPipeSync, 0);
    put(0xEF000000u | kCopyCycle, 0);
    // The width is stored less one, as 639, and the height in groups of four rows less one: 480 /
    // 4 - 1 = 119.
    put(0xFD000000u | kRgb565 | kNativeImage | (kHeight / 4 - 1) << 10 | (kWidth - 1), gfx_addr32(texture), texture);
    put(0xD2000000u, 0); // tile 0: the image, clamped
    // Corners are given in quarter pixels, so the lower right one is 639 * 4 = 2556 across and 479
    // * 4 = 1916 down.
    put(0xE4000000u | ((kWidth - 1) * 4) << 12 | (kHeight - 1) * 4, 0);
    put(0xE1000000u, 0);                   // from texel (0, 0)
    // Each half of the word holds a step with ten fraction bits, so 1024 means 1.0.
    put(0xF1000000u, 1u << 26 | 1u << 10); // one texel per pixel across and down
    put(kGfxPipeSync, 0);
    put(0x00000000u, 0xAC5700u);
    return cursor;
}

void play_debug_text(GraphContext*) {
    char line[64];
    // The precision cuts the text at 19 characters, which with the brackets and label makes 30 at
    // most, well within the 64 bytes. A null copydate_text prints as empty.
    std::snprintf(line, sizeof line, "[CopyDate:%.19s]",
                  copydate_text != nullptr ? static_cast<const char*>(copydate_text) : "");
    engine_print_at(130, 370, "%s", line);
    static const char date_text[1] = "", creator_text[1] = "";
    engine_print_at(130, 384, "[Date:%s]", date_text);
    engine_print_at(130, 398, "[Creator:%s]", creator_text);
}

int32_t play_draw_scene(PlayState* play, GraphContext* graph, GraphContext*) {
    if (!debug_frame_step_off(92)) {
        GfxCommand* branch = nullptr;
        GfxCommand* start = sub_list_begin(graph, &branch);
        gfx_list_append(graph_list(graph, kListOpaque), 0x00000000u, 0xAC5701u, nullptr);
        {
            // The transition, the colour fade and the screen fill, called from the overlay list
            // before anything else is drawn there.
            TwoEndArena* opaque = graph_list(graph, kListOpaque);
            GfxCommand* cursor = gfx_list_cursor(opaque);
            play_transition_draw(play, &cursor);
            colour_fade_draw(&play->fade_overlay, &cursor);
            gfx_set_fade_colour(&cursor, play->fill_colour);
            // The drawing functions moved only the local cursor. The list's head must follow it,
            // or the next append would overwrite their commands.
            opaque->head = reinterpret_cast<uint8_t*>(cursor);
        }
        sub_list_end(graph, branch);
        gfx_list_append(graph_list(graph, kListOverlay), kGfxCallList, gfx_addr32(start), start);
    }
    if (play->capture_state == 3) {
        play_capture_grid_draw(play);
        return 1;
    }
    // The submenu's capture goes from 1 (asked for) to 2 once the copy is listed below, and to 3
    // at the next draw, when the picture replaces the world. Each of the two moves negates the
    // same debug register, so it ends with its first value: 5 becomes -5, then 5 again.
    if (play->submenu.capture_state == 2) {
        play->submenu.capture_state = 3;
        debug_reg(1, 3) = static_cast<int16_t>(-debug_reg(1, 3));
    } else if (play->submenu.capture_state >= 5) {
        play->submenu.capture_state = 0;
    }
    // Tested after the change above, so the call that turns 2 into 3 already shows the backdrop.
    // The world is not drawn again until the state leaves 3.
    if (play->submenu.capture_state == 3) {
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        GfxCommand* cursor = gfx_list_cursor(opaque);
        opaque->head = reinterpret_cast<uint8_t*>(play_capture_backdrop(cursor, capture_texture));
        return 1;
    }
    if (!debug_frame_step_off(85)) {
        m_actor_draw_all(play, &play->actors);
        camera_draw_debug();
        mMsg_draw(play);
    }
    if (!debug_frame_step_off(93)) debug_display_draw(play);
    // Placed after the actors and messages so that they are in the picture. One copy serves both
    // requests, but a call moves only one state on, the submenu's first.
    if (play->submenu.capture_state == 1 || play->capture_state == 1) {
        GfxCommand* branch = nullptr;
        GfxCommand* start = sub_list_begin(graph, &branch);
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        GfxCommand* cursor = gfx_list_cursor(opaque);
        play_capture_commands(&cursor, capture_texture);
        opaque->head = reinterpret_cast<uint8_t*>(cursor);
        sub_list_end(graph, branch);
        gfx_list_append(graph_list(graph, kListLate), kGfxCallList, gfx_addr32(start), start);
        if (play->submenu.capture_state == 1) {
            play->submenu.capture_state = 2;
            debug_reg(1, 3) = static_cast<int16_t>(-debug_reg(1, 3));
        } else {
            play->capture_state = 2;
        }
    }
    return 1;
}

void play_draw(PlayState* play) {
    GraphContext* graph = play->state.graph;
    const uint8_t* clear = play->env.current.clear_colour;
    const bool lit = camera_field_kind() == 0 && event_get_demo_play_no() != -9;
    gfx_frame_setup(graph, lit ? clear[0] : 0, lit ? clear[1] : 0, lit ? clear[2] : 0);
    if (debug_reg(21, 80) != 10 || debug_reg(21, 82) != 0) {
        // The fog is written into each of these lists because the scene's models are spread over
        // them. It has to come first, before any drawing command is added.
        for (GraphList list : {kListOpaque, kListTranslucent, kListPreShadow, kListPostShadow}) {
            TwoEndArena* l = graph_list(graph, list);
            l->head = reinterpret_cast<uint8_t*>(play_list_setup(play, gfx_list_cursor(l)));
        }
        view_apply(&play->view, 15);
        // Must precede play_draw_scene: the models that face the camera need segment 7 to be set
        // earlier in their list, and culling needs this frame's view_projection.
        play_view_matrices(play);
        play_draw_scene(play, graph, graph);
        if (debug_reg(21, 80) != 10 || debug_reg(21, 89) != 0) {
            hud_draw(play);
            clock_window_draw(play);
            submenu_draw(&play->submenu, play);
        }
    }
    if (zazivuve_flag != 0 && event_get_demo_play_no() != 0) play_debug_text(graph);
}

void play_main(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    // These marks rise through the frame, from 0x6E00 here to 0xBE00 at the end, with play_move's
    // values in between, so the last one written shows how far the frame got.
    state->debug_progress = 0x6E00;
    // The result is dropped on purpose: the call matters for advancing the random sequence once
    // per frame.
    random_float01();
    state->debug_progress = 0x7800;
    pad_play_update(play);
    state->debug_progress = 0x8200;
    debug_display_clear();
    // Runs once when register 80 is set to 10. Every step is switched on first, so arming alone
    // hides nothing, and 10 in register 94 marks this as done so that switches changed later are
    // not overwritten.
    if (debug_reg(21, 80) == 10 && debug_reg(21, 94) != 10) {
        for (int i = 81; i <= 93; i++) debug_reg(21, i) = 1;
        debug_reg(21, 84) = 3;
        debug_reg(21, 90) = 15;
        debug_reg(21, 94) = 10;
    }
    state->debug_progress = 0x8C00;
    if (!debug_frame_step_off(81)) play_move(play);
    state->debug_progress = 0xAA00;
    play_draw(play);
    state->debug_progress = 0xB400;
    close_frame(state);
    state->debug_progress = 0xBE00;
}

void play_env_init(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    env_init(play, &play->env);
}

void play_goto_next_scene(PlayState* play) {
    // The old number must be saved before the next line replaces it. next_scene has to be set by
    // then, since play_init enters whatever scene the save header holds.
    common_data.rt.previous_scene = static_cast<int32_t>(common_data.save.header.scene);
    common_data.save.header.scene = static_cast<uint32_t>(play->next_scene);
    game_goto_play(&play->state);
}

void play_init(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    game_heap_resize(state, -256000);
    common_data.rt.play_flag = 0;
    field_place_state_step();
    clock_init();
    sound_set_mute_flag(0);
    // Any event scene holds growth while the field is built below. Only event scene 2 is ended,
    // and its hold lifted, at the end of this function.
    if (common_data.rt.event_scene != 0) common_data.rt.growth_hold = 1;
    title_demo_clock_restore();
    clock_update_term();
    player_lib_scene_reset();
    submenu_pre_init();
    demo_reset();
    // The scene start: no full set-up in the start-of-play scenes (15, 16, 19, 27, 28, 34, 49).
    event_setup_new_town(play->event_record);
    view_ct(&play->view, state->graph);
    camera_ct(play);
    collider_check_list_ct(play, &play->collision_check);
    m_collision_bg_move_reset();
    m_collision_bg_clear_inner_area();
    m_collision_bg_clear_temp_obstacles();
    play->reset_byte = 0xFF;
    play_set_scene(play, static_cast<int32_t>(common_data.save.header.scene));
    submenu_manager_clear(&play->submenu);
    play->submenu.capture_state = 0;
    gfx_image_pair_clear(&play->capture_image);
    gfx_image_desc_init(&play->capture_image, 640, 480, nullptr, 0);
    gfx_image_desc_init_b(&play->capture_image, 640, 480, nullptr, 0, 0);
    play->capture_state = 0;
    play->transition_state = 0;
    play->transition_request = 1;
    // 0xFF means that no transition was chosen, which gives type 1. The choice is used up by
    // writing 0xFF back: a stored 3 gives type 3 for this entry, and the next one gets 1 unless
    // something is stored again.
    const uint8_t next = common_data.rt.next_transition;
    play->transition_type = next == 0xFF ? 1 : next;
    common_data.rt.next_transition = 0xFF;
    play->transition.kind = -1;
    colour_fade_init(&play->fade_overlay);
    colour_fade_set_type(&play->fade_overlay, 7);
    colour_fade_set_colour(&play->fade_overlay, 0xA0A0A0FFu);
    colour_fade_start(&play->fade_overlay);
    play_pause_clear(&play->pause);
    mtxstk_init(state);
    state->main = play_main;
    state->cleanup = play_cleanup;
    play->fill_colour = 0;
    // The game arena takes the rest of the state heap.
    const int32_t rest = game_heap_free_bytes(state);
    if (rest > 16) {
        auto* base = static_cast<uint8_t*>(two_end_arena_alloc_tail(&state->heap, static_cast<uint32_t>(rest)));
        if (base != nullptr) {
            // Rounds up to a multiple of 16, which can cost up to 15 bytes; hence the test for
            // more than 16. A base of 0x1004 becomes 0x1010, and the 12 bytes passed over are
            // taken off the size given to the arena.
            auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t{15});
            game_arena_init(aligned, static_cast<uint32_t>(rest - (aligned - base)));
        }
    }
    if (tovarin_arena == nullptr) tovarin_arena = game_arena_record();
    play_running = play;
    field_make(play);
    play_env_init(state);
    museum_scene_setup(play);
    // Entering the island cottage: its pests are reckoned from today on.
    cottage_pest_date_now(play->scene);
    // Needs placement.player, which play_set_scene has filled from the scene's data, and comes
    // after the field and environment are made.
    m_actor_lists_ct(play, &play->actors, play->placement.player);
    scene_bank_regions_split(play);
    scene_pending.scene_plus_1 = 0;
    play->extra_proc = empty_extra_proc;
    mMsg_play_init();
    event_manager_frame(play->event_record);
    title_demo_setup(play);
    balloon_init(play);
    board_update(play);
    clock_window_init(play);
    hud_init(play);
    if (common_data.rt.event_scene == 2) {
        common_data.rt.event_scene = 0;
        common_data.rt.growth_hold = 0;
    }
    link_image_prepare();
}

void play_cleanup(GameState* state) {
    auto* play = reinterpret_cast<PlayState*>(state);
    mMsg_play_cleanup();
    clock_window_free(play);
    // The graph's hook is removed before the rest is torn down, so that it cannot be called for a
    // play that is going away.
    state->graph->pre_submit = nullptr;
    state->graph->pre_submit_user = nullptr;
    play->submenu.capture_state = 0;
    gfx_image_pair_release(&play->capture_image);
    collider_check_list_dt(play, &play->collision_check);
    // State 3 is the one in which play_draw_scene draws the grid, and only then is there one to
    // free.
    if (play->capture_state == 3) {
        play_capture_grid_free(play);
        play->capture_state = 0;
    }
    if (play->transition_state == 3) play_transition_end(play);
    // The actors go while the menu overlay, the field and the arena still exist, since their own
    // clean-up may reach for them.
    m_actor_delete_all(&play->actors, play);
    event_item_sweep();
    npc_event_slots_clear();
    npc_special_slots_clear();
    play->reset_byte = 0xFF;
    submenu_release_overlay(&play->submenu);
    player_lib_scene_cleanup();
    house_select_current();
    // Furniture moved in this scene counts towards the player's luck from now on.
    house_luck_update(common_data.rt.player_no);
    field_release();
    toNextLand();
    link_image_free();
    // Cleared only if it still points at this play, so that a pointer set for another one is kept.
    if (play_running == play) play_running = nullptr;
    if (tovarin_arena == game_arena_record()) tovarin_arena = nullptr;
    // Comes last, after every step that may still give back or read memory from the arena.
    game_arena_cleanup();
}

// The pad's stick is read first and handed over by address, so the touch controls can replace it.
// pad_touch_update must run before pad_touch_to_stick, which works from the touch state of this
// frame. play_main calls this before play_move, so the actors see the new stick values.
void pad_play_update(PlayState* play) {
    int32_t x = pad_stick_x(), y = pad_stick_y();
    pad_touch_update(play);
    pad_touch_to_stick(play, &x, &y);
    pad_stick_process(&play->stick, static_cast<float>(x), static_cast<float>(y));
}

namespace least {
int32_t play_scene_entry_flag(void) {
    LEAST_FORM_REACHED();
    return 1;
}
} // namespace least
LEAST_FORM_SLOT(13, play_scene_entry_flag);
