/*
 * Keeps up to four house statues alive in one actor, drawing the same skeleton once for each house
 * that passes statue_present. The house number n ties everything together: it picks the spot, the
 * house and player records, the textures and the sparkle timer. The constructor raises the ground
 * units under the statues, clears items off them and sets the pose; after that each move runs the
 * animation and the sparkle timers. A reading starts in statue_read, which stores the house in
 * reading before it queues statue_read_start, and both use that number while the talk lasts.
 */
#include "actor/structure/ac_statue.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "effect/ef_service.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_house.h"
#include "game/m_lib.h"
#include "game/svc_messages.h"
#include "game/m_player_lib.h"
#include "game/m_police.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "static/gamemath/matrix.h"

#include <cstdlib>

// Indexed by house number, so the order has to follow the house records. The offsets are in world
// units.
const StructureOffset statue_spots[kStatues] = {{0.0f, 200.0f}, {200.0f, 200.0f}, {-40.0f, 280.0f}, {160.0f, 280.0f}};
const void* statue_textures[2][32];

void statue_data_tables(void) {
    // Both tables in a row: texture B of model n is entry 32 + n.
    data_table_declare("statue_textures", "ref", statue_textures, 2 * 32, nullptr);
}

namespace {

constexpr uint32_t kGfxEnvColour = 0xFB000000u;
constexpr uint32_t kStatueTalkColour = demo_window_rgba(185, 60, 40, 255);
// Compared with a three-bit field of the house's status byte, so it has to stay within 0-7.
constexpr int32_t kFinalStage = 4;

struct StatueRank {
    uint32_t prim, env;
    float scale;
    // The middle of the sparkle area and its full width on each axis, both measured from the
    // statue's spot.
    Vec3f sparkle_base, sparkle_spread;
    // The wait between two sparkles is the base plus a random part of the span: 5 to 15 for rank
    // 0, 30 to 90 for rank 3.
    float interval_base, interval_span;
};
// Indexed by the two-bit rank, so four rows cover every value. Going down the table the statues
// get smaller and sparkle less often.
constexpr StatueRank kRanks[4] = {
    {structure_rgba(255, 255, 0, 255), structure_rgba(100, 30, 0, 255), 1.0f, {1, 68, 14}, {26, 42, 0}, 5, 10},
    {structure_rgba(200, 200, 255, 255), structure_rgba(80, 80, 100, 255), 0.85f, {1, 62, 12}, {23, 38, 0}, 15, 30},
    {structure_rgba(255, 100, 50, 255), structure_rgba(40, 20, 0, 255), 0.7f, {1, 56, 10}, {20, 34, 0}, 20, 40},
    {structure_rgba(0, 255, 40, 255), structure_rgba(0, 30, 30, 255), 0.55f, {1, 50, 8}, {17, 30, 0}, 30, 60},
};

// What the joint callback needs of the statue being drawn.
struct StatueDraw {
    PlayState* play;
    int32_t model;
    const StatueRank* rank;
};

StatueActor* statue(Actor* actor) { return reinterpret_cast<StatueActor*>(actor); }

// One byte holds two values: the rank in bits 6-7 and the stage in bits 3-5. 0xA0, for example, is
// rank 2 and stage 4.
uint8_t house_status(int32_t house) { return house_record(house)[kHouseSize]; }

// The height is the actor's own, so all the statues stand on one level, whatever the ground at
// their spots.
Vec3f spot_of(const StatueActor* s, int32_t n) {
    const Vec3f& at = s->structure.actor.world.pos;
    return {at.x + statue_spots[n].x, at.y, at.z + statue_spots[n].z};
}

// The owner's name into insert word 0, then the talk's settings.
void statue_read_start(Actor* actor, PlayState* play) {
    const int32_t owner = house_owner_player(statue(actor)->reading);
    uint8_t name[8];
    // With an owner outside 0-3 or no name found, insert word 0 is not written and the talk still
    // goes on.
    if (owner >= 0 && owner <= 3 && player_name_of(name, owner)) mMsg_set_insert_word(0, name, 8);
    demo_set_talk_turn_param(0);
    demo_set_talk_message(kStatueMessage);
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kStatueTalkColour);
}

