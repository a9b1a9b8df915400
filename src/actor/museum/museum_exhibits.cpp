/*
 * Runs the fossil room and the painting room, with one actor serving all the exhibits of its room.
 * An exhibit's index ties together its table row, its donor code and its item number. When a talk
 * is wanted, the move procedure looks for the exhibit at the player, stores the plaque message in
 * the actor and queues a talk, whose start procedure reads the message back. While that talk runs,
 * the move procedure only turns the player.
 */
#include "actor/museum/museum_exhibits.h"

#include "actor/museum/museum_plaque.h"
#include "actor/structure/structure_actor.h"
#include "assets/data_tables.h"
#include "game/gfx_list.h"
#include "game/m_demo.h"
#include "game/m_message.h"
#include "game/m_museum.h"
#include "game/m_player_lib.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

// Row i goes with museum_donor_25(i) and item 7916 + 4 * i, so rows cannot be reordered on their
// own.
const MuseumFossilSpot museum_fossil_spots[kMuseumFossils] = {
    {6, 3, 0},  {2, 3, 0},  {4, 3, 0},  {9, 3, 0}, {13, 3, 0}, {11, 3, 0}, {6, 11, 0}, {2, 11, 0},  {4, 11, 0},
    {10, 6, 0}, {13, 6, 0}, {11, 6, 0}, {6, 6, 3}, {6, 5, 3},  {6, 7, 3},  {9, 11, 0}, {11, 11, 0}, {13, 11, 0},
    {3, 8, 1},  {3, 6, 1},  {6, 8, 0},  {7, 8, 0}, {8, 8, 0},  {9, 8, 0},  {10, 8, 0},
};

const MuseumPaintingRow museum_paintings[kMuseumPaintings] = {
    {7, 1}, {1, 9},  {11, 5}, {9, 1},  {5, 9},  {3, 1}, {3, 9}, {1, 5},
    {3, 5}, {11, 9}, {11, 1}, {13, 5}, {13, 9}, {9, 5}, {5, 1},
};

const GfxCommand* museum_painting_models[kMuseumPaintings][2] = {};

const ActorProfile museum_fossil_profile = {
    kMuseumFossilProfile,  kPartObjects,        0x20000030u,           0,       3, 440, &structure_proc_empty,
    &structure_proc_empty, &museum_fossil_move, &structure_proc_empty, nullptr,
};
const ActorProfile museum_painting_profile = {
    kMuseumPaintingProfile, kPartObjects,          0x20000030u,           0,       405, 440, &structure_proc_empty,
    &structure_proc_empty,  &museum_painting_move, &museum_painting_draw, nullptr,
};
// The procedures cast the Actor to these structs, so the 440 in both profiles must cover them and
// actor must stay the first member.
static_assert(sizeof(MuseumFossilPlaques) <= 440 && sizeof(MuseumPaintings) <= 440);

namespace {

constexpr float kFossilTurn = 0.16333997f;
constexpr uint16_t kFirstFossil = 7916, kFirstPainting = 4780;

bool talk_wanted() { return pad_is_pressed(0x8000) && demo_talk_partner() == nullptr; }

// The exhibit's name (codes 1 and above) and its donor's (1-4) for the talk being started.
void name_exhibit(uint16_t item, int32_t donor) {
    if (donor < 1) return;
    museum_plaque_name_item(item);
    museum_plaque_name_donor(donor);
}

void talk_start(int32_t message) {
    museum_plaque_talk_setup(message);
    if (message_window* w = mMsg_get_window()) mMsg_set_next_message(w, -1);
}

} // namespace

int32_t museum_plaque_message_of(int32_t donor) {
    if (donor == 0) return 12193;
    // A code beyond the four players names nobody: the plaque without a donor.
    return donor >= 1 && donor <= 4 ? 12191 : 12192;
}

// The centre of a tile 40 units wide: ux 6 and uz 3 give x 260, z 140.
Vec3f museum_fossil_spot_point(int32_t i) {
    const MuseumFossilSpot& s = museum_fossil_spots[i];
    return {static_cast<float>((s.ux & 15) * 40 + 20), 40.0f, static_cast<float>((s.uz & 15) * 40 + 20)};
}

