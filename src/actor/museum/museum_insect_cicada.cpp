/*
 * Keeps the cicadas, kinds 4 to 7, at fixed places and alternates long songs with short silences.
 * cicada_move sets a wanted angle in work[2] that work[1] follows; only when the two meet during a
 * song does it play the sound and pump value_a, which cicada_draw uses as a stretch. An alarm
 * level in work[3] holds the song back without ending it.
 */
#include "actor/museum/museum_insect_kinds.h"
#include "actor/museum/museum_insect_mechanics.h"

#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr Vec3f kPlaces[4] = {{97, 85, -18.5f}, {396, 85.5f, -20}, {471.5f, 65.5f, 4.5f}, {248, 88, -21}};
constexpr uint16_t kSongs[4] = {155, 154, 152, 151};
constexpr float kPump[7] = {1.15f, 1.0f, 1.15f, 1.0f, 1.15f, 1.0f, 1.15f};
// About ten degrees, at 65536 units to the turn. The sound keeper in museum_insect_exhibit.cpp has
// its own copy of this value and of the songs, so change both together.
constexpr int16_t kSinging = -1820;

} // namespace

void cicada_init(ExhibitInsect* r, PlayState*) {
    r->value_a = 1.0f;
    r->work[0] = r->work[2] = r->work[3] = r->work[4] = 0;
    r->pos = kPlaces[r->kind - 4];
    r->rot = {static_cast<int16_t>(0xCE39), static_cast<int16_t>(0x8000), 0};
    r->vel = r->accel = {0, 0, 0};
}

void cicada_move(ExhibitInsect* r, PlayState* play) {
    if (!r->awake) return;
    float pump[7];
    for (int32_t i = 0; i < 7; i++) pump[i] = kPump[i] * (1.0f + insect_reg(2881) * 0.01f);
    insect_exhibit_chase_table(&r->work[0], &r->value_a, 0.23f, pump);
    math_ease_angle(&r->work[1], r->work[2], 0.119888246f, 136, 45);
    insect_exhibit_scare(r, play, 120.0f, &r->work[3]);
    r->work[3] = static_cast<int16_t>(r->work[3] - 1);
    if (r->work[3] < 0) r->work[3] = 0;
    if (r->work[3] > 900) r->work[3] = 900;
    // Returning here stops the song timer too. From the cap of 900 it takes 400 undisturbed steps
    // to fall back to 500, and the interrupted song then resumes.
    if (r->work[3] > 500) {
        r->work[2] = 0;
        return;
    }
    if (r->work[4]) r->work[2] = kSinging;
    r->timer = static_cast<int16_t>(r->timer - 1);
    if (r->timer < 0) {
        if (r->work[4]) {
            r->work[4] = 0;
            r->work[2] = 0;
            r->timer = static_cast<int16_t>(360 + insect_random(360.0f));
        } else {
            r->work[4] = 1;
            r->work[2] = kSinging;
            r->timer = static_cast<int16_t>(12000 + insect_random(6000.0f));
        }
    }
    if (r->work[4] && r->work[1] == r->work[2]) {
        if (insect_player_distance_xz(play, &r->pos) < 200.0f)
            sound_source_level_start(r, kSongs[r->kind - 4], &r->pos);
        if (r->work[0] < 1) r->work[0] = 7;
    }
}

void cicada_draw(ExhibitInsect* r, PlayState* play) {
    gfx_setup_opaque(play->state.graph);
    mtxstk_push();
    mtxstk_translate(r->pos.x, r->pos.y, r->pos.z, 0);
    // The tilt is applied outside the body's own rotation, so it turns about the room's axis at
    // the insect's position.
    mtxstk_rotate_zyx(r->work[1], 0, 0, kMtxCompose);
    mtxstk_scale(r->scale, r->scale, r->scale, kMtxCompose);
    mtxstk_rotate_zyx(r->rot.x, r->rot.y, r->rot.z, kMtxCompose);
    insect_draw_matrix(play, kListOpaque);
    insect_draw_env_colour(play, kListOpaque, 0x00FF9BFFu);
    insect_draw_frame(play, kListOpaque, r->kind, 0);
    insect_draw_env_colour(play, kListTranslucent, 0xFFFFFFFFu);
    // Comes after the opaque part is drawn, so only the translucent part stretches.
    mtxstk_scale(r->value_a + insect_reg(2881) * 0.01f, 1.0f + insect_reg(2882) * 0.01f,
                 1.0f + insect_reg(2883) * 0.01f, kMtxCompose);
    insect_draw_matrix(play, kListTranslucent);
    insect_draw_frame(play, kListTranslucent, r->kind, 1);
    mtxstk_pop();
}