// The structure's action, with two halves: while the talk runs it only turns the player, otherwise
// it looks for a button press in front of a statue.
void statue_read(StructureActor* structure, PlayState* play) {
    StatueActor* s = reinterpret_cast<StatueActor*>(structure);
    Actor* player = structure_player(play);
    if (player == nullptr) return;
    if (demo_is_running(8, &structure->actor)) {
        const Vec3f spot = spot_of(s, s->reading);
        int16_t yaw = player->shape_angle.y;
        // Eases a copy of the yaw toward the statue being read and hands it over as a pose with
        // just the Y angle flagged, so the player turns over several frames instead of snapping
        // round.
        math_ease_angle(&yaw, vec3_angle_y_to(&player->world.pos, &spot), 0.3f, 4096, 1);
        const RotAngles angle{0, yaw, 0};
        player_set_pose(play, nullptr, &angle, kPlayerPoseAngleY);
        return;
    }
    // 0x8000 is a half turn, so the player must face within 45 degrees of -z. The value is widened
    // first, so that a yaw of -32768 gives 32768 and passes.
    if (!pad_is_pressed(0x8000) || std::abs(static_cast<int32_t>(player->shape_angle.y)) < 0x6000 ||
        demo_talk_partner() != nullptr)
        return;
    for (int32_t n = 0; n < kStatues; n++) {
        if (!statue_present(n)) continue;
        const Vec3f spot = spot_of(s, n);
        // The player has to be within 50 units and on the statue's +z side, no more than about 34
        // degrees off its middle line: 6144 still passes, 6145 does not.
        if (vec3_distance_xz(&player->world.pos, &spot) > 50.0f ||
            std::abs(static_cast<int32_t>(vec3_angle_y_to(&spot, &player->world.pos))) >= 6145)
            continue;
        // A visit that is still due takes the place of the reading: the reaction is set and no
        // talk is queued.
        if (common_data.rt.player.unsaved_quit_visit_due == 1) {
            common_data.rt.player.unsaved_quit_reaction = 4;
            return;
        }
        // Set before the request, because statue_read_start and the turning above look up the
        // house through it. The first statue that fits ends the search, so one press queues one
        // talk.
        s->reading = n;
        demo_queue_request(8, &structure->actor, &statue_read_start);
        return;
    }
}

void statue_sparkle(StatueActor* s, PlayState* play, int32_t n, int32_t rank) {
    const StatueRank& r = kRanks[rank];
    const Vec3f spot = spot_of(s, n);
    mtxstk_push();
    mtxstk_translate(spot.x, spot.y, spot.z, 0);
    // Each axis is spread by half its width either way: rank 0 gives x from -12 to 14, y from 47
    // to 89 and z fixed at 14.
    const Vec3f point{r.sparkle_base.x + (random_float01() - 0.5f) * r.sparkle_spread.x,
                      r.sparkle_base.y + (random_float01() - 0.5f) * r.sparkle_spread.y,
                      r.sparkle_base.z + (random_float01() - 0.5f) * r.sparkle_spread.z};
    Vec3f at;
    mtxstk_transform_point(&point, &at);
    // Without the effect service no sparkle is made, yet statue_sparkles restarts the timer all
    // the same.
    if (effect_service_table* effects = service_table_pointers().effect_service)
        effects->make(kStatueSparkleEffect, &at, 1, 0, play, kStatueItem, static_cast<int16_t>(rank), 0);
    mtxstk_pop();
}