// This is where the player stands, not the model's origin: row {7, 1} gives x 340, z 80, while the
// draw puts the model at 300, 60.
Vec3f museum_painting_spot_point(int32_t i) {
    const MuseumPaintingRow& p = museum_paintings[i];
    return {static_cast<float>((p.ux & 15) * 40 + 60), 40.0f, static_cast<float>((p.uz & 15) * 40 + 40)};
}

bool museum_painting_in_reach(PlayState* play, const Vec3f* point) {
    const Actor* player = player_lib_get_actor(play);
    // The unsigned cast keeps the table index within 0-15: an angle of -0x4000 gives 12, not a
    // negative index.
    if (player == nullptr || museum_facing_codes[static_cast<uint16_t>(player->shape_angle.y) >> 12] != 0) return false;
    const float dx = point->x - player->world.pos.x, dz = point->z - player->world.pos.z;
    return dx * dx + dz * dz <= 33.0f * 33.0f;
}

void museum_fossil_move(Actor* actor, PlayState* play) {
    auto* a = reinterpret_cast<MuseumFossilPlaques*>(actor);
    if (demo_is_running(8, actor)) {
        museum_turn_player(play, a->facing_goal, kFossilTurn, 0x800);
        return;
    }
    if (!talk_wanted()) return;
    for (int32_t i = 0; i < kMuseumFossils; i++) {
        const int32_t donor = museum_donor_25(i);
        const Vec3f point = museum_fossil_spot_point(i);
        int16_t angle = 0;
        if (!room_player_faces_spot(&angle, &point, static_cast<int32_t>(museum_fossil_spots[i].code), 42.5f, play))
            continue;
        // Both values are stored before the request, because the start procedure reads message and
        // the turn above reads facing_goal. A refused request moves on to the next spot, and names
        // are set only after one is accepted.
        a->message = museum_plaque_message_of(donor);
        a->facing_goal = angle;
        if (demo_queue_request(8, actor, &museum_fossil_talk_start) == 0) continue;
        name_exhibit(static_cast<uint16_t>(kFirstFossil + 4 * i), donor);
        return;
    }
}

void museum_fossil_talk_start(Actor* actor, PlayState*) {
    talk_start(reinterpret_cast<MuseumFossilPlaques*>(actor)->message);
}

void museum_painting_move(Actor* actor, PlayState* play) {
    auto* a = reinterpret_cast<MuseumPaintings*>(actor);
    if (demo_is_running(8, actor)) {
        museum_turn_player(play, static_cast<int16_t>(0x8000), kFossilTurn, 0x800);
        return;
    }
    if (!talk_wanted()) return;
    // The loop does not stop at an accepted talk. The points lie at least 80 units apart and the
    // reach is 33, so two paintings are never in reach together; closer rows would let a later one
    // overwrite message.
    for (int32_t i = 0; i < kMuseumPaintings; i++) {
        const int32_t donor = museum_donor_15(i);
        const Vec3f point = museum_painting_spot_point(i);
        if (!museum_painting_in_reach(play, &point)) continue;
        a->message = museum_plaque_message_of(donor);
        if (demo_queue_request(8, actor, &museum_painting_talk_start) != 0)
            name_exhibit(static_cast<uint16_t>(kFirstPainting + 4 * i), donor);
    }
}

void museum_painting_talk_start(Actor* actor, PlayState*) {
    talk_start(reinterpret_cast<MuseumPaintings*>(actor)->message);
}

void museum_painting_draw(Actor*, PlayState* play) {
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    for (int32_t i = 0; i < kMuseumPaintings; i++) {
        const MuseumPaintingRow& p = museum_paintings[i];
        mtxstk_translate(static_cast<float>(p.ux * 40 + 20), 40.0f, static_cast<float>(p.uz * 40 + 20), 0);
        mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
        // Each painting needs its own fixed copy, since the list keeps its address and the next
        // pass changes the stack's matrix.
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
        const int32_t donor = museum_donor_15(i);
        // Code 5 counts as donated here although its plaque names no donor; 0 and codes above 5
        // take the second model.
        const GfxCommand* model = museum_painting_models[i][donor >= 1 && donor <= 5 ? 0 : 1];
        if (model != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(model), model);
    }
}

void museum_exhibits_data_tables(void) {
    data_table_declare("museum_painting_models", "ref:GfxCommand", museum_painting_models, kMuseumPaintings * 2,
                       nullptr);
}