void statue_sparkles(StatueActor* s, PlayState* play) {
    for (int32_t n = 0; n < kStatues; n++) {
        if (!statue_present(n)) continue;
        float& timer = s->sparkle_timers[n];
        // The timer stops at 0 and the sparkle comes on the next pass. Houses without a statue are
        // skipped, so their timers stand still.
        if (timer <= 0.0f) {
            const int32_t rank = statue_rank(n);
            statue_sparkle(s, play, n, rank);
            timer = random_float01() * kRanks[rank].interval_span + kRanks[rank].interval_base;
        } else {
            timer -= math_frame_factor();
            if (timer < 0.0f) timer = 0.0f;
        }
    }
}

int32_t statue_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void* arg,
                            RotAngles*, Vec3f*) {
    const auto* d = static_cast<const StatueDraw*>(arg);
    // Comes before the hiding test, since joint 2 is itself hidden for models 8 and up and the
    // scale has to be applied for them too.
    if (joint == 2) mtxstk_scale(d->rank->scale, d->rank->scale, d->rank->scale, kMtxCompose);
    // One skeleton carries the parts of both forms. Model 3 loses joints 5-7 and keeps 2-4; model
    // 11 loses 2-4 and keeps 5-7; joint 8 is drawn for both.
    const bool hidden = (d->model >= 8 && joint >= 2 && joint <= 4) || (d->model < 8 && joint >= 5 && joint <= 7);
    if (hidden) {
        *list = nullptr;
    } else if (joint >= 2 && joint <= 8) {
        TwoEndArena* opaque = graph_list(d->play->state.graph, kListOpaque);
        // The sync lets drawing already under way finish before the colours change, or the part
        // before could pick up the new ones.
        gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
        gfx_list_append(opaque, kGfxEnvColour, d->rank->env, nullptr);
        gfx_list_append(opaque, kGfxPrimColour | 255, d->rank->prim, nullptr);
    }
    return 1;
}

// A texture or a palette of the file's: its record bounds what the file's lists read of it.
void set_segment(TwoEndArena* list, uint32_t segment, const void* data) {
    if (data != nullptr) gfx_list_append(list, gfx_segment(segment, data, data_file_bytes_at(data), GfxShows::data));
}

} // namespace

const ActorProfile statue_profile = {
    kStatueProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kStatueItem),
    3,
    kBuildingInstanceBytes,
    &statue_ct,
    &statue_dt,
    &statue_first_move,
    &statue_draw,
    nullptr,
};

bool statue_present(int32_t house) {
    const int32_t demo = event_get_demo_play_no();
    // Any other demo number hides all the statues at once, which also stops their sparkles and
    // reading.
    if (demo != 0 && demo != -1 && demo != -9) return false;
    const int32_t owner = house_owner_player(house);
    // The owner indexes the player records, so the range has to be checked before the record is
    // fetched.
    if (owner < 0 || owner > 3) return false;
    if (!player_id_town_valid(player_record(owner))) return false;
    if (player_id_is_empty(house_record(house) + kHouseOwner)) return false;
    return ((house_status(house) >> 3) & 7) == kFinalStage;
}

// A form or face byte out of range (a damaged save) would index past the texture tables.
int32_t statue_form(int32_t house) {
    const int32_t owner = house_owner_player(house);
    if (owner < 0 || owner > 3 || !player_id_town_valid(player_record(owner))) return 0;
    const uint8_t* record = player_record(owner);
    const int32_t form = record[kPrSex], face = record[kPrFace];
    // Form 1 with face 3 gives model 11. The highest, 1 * 8 + 7 = 15, leaves entries 16-31 to the
    // winter textures.
    return form <= 1 && face <= 7 ? form * 8 + face : 0;
}

int32_t statue_rank(int32_t house) { return house_status(house) >> 6; }

void statue_ct(Actor* actor, PlayState*) {
    StatueActor* s = statue(actor);
    StructureActor* structure = &s->structure;
    structure_ct_skeleton(structure);
    for (int32_t n = 0; n < kStatues; n++) {
        if (!statue_present(n)) continue;
        const Vec3f spot = spot_of(s, n);
        m_collision_bg_raise_unit(&spot, 9, 100);
    }
    const Vec3f first = spot_of(s, 0);
    // The ground at spot 0 sets the height for all four spots, even when house 0 has no statue.
    structure->actor.world.pos.y = m_collision_bg_ground_height_flat(&first, 0.0f);
    // Culling acts on the whole actor, so the bounds have to take in spots from x -40 to 200 and z
    // 200 to 280.
    structure->actor.cull_width = 850.0f;
    structure->actor.cull_up = 850.0f;
    // The one action: the season's pose held on frame 1.
    const StructureModels* models = structure_models_of(structure);
    const KeyAnimation* animation = models != nullptr ? models->animation[structure->season == 3 ? 1 : 0][0] : nullptr;
    if (animation != nullptr)
        keyframe_set_animation_full(&structure->anime, structure->anime.skeleton, animation, 1.0f, 1.0f, 1.0f, 0.5f,
                                    0.0f, 1, nullptr);
    structure->action_proc = &statue_read;
    structure->action = 0;
    structure->anime_result = keyframe_play(&structure->anime);
    for (int32_t n = 0; n < kStatues; n++) {
        if (!statue_present(n)) continue;
        const Vec3f spot = spot_of(s, n);
        uint16_t* unit = field_item_ptr_at_pos(&spot);
        if (unit == nullptr) continue;
        field_unit_flag_clear_at_pos(&spot);
        // An item lying where a statue stands goes to the police as lost property. It is read
        // before the unit is set to 0 below; the other way round the item would be lost.
        police_add_lost_item(*unit);
        field_set_item_at_pos(0, &spot, 1);
    }
}

void statue_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&statue(actor)->structure.anime); }

void statue_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&statue(actor)->structure, play, kStatueMarker, &statue_move);
}

void statue_move(Actor* actor, PlayState* play) {
    StatueActor* s = statue(actor);
    structure_animate(&s->structure, play);
    statue_sparkles(s, play);
}

void statue_draw(Actor* actor, PlayState* play) {
    StatueActor* s = statue(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    structure_service_table* table = service_table_pointers().structure;
    const void* palette = table != nullptr ? table->model_of(kStatuePalette) : nullptr;
    gfx_setup_opaque(graph);
    const int32_t winter = s->structure.season == 3 ? 16 : 0;
    for (int32_t n = 0; n < kStatues; n++) {
        if (!statue_present(n)) continue;
        // Each statue needs its own matrices, because the display list is read after this function
        // has ended. The break comes before the push, so the matrix stack stays balanced when no
        // memory is left.
        Q64Mtx* matrices = structure_joint_matrices(play, &s->structure.anime);
        if (matrices == nullptr) break;
        StatueDraw d{play, statue_form(n), &kRanks[statue_rank(n)]};
        mtxstk_push();
        gfx_list_append(opaque, kGfxPipeSync, 0, nullptr);
        set_segment(opaque, 10, palette);
        // Both tables use the same index: model 11 in winter reads entry 27 of each.
        set_segment(opaque, 8, statue_textures[0][d.model + winter]);
        set_segment(opaque, 9, statue_textures[1][d.model + winter]);
        // The model matrix takes the offsets at 100 times world size, so 200 becomes 20000; the
        // lights below use the plain world position.
        mtxstk_translate(statue_spots[n].x * 100.0f, 0.0f, statue_spots[n].z * 100.0f, kMtxCompose);
        const Vec3f spot = spot_of(s, n);
        m_actor_lights_opaque(&spot, play);
        keyframe_draw_skeleton(play, &s->structure.anime, matrices, &statue_before_joint, nullptr, &d);
        // Drawn before the pop, so that the shadow gets this statue's offset as well.
        structure_draw_shadow(&s->structure, play, 0);
        mtxstk_pop();
    }
}
