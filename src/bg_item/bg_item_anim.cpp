// The ground animations of the field item layer, each in fixed records of the layer's data.
#include "bg_item/bg_item_anim.h"

#include <cmath>

#include "bg_item/bg_item_service.h"
#include "effect/ef_service.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_player.h"

namespace {

// Without a current player the state is 0, which none of the checks against 4 below takes for the
// lucky case.
int32_t fortune_state(void) {
    const uint8_t* record = player_current();
    return record != nullptr ? record[kPrFortune] : 0;
}

// A position outside the field reads as 0, the same as an empty unit, so callers cannot tell the
// two apart.
uint16_t unit_code(const Vec3f* position) {
    const uint16_t* at = field_item_ptr_at_pos(position);
    return at != nullptr ? *at : 0;
}

void place(uint16_t code, const Vec3f* position, int32_t mark) { field_set_item_at_pos(code, position, mark); }

void make_effect(int32_t type, const Vec3f* position, int32_t priority, PlayState* play, uint16_t argument, int16_t a) {
    effect_service_table* service = service_table_pointers().effect_service;
    if (service == nullptr) return;
    // The service gets a local copy, so the caller's vector cannot be changed through the pointer.
    Vec3f p = *position;
    service->make(type, &p, priority, 0, play, argument, a, 0);
}

void kill_effect(int32_t type, uint16_t argument) {
    effect_service_table* service = service_table_pointers().effect_service;
    if (service != nullptr) service->kill(type, argument);
}

void draw_code(PlayState* play, field_item_data* d, int16_t code, const Vec3f* position, const RotAngles* angles,
               float scale, uint8_t alpha) {
    // Scales in the records are relative to 1.0; the models are drawn at a hundredth of that.
    const Vec3f s = {scale * 0.01f, scale * 0.01f, scale * 0.01f};
    field_item_draw_model(play, d, static_cast<uint16_t>(code), position, angles, &s, alpha, nullptr, nullptr, nullptr);
}

// ---- Flights ---------------------------------------------------------------------------------------
// Sets the flight's duration and recomputes its speeds.
void flight_timing(field_item_flight* f, int16_t duration) {
    f->duration = duration;
    const float dx = f->target.x - f->start.x, dz = f->target.z - f->start.z, dy = f->target.y - f->start.y;
    const float dd = static_cast<float>(duration);
    // The speeds are chosen so that the flight is at the target when t equals the duration.
    // Vertically this solves dy = v*t + g*t*t/2: with dy 0, gravity -1.2 and duration 14, v =
    // 117.6 / 14 = 8.4. A zero duration gives zero speeds instead of a division by zero.
    f->speed = duration != 0 ? std::sqrt(dx * dx + dz * dz) / dd : 0.0f;
    f->vertical_speed = duration != 0 ? (dy - dd * f->gravity * dd / 2.0f) / dd : 0.0f;
    f->speed_copy = f->speed;
}

// A null `move` is what marks a pool slot as free, for the search in field_item_start_flight as
// well as for stepping, drawing and finishing.
void flight_free(field_item_flight* f) {
    f->move = nullptr;
    f->draw = nullptr;
    f->end = nullptr;
}

void flight_draw(field_item_flight* f, field_item_data* d, PlayState* play) {
    const Vec3f p = {f->position.x + f->offset.x, f->position.y + f->offset.y, f->position.z + f->offset.z};
    const Vec3f s = {f->scale.x * 0.01f, f->scale.y * 0.01f, f->scale.z * 0.01f};
    field_item_draw_model(play, d, static_cast<uint16_t>(f->drawn_code), &p, &f->angles, &s, f->alpha, nullptr, nullptr,
                          nullptr);
}

// The early end used by field_item_anim_finish: the item goes straight to its target, wherever it
// is in the air. Planting uses mode 1, which writes the result directly and starts no new flight.
void flight_end(field_item_flight* f, field_item_data* d, PlayState*) {
    if (!(f->flags & kFlightNoPlace)) {
        if (field_item_is_hole(unit_code(&f->target)))
            field_item_plant(d, static_cast<uint16_t>(f->landing_code), unit_code(&f->target), &f->target, 1);
        else
            place(static_cast<uint16_t>(f->landing_code), &f->target, 0);
    }
    flight_free(f);
}

void wobble_end(field_item_flight* f, field_item_data*, PlayState*) {
    place(static_cast<uint16_t>(f->landing_code), &f->position, 1);
    flight_free(f);
}

void wobble_move(field_item_flight* f, field_item_data* d, PlayState* play) {
    const float ff = static_cast<float>(play->state.graph->frame_factor);
    int32_t step = static_cast<int32_t>(ff * static_cast<float>(f->wobble_speed));
    // At a small frame factor the step could be cut to 0 and the wobble would never end, so it
    // moves by at least one unit in its direction.
    if (step == 0) step = f->wobble_speed >= 0 ? 1 : -1;
    const auto before = static_cast<int16_t>(f->wobble_phase);
    f->wobble_phase = static_cast<uint16_t>(f->wobble_phase + step);
    const auto after = static_cast<int16_t>(f->wobble_phase);
    const float s = angle_sin_f32(after);
    // Width and height change in opposite directions, so the item squashes and stretches:
    // amplitude 0.25 at the top of the sine gives 0.75 by 1.25.
    if (f->flags & kFlightGrow) f->scale = {1.0f - f->wobble_amplitude * s, 1.0f + f->wobble_amplitude * s, 1.0f};
    // The sign of the 16-bit phase flips every half turn. Each flip cuts the amplitude to a fifth,
    // so 0.25 becomes 0.05 and then 0.01, which is below 0.02 and ends the wobble after one full
    // turn.
    if ((before < 0) != (after < 0)) {
        f->wobble_amplitude *= 0.2f;
        f->wobble_speed = static_cast<int16_t>(f->wobble_speed + 1500);
    }
    if (std::fabs(f->wobble_amplitude) < 0.02f) {
        // Only this code gets a closing effect, moved by the offset that the layer's variant
        // gives.
        if (f->landing_code == 2147) {
            const Vec3f& o = d->variant->sparkle_offset;
            const Vec3f p = {f->position.x + o.x, f->position.y + o.y, f->position.z + o.z};
            effect_service_table* service = service_table_pointers().effect_service;
            if (service != nullptr) {
                Vec3f at = p;
                service->make(86, &at, 2, 0, play, 0xFFFF, -1, 0);
            }
        }
        place(static_cast<uint16_t>(f->landing_code), &f->position, 1);
        flight_free(f);
    }
}

// The item's code decides the sound first; kFlightSlowFall silences only the general sound 296,
// not the two special ones.
void landing_sound(const field_item_flight* f) {
    const int32_t c = f->landing_code;
    if ((c >= 10240 && c <= 10244) || c == 10247)
        sound_source_se_start(295, &f->position);
    else if (c >= 8448 && c <= 8452)
        sound_source_se_start(1092, &f->position);
    else if (!(f->flags & kFlightSlowFall))
        sound_source_se_start(296, &f->position);
}

// The item sinking into the hole it plants after landing.
void shrink_move(field_item_flight* f, field_item_data*, PlayState* play) {
    const float ff = static_cast<float>(play->state.graph->frame_factor);
    // At a frame factor of 1 the scale loses a tenth per call, so a full-size item is gone after
    // about ten calls. Nothing is placed at the end, as flight_move has already dealt with the
    // hole.
    const float s = f->scale.x - 0.1f * ff;
    if (s <= 0.0f) {
        flight_free(f);
        return;
    }
    f->scale = {s, s, s};
}

// The item rests until the timer reaches 121 and then fades, without ever being written into the
// field. The attached actor is moved to it once, on the first call, while the timer is still 0.
void honey_move(field_item_flight* f, field_item_data*, PlayState* play) {
    const float ff = static_cast<float>(play->state.graph->frame_factor);
    if (f->honey_timer == 0.0f && f->attached != nullptr) f->attached->world.pos = f->position;
    f->honey_timer += ff;
    if (f->honey_timer < 121.0f) return;
    // The fade is counted in 16 bits because alpha has only 8: the end is seen when the count
    // reaches 256, before 255 minus the count could wrap.
    f->fade_counter = static_cast<uint16_t>(f->fade_counter + std::max(static_cast<int32_t>(5 * ff), 1));
    if (f->fade_counter >= 256) {
        flight_free(f);
        return;
    }
    f->alpha = static_cast<uint8_t>(255 - f->fade_counter);
}

// Runs one call of a thrown or falling item: sounds, sway, growth, position, fade and spin, then
// the landing test. Time t advances by half the frame factor per call. A landing leads to exactly
// one of four ends, tested in this order: planting in a hole, another bounce, resting as code 98,
// or being placed.
void flight_move(field_item_flight* f, field_item_data* d, PlayState* play) {
    const float ff = static_cast<float>(play->state.graph->frame_factor);
    if (f->sound_countdown > 0.0f) {
        // The sound is played when the countdown stands at 1 or would drop to 1 in this call;
        // setting it to 0 keeps it from playing again.
        if (f->sound_countdown <= 1.0f || f->sound_countdown - ff <= 1.0f) {
            if (f->flags & kFlightSound1085) sound_source_se_start(1085, &f->position);
            if (f->flags & kFlightSlowFall) sound_source_se_start(1036, &f->position);
            f->sound_countdown = 0.0f;
        } else {
            f->sound_countdown -= ff;
        }
    }
    const float duration = static_cast<float>(f->duration);
    if ((f->flags & kFlightSlowFall) && f->height_difference != 0.0f && duration > 0.0f) {
        // The sideways sway is scaled by the height still to fall, so it dies out towards the
        // target: halfway down it reaches at most 9 of its 18 units.
        const float remaining = std::fabs(f->target.y - f->position.y);
        f->offset.x = angle_sin_f32(static_cast<int16_t>(f->t / duration * 65536.0f)) * 18.0f *
                      (remaining / f->height_difference);
    }
    if ((f->flags & kFlightGrow) && duration > 0.0f) {
        // Growth is fast at first and slows: the scale is 0.1 at t = 0, 0.775 at half the duration
        // and 1.0 at its end.
        const float u = 1.0f - f->t / duration;
        const float s = (1.0f - u * u) * 0.9f + 0.1f;
        f->scale = {s, s, s};
    }
    const float t = f->t;
    // The position is worked out afresh from the start point and t instead of being added up, so
    // varying frame factors do not pile up errors.
    f->position = {f->start.x + angle_sin_f32(f->direction) * f->speed * t,
                   f->start.y + f->vertical_speed * t + f->gravity * t * t / 2.0f,
                   f->start.z + angle_cos_f32(f->direction) * f->speed * t};
    if ((f->flags & kFlightFade) && t > f->fade_start) {
        f->fade_counter = static_cast<uint16_t>(
            f->fade_counter + std::max(static_cast<int32_t>(static_cast<float>(f->fade_speed) * ff), 1));
        // A fully faded flight just frees its slot; its item never reaches the field.
        if (f->fade_counter >= 256) {
            flight_free(f);
            return;
        }
        f->alpha = static_cast<uint8_t>(255 - f->fade_counter);
    }
    if (f->flags & kFlightSpin) {
        const int32_t spin = std::max(static_cast<int32_t>(291.0f * ff), 1);
        f->angles.z = static_cast<int16_t>(f->angles.z + ((f->flags & kFlightSpinDown) ? -spin : spin));
    }
    // This holds for the single call in which t steps past one unit before the duration. Clearing
    // the flag also keeps a following bounce silent, and a fading item makes no landing sound.
    if (t <= duration - 1.0f && duration - 1.0f < t + ff / 2.0f && (f->flags & kFlightLandingSound)) {
        f->flags = static_cast<uint16_t>(f->flags & ~kFlightLandingSound);
        if (!(f->flags & kFlightFade)) landing_sound(f);
    }
    f->gravity_t = f->gravity * t;
    // Slow falls have positive gravity, so the second test can never end them and time does it.
    // For the others gravity_t is still 0 on the first call, so a flight that starts level with
    // its target does not land at once.
    const bool landed =
        ((f->flags & kFlightSlowFall) && t >= duration) || (f->gravity_t < 0.0f && f->target.y >= f->position.y);
    if (!landed) {
        f->t += ff / 2.0f;
        return;
    }
    if (f->flags & kFlightPlant) {
        f->scale = {1.0f, 1.0f, 1.0f};
        // The hole is dealt with now, so from here the slot only shows the item shrinking. Its
        // `end` is replaced to match: flight_end would plant or place the item a second time if
        // the layer were finished meanwhile.
        field_item_close_hole_at(static_cast<uint16_t>(f->landing_code), &f->target, 46);
        f->speed = 0.0f;
        f->vertical_speed = 0.0f;
        f->position.y = f->target.y;
        f->move = &shrink_move;
        f->end = [](field_item_flight* g, field_item_data*, PlayState*) { flight_free(g); };
        return;
    }
    if (f->bounces > 0) {
        // The bounce restarts t, and with the grow flag still set the item would shrink back to a
        // small size.
        f->flags = static_cast<uint16_t>(f->flags & ~kFlightGrow);
        f->position = f->start = f->target;
        // Duration 14 with factor 0.25 gives 3 after truncation, and an upward speed of 1.2 * 3 /
        // 2 = 1.8. The item rises about 1.35 units above the target and lands again at t = 3.
        f->duration = static_cast<int16_t>(duration * f->bounce_factor);
        f->speed = 0.0f;
        f->vertical_speed = -f->gravity * static_cast<float>(f->duration) / 2.0f;
        f->bounces--;
        f->t = 1.0f;
        return;
    }
    if (f->landing_code == 98) {
        f->position = f->target;
        f->move = &honey_move;
        f->end = [](field_item_flight* g, field_item_data*, PlayState*) { flight_free(g); };
        return;
    }
    const bool keep = (f->flags & kFlightNoPlace) != 0;
    const Vec3f target = f->target;
    const auto code = static_cast<uint16_t>(f->landing_code);
    flight_free(f);
    if (!keep) place(code, &target, 1);
}

// ---- Pop record ----------------------------------------------------------------------------------
void pop_finish(field_item_data* d, int32_t mode) {
    // Mode 1 of the record leaves the hole code in the unit; mode 2 plants the item there. The
    // `mode` argument is separate: 0 comes from normal stepping, 1 from field_item_anim_finish,
    // where no further animation may start.
    field_item_pop& p = d->pop;
    if (p.mode == 1) {
        place(static_cast<uint16_t>(p.hole_code), &p.position, 1);
        field_unit_flag_clear_at_pos(&p.position);
    } else if (p.mode == 2) {
        field_item_plant(d, static_cast<uint16_t>(p.item_code), static_cast<uint16_t>(p.hole_code), &p.position, mode);
        // This comes after the planting call on purpose, as it overwrites the 0 written there:
        // hole 93 filled with nothing ends as 0 when played out, but as 92 when cut short.
        if (p.item_code == 0 && p.hole_code == 93) place(mode == 0 ? 0 : 92, &p.position, 1);
    }
    p.mode = 0;
}

void pop_step(field_item_data* d, int32_t steps) {
    field_item_pop& p = d->pop;
    for (int32_t n = 0; n < steps && p.mode != 0; n++) {
        if (p.delay > 0) {
            p.delay--;
            // The step that brings the delay to 0 goes on into the first animation step.
            if (p.delay > 0) continue;
        }
        // The count runs from 0 to the duration inclusive, so duration 10 takes eleven steps and
        // shows both end scales. A zero duration jumps straight to the final scale.
        const float fraction = p.duration > 0 ? static_cast<float>(p.count) / static_cast<float>(p.duration) : 1.0f;
        p.scale = p.mode == 1 ? fraction : 1.0f - fraction;
        p.count++;
        if (p.count > p.duration) pop_finish(d, 0);
    }
}

// ---- Growth --------------------------------------------------------------------------------------
void growth_step(field_item_data* d, PlayState* play, field_item_growth& g) {
    // Kinds 1, 2 and 3 are successive stages of growing: a short wait, the unit reserved with
    // 0xFFFF for 17 counts, then scaling up and placing the code. Kind 4 is separate and shrinks
    // an item away. Kind 0 frees the record.
    switch (g.kind) {
    case 1:
        if (g.counter == 0) {
            place(0xFFFF, &g.position, 0);
            g.kind = 2;
            g.counter = 17;
        } else {
            g.counter--;
        }
        break;
    case 2:
        if (g.counter > 0) {
            g.counter--;
        } else {
            g.kind = 3;
            g.counter = 0;
        }
        break;
    case 3: {
        g.scale = static_cast<float>(g.counter) / 26.0f;
        // Sound and effect come when the item is at 6/26, about 0.23 of its size; full size
        // follows at count 26.
        if (g.counter == 6) {
            sound_source_se_start(316, &g.position);
            Vec3f p = g.position;
            make_effect(97, &p, 1, play, static_cast<uint16_t>(g.tag),
                        static_cast<int16_t>(m_collision_bg_ground_kind_at(&p, nullptr)));
        }
        if (g.scale >= 1.0f) {
            place(static_cast<uint16_t>(g.code), &g.position, 1);
            g.kind = 0;
            return;
        }
        g.counter++;
        break;
    }
    case 4: {
        g.scale = 1.0f - static_cast<float>(g.counter) / 14.0f;
        if (g.counter == 0) {
            sound_source_se_start(347, &g.position);
            Vec3f p = g.position;
            make_effect(97, &p, 1, play, static_cast<uint16_t>(g.tag),
                        static_cast<int16_t>(m_collision_bg_ground_kind_at(&p, nullptr)));
        }
        // The scale reaches 0 at count 14; only then is the reserved unit emptied.
        if (g.scale <= 0.0f) {
            place(0, &g.position, 1);
            g.kind = 0;
            return;
        }
        g.counter++;
        break;
    }
    default: break;
    }
    (void)d;
}

// ---- Rocks ---------------------------------------------------------------------------------------
const Vec3f kNeighbours[9] = {{0, 0, 0},    {0, 0, -40}, {40, 0, 0},   {0, 0, 40},   {-40, 0, 0},
                              {40, 0, -40}, {40, 0, 40}, {-40, 0, 40}, {-40, 0, -40}};

// State 1 is the visible shake, state 2 the still rock waiting for its hit window to run out. The
// window counts down in both.
void rock_step(field_item_rock& r, int32_t steps) {
    for (int32_t n = 0; n < steps && r.state != 0; n++) {
        if (r.state == 1) {
            if (r.shake_counter > 0) r.shake_counter--;
            const int16_t before = r.phase;
            r.phase = static_cast<int16_t>(r.phase + r.speed);
            // The phase starts at 0 and gains 3276 per step, so its sign flips on the 11th step,
            // after half a sine turn. The phase is then set to 0 so that the rock is drawn at its
            // own position.
            if ((before < 0) != (r.phase < 0)) {
                r.state = 2;
                r.phase = 0;
            }
        }
        r.window_left--;
        if (r.state == 2 && r.window_left <= 0) {
            // Records are started on codes 0x6A to 0x6E, so this leaves 0x63 to 0x67 in the unit
            // in place of the 0x6F written by the hit.
            place(static_cast<uint16_t>(r.code - 7), &r.position, 1);
            r.state = 0;
        }
    }
}

// ---- Hole effect ---------------------------------------------------------------------------------
void hole_effect_step(field_item_data* d, PlayState* play) {
    field_item_hole_effect& h = d->hole_effect;
    // States 1 and 2 start the effect in its two forms and pass to the running states 3 and 4;
    // state 4 also asks for its level sound on each call. States 5 and 6 are suspended ones:
    // unless a scan revives them before this runs, the effect is killed.
    switch (h.state) {
    case 1:
    case 2: {
        Vec3f p = h.position;
        make_effect(50, &p, 1, play, 0, static_cast<int16_t>(h.state == 2 ? 1 : 0));
        h.state = h.state == 1 ? 3 : 4;
        break;
    }
    case 4: sound_source_level_start(&d->hole_effect, 44, &h.position); break;
    case 5:
    case 6:
        kill_effect(50, 0);
        h.state = 0;
        break;
    default: break;
    }
}

} // namespace

bool field_item_unit_centre(Vec3f* out, const Vec3f* position) {
    // Working on a copy lets `out` and `position` be the same vector and leaves `out` untouched
    // when there is no unit.
    Vec3f p = *position;
    if (!field_snap_to_unit_center(&p)) return false;
    p.y = m_collision_bg_ground_height_flat(&p, 0.0f) + 1.0f;
    *out = p;
    return true;
}

int32_t field_item_free_neighbour(Vec3f* out, const Vec3f* centre) {
    // The first match wins: the unit itself, then its four sides, then the corners, 40 units
    // apart. A candidate must hold code 0, lie within 40 units of height and pass the ground
    // attribute test; `out` is written only on success.
    for (const Vec3f& o : kNeighbours) {
        Vec3f p = {centre->x + o.x, centre->y, centre->z + o.z};
        const uint16_t* at = field_item_ptr_at_pos(&p);
        if (at == nullptr || *at != 0) continue;
        const float h = m_collision_bg_ground_height_flat(&p, 0.0f);
        if (std::fabs(h + 1.0f - centre->y) > 40.0f) continue;
        if (!m_collision_bg_attr_flag_at(&p)) continue;
        p.y = h + 1.0f;
        *out = p;
        return 1;
    }
    return 0;
}

field_item_flight* field_item_start_flight(field_item_data* d, field_item_flight* pool, int32_t count, uint16_t code,
                                           const Vec3f* start, const Vec3f* target, uint16_t flags, int16_t delay) {
    field_item_flight* f = nullptr;
    for (int32_t i = 0; i < count && f == nullptr; i++)
        if (pool[i].move == nullptr) f = &pool[i];
    // With every slot in use nothing is started or placed, so the caller has to deal with null
    // itself.
    if (f == nullptr) return nullptr;
    *f = {};
    f->sound_delay = (flags & kFlightSoundDelay) ? 46 : 0;
    f->bounce_factor = 0.25f;
    // Positive gravity makes a slow fall start quickly and brake as it comes down; the thrown item
    // gets an ordinary arc and one bounce.
    if (flags & kFlightSlowFall) {
        f->gravity = 0.15f;
        f->duration = 26;
        f->bounces = 0;
    } else {
        f->gravity = -1.2f;
        f->duration = 14;
        f->bounces = 1;
    }
    Vec3f to = *target;
    if (field_item_jittered_code(code)) field_item_item_anchor(&to, target);
    f->flags = flags;
    f->landing_code = f->drawn_code = static_cast<int16_t>(code);
    const float s = (flags & kFlightGrow) ? 0.0f : 1.0f;
    f->scale = {s, s, s};
    f->start_delay = delay;
    f->target = to;
    f->alpha = 255;
    f->draw = &flight_draw;
    // A wobbling item never flies: it stands on the target from the start, so `start`, the hole
    // test and the flight timing are skipped.
    if (flags & kFlightWobble) {
        f->position = to;
        f->wobble_speed = 6000;
        f->wobble_amplitude = 0.25f;
        f->move = &wobble_move;
        f->end = &wobble_end;
        return f;
    }
    f->start = f->position = *start;
    if (code != 98) {
        f->target_code = static_cast<int16_t>(unit_code(&to));
        // Over a hole the flight will end in planting, and some codes are drawn as another model
        // on the way. landing_code keeps the real item, since the planting depends on it.
        if (field_item_is_hole(static_cast<uint16_t>(f->target_code)) && !(flags & kFlightNoPlace)) {
            f->flags |= kFlightPlant;
            if (code >= 10498 && code <= 10506) f->drawn_code = 104;
            if (code == 0x2900) f->drawn_code = 2048;
            if (code == 10497) f->drawn_code = 2141;
        }
    }
    f->flags |= kFlightLandingSound;
    f->direction = static_cast<int16_t>(angle_atan2_s16(to.z - start->z, to.x - start->x));
    f->height_difference = std::fabs(to.y - start->y);
    flight_timing(f, f->duration);
    f->move = &flight_move;
    f->end = &flight_end;
    (void)d;
    return f;
}

field_item_flight* field_item_flight_timed(field_item_data* d, field_item_flight* pool, int32_t count, uint16_t code,
                                           const Vec3f* start, const Vec3f* target, uint16_t flags, int16_t delay,
                                           int16_t duration) {
    field_item_flight* f = field_item_start_flight(d, pool, count, code, start, target, flags, delay);
    // A wobbling item has no flight to retime and is passed through. A duration of 0 or less keeps
    // the one chosen by field_item_start_flight.
    if (f != nullptr && f->move == &flight_move) flight_timing(f, duration > 0 ? duration : f->duration);
    return f;
}

void field_item_plant(field_item_data* d, uint16_t code, uint16_t unit_code_now, const Vec3f* position, int32_t mode) {
    // A result of -1 means the item stays what it is and is placed under its own code. Kind 1
    // results may appear with a wobble, kind 2 is written at once.
    int32_t result = -1, kind = 0;
    if (code >= 8448 && code <= 8451) {
        if (unit_code_now == 93) {
            const float luck = static_cast<float>(player_bonus_b());
            static const uint16_t kRich[4] = {0x82D, 0x832, 0x837, 0x84F};
            // At fortune state 4 this always succeeds; otherwise the chance in percent is 50 plus
            // half the bonus, so bonus 0 gives 50 and bonus 60 gives 80. In a unit other than 93
            // the item is not transformed at all.
            const bool lucky = fortune_state() == 4 || random_float01() * 100.0f <= luck * 0.5f + 50.0f;
            result = lucky ? kRich[code - 8448] : 0x800;
            kind = 1;
        }
    } else if (code == 0x2900) {
        result = 0x800, kind = 1;
    } else if (code == 8706) {
        if (unit_code_now == 93) result = 2147, kind = 1;
    } else if (code == 9490) {
        const int32_t shape = m_collision_bg_unit_shape_at(position);
        result = 0x2A + (shape >= 0 ? shape : 0), kind = 2;
    } else if ((code >= 10240 && code <= 10244) || code == 10247) {
        static const uint16_t kSeeds[8] = {0x805, 0x825, 0x81D, 0x815, 0x80D, 0, 0, 0x854};
        // The two zero entries stand for 10245 and 10246, which the range test above does not let
        // through.
        result = kSeeds[code - 10240], kind = 1;
    } else if (code == 10497) {
        result = 2141, kind = 1;
    } else if (code >= 10498 && code <= 10506) {
        result = code - 8381, kind = 1;
    }
    if (result < 0) {
        place(code, position, 1);
        // The unit's flag is set for a real item but not when code 0 empties the unit.
        if (code != 0) field_unit_flag_set_at_pos(position);
        return;
    }
    if (mode == 0 && kind == 1) {
        // The result is written into the field when the wobble ends. If pool_a has no free slot,
        // it is placed right away so that it is not lost.
        if (field_item_start_flight(d, d->pool_a, d->pool_a_count, static_cast<uint16_t>(result), position, position,
                                    kFlightGrow | kFlightWobble | kFlightSoundDelay, 0) == nullptr)
            place(static_cast<uint16_t>(result), position, 1);
        return;
    }
    place(static_cast<uint16_t>(result), position, 1);
}

int32_t field_item_pop_start(field_item_data* d, int32_t mode, uint16_t code, const Vec3f* position, int32_t duration,
                             int32_t delay) {
    field_item_pop& p = d->pop;
    // There is a single pop record, so a second request is refused with 0 until the first has
    // finished.
    if (p.mode != 0) return 0;
    Vec3f at;
    if (!field_item_unit_centre(&at, position)) return 0;
    if (mode == 1) {
        const int32_t shape = m_collision_bg_unit_shape_at(&at);
        if (shape < 0 && code != 92) return 0;
        // Code 92 is shown and left as 93, and is allowed even where the unit has no shape; other
        // codes take 17 plus the shape, so shape 3 gives 20.
        p.hole_code = static_cast<int16_t>(code == 92 ? 93 : 17 + shape);
        p.scale = 0.0f;
    } else {
        const uint16_t now = unit_code(&at);
        if (now == 0) return 0;
        p.hole_code = static_cast<int16_t>(now);
        // The old code lives on in the record for drawing, while 0xFFFF keeps the unit from
        // counting as free.
        place(0xFFFF, &at, 1);
        p.scale = 1.0f;
    }
    p.position = at;
    p.mode = static_cast<int16_t>(mode);
    p.item_code = static_cast<int16_t>(code);
    p.count = 0;
    p.duration = static_cast<uint16_t>(duration);
    p.delay = static_cast<int16_t>(delay);
    return 1;
}

int32_t field_item_growth_start(field_item_data* d, int32_t kind, uint16_t code, const Vec3f* position, int16_t tag) {
    for (field_item_growth& g : d->growths) {
        if (g.kind != 0) continue;
        g.position = *position;
        g.code = static_cast<int16_t>(code);
        g.tag = tag;
        g.kind = static_cast<int16_t>(kind);
        // Kind 1 leaves the unit alone for now, as growth_step reserves it after the wait. The
        // other kinds reserve it here, and a caller gets 0 if no record is free.
        if (kind == 1) {
            g.scale = 0.0f;
            g.counter = 1;
        } else {
            place(0xFFFF, position, 1);
            g.scale = 1.0f;
            g.counter = 0;
        }
        return 1;
    }
    return 0;
}

// Marks a running effect for removal without killing it yet. If field_item_hole_effect_scan finds
// the hole at the same spot before the next step, the effect carries on.
void field_item_hole_effect_suspend(field_item_data* d) {
    uint16_t& s = d->hole_effect.state;
    if (s == 3) s = 5;
    if (s == 4) s = 6;
}

void field_item_hole_effect_scan(field_item_data* d) {
    const field_block_view* found = nullptr;
    int32_t index = -1;
    for (const field_block_view& v : d->near.views) {
        if (v.items == nullptr || v.column < 0) continue;
        // No early exit is taken, so with several matches the last one wins. The index holds the
        // column in its low four bits and the row above them: 35 is column 3, row 2.
        for (int32_t i = 0; i < 256; i++)
            if (v.items[i] == 92 || v.items[i] == 93) found = &v, index = i;
    }
    if (found == nullptr) return;
    field_item_hole_effect& h = d->hole_effect;
    const uint16_t code = found->items[index];
    Vec3f at = {found->x + field_item_unit_centres[index & 15], 0.0f, found->z + field_item_unit_centres[index >> 4]};
    at.y = m_collision_bg_ground_height_flat(&at, 0.0f) + 1.0f;
    const bool same = h.position.x == at.x && h.position.z == at.z;
    if (h.state == 0) {
        h.state = code == 92 ? 1 : 2;
        h.position = at;
    } else if (h.state == 5 && same) {
        h.state = code == 92 ? 3 : 2;
    } else if (h.state == 6 && same) {
        h.state = code == 92 ? 1 : 4;
    }
    h.code = static_cast<int16_t>(code);
}

int32_t field_item_rock_hit(field_item_data* d, const Vec3f* position, int16_t direction) {
    Vec3f at;
    if (!field_item_unit_centre(&at, position)) return 0;
    const uint16_t code = unit_code(&at);
    field_item_rock* taken = nullptr;
    // Further hits count only while the record's window is open and the position is the same unit
    // centre.
    for (field_item_rock& r : d->rocks)
        if (r.state != 0 && r.position.x == at.x && r.position.z == at.z && r.window_left > 0) {
            taken = &r;
            r.hits++;
            break;
        }
    if (taken == nullptr) {
        // A hit on a shaking rock (0x6F) that no record holds has nothing to start.
        if (code < 0x6A || code > 0x6E) return 0;
        for (int32_t i = kFieldItemRocks - 1; i >= 0 && taken == nullptr; i--)
            if (d->rocks[i].state == 0) taken = &d->rocks[i];
        if (taken == nullptr) {
            // The busy last record is finished first so that its rock is not left undrawn.
            taken = &d->rocks[kFieldItemRocks - 1];
            place(static_cast<uint16_t>(taken->code - 7), &taken->position, 1);
        }
        int32_t luck = player_bonus_b();
        if (fortune_state() == 4) luck -= 100;
        *taken = {};
        taken->position = at;
        taken->amplitude = 15.0f;
        taken->direction = direction;
        taken->code = static_cast<int16_t>(code);
        taken->speed = 3276;
        taken->state = 1;
        taken->shake_counter = 10;
        taken->window = taken->window_left =
            static_cast<int16_t>(static_cast<float>(std::min(luck, 100)) * 0.59999996f + 386.0f);
        place(0x6F, &at, 1);
    }
    Vec3f spot;
    if (field_item_free_neighbour(&spot, &at)) {
        // Reserving the spot makes the next hit choose a different neighbour while this item is
        // still in the air. With no free neighbour the hit still counts but yields nothing.
        place(0xFFFF, &spot, 0);
        const int32_t hits = taken->hits;
        const bool lucky = fortune_state() == 4;
        // `hits` is 0 on the hit that starts the record, so hits 1 to 3 give the first code, 4 to
        // 6 the second and later ones the third. Fortune state 4 moves each step up by one code.
        uint16_t gem = hits <= 2 ? 8451 : hits <= 5 ? 8448 : 8449;
        if (lucky) gem = hits <= 2 ? 8448 : hits <= 5 ? 8449 : 8450;
        field_item_start_flight(d, d->pool_a, d->pool_a_count, gem, &at, &spot, kFlightGrow, 0);
        sound_source_se_start(hits <= 2 ? 1062 : 1095, &at);
    }
    return 1;
}

void field_item_tree_drop(field_item_data* d, uint16_t code, int32_t ux, int32_t uz, int32_t count, int32_t mode,
                          Vec3f* out, Actor* attached) {
    Vec3f p;
    if (!field_unit_to_pos(&p, ux, uz)) return;
    field_snap_to_unit_center(&p);
    p.y = m_collision_bg_ground_height_flat(&p, 0.0f) + 1.0f;
    static const Vec3f kA[3] = {{-22.5f, 65, 17.5f}, {22.5f, 72, 12.5f}, {-2.5f, 97.5f, 7.5f}};
    static const Vec3f kB[3] = {{-37.5f, 65, 17.5f}, {37.5f, 72, 12.5f}, {-2.5f, 97.5f, 7.5f}};
    static const Vec3f kC[3] = {{-2.5f, 97.5f, 7.5f}, {-37.5f, 65, 17.5f}, {37.5f, 72, 12.5f}};
    static const Vec3f kD[3] = {{-10, 70, 2.5f}, {10, 75, 0}, {-1, -1, -1}};
    const Vec3f* crown = code == 9500 ? kC : code == 98 ? kB : code == 10247 ? kD : kA;
    int32_t first = 0;
    if (count == 1 && code != 9500) {
        const Actor* player = d->play != nullptr ? player_lib_get_actor(d->play) : nullptr;
        // A single item falls on the side away from the player: with the player at smaller x it
        // starts from entry 1 and lands at ux + 1.
        first = player != nullptr && p.x > player->world.pos.x ? 1 : 0;
    }
    const int32_t cls = code >> 12;
    // The top four bits of the code pick out this class, which falls slowly and without a bounce.
    const bool furniture = cls == 1 || cls == 3;
    static const int32_t kDx[3] = {-1, 1, 0}, kDz[3] = {0, 0, 1};
    for (int32_t i = first; i < first + count && i < 3; i++) {
        Vec3f target;
        const int32_t tx = mode == 1 ? ux : ux + kDx[i], tz = mode == 1 ? uz + 1 : uz + kDz[i];
        if (!field_unit_to_pos(&target, tx, tz)) continue;
        field_snap_to_unit_center(&target);
        target.y = m_collision_bg_ground_height_flat(&target, 0.0f) + 1.0f;
        const Vec3f start = {p.x + crown[i].x, p.y + crown[i].y, p.z + crown[i].z};
        bool free_spot = true;
        if (code != 98) {
            Vec3f spot;
            Vec3f from = target;
            // The height limit of the search is measured from the tree's ground, not the target's,
            // so an item cannot land more than 40 units above or below the tree.
            from.y = p.y;
            free_spot = field_item_free_neighbour(&spot, &from) != 0;
            if (free_spot) target = spot;
        }
        field_item_flight* f = nullptr;
        if (free_spot) {
            uint16_t flags = 0x100;
            // Several items come down one after another: durations 14, 18 and 22, with sound
            // countdowns of 1, 5 and 9.
            int16_t duration = static_cast<int16_t>(14 + 4 * i);
            float countdown = static_cast<float>(1 + 4 * i);
            int16_t bounces = 1;
            if (furniture) {
                flags = kFlightSlowFall;
                duration = 26;
                countdown = 1.0f;
                bounces = 0;
            } else if (code == 8451) {
                flags = 0x1000;
            } else if (code == 98) {
                flags = 0x500;
                duration = 5;
            }
            f = field_item_flight_timed(d, d->pool_b, d->pool_b_count, code, &start, &target, flags, 0, duration);
            if (f == nullptr) continue;
            f->sound_countdown = countdown;
            f->bounces = bounces;
            f->attached = attached;
            // Taken at once so that the next item in this loop finds another spot.
            if (code != 98) place(0xFFFF, &target, 0);
            if (out != nullptr) *out = target;
        } else {
            const uint16_t flags = furniture ? 0x224 : 0x24;
            f = field_item_flight_timed(d, d->pool_b, d->pool_b_count, code, &start, &target, flags, 0, 0);
            if (f == nullptr) continue;
            // With no spot to land on, the item is set to fade from t = 12. At 27 per call and a
            // frame factor of 1 that takes ten calls.
            f->fade_start = 12.0f;
            f->fade_speed = 27;
            f->bounces = 0;
            // The caller can tell from -1 that this item has no landing place. With several items
            // `out` describes the last one started.
            if (out != nullptr) *out = {-1.0f, -1.0f, -1.0f};
        }
    }
}

int32_t field_item_fade_start(field_item_data* d, uint16_t code, const Vec3f* position) {
    field_item_fade* taken = nullptr;
    for (field_item_fade& f : d->fades)
        if (f.state == 0) {
            taken = &f;
            break;
        }
    // With all records busy, the most faded one is reused, as its loss shows least. If none has
    // begun to fade the request fails with 0 and the field is unchanged.
    if (taken == nullptr)
        for (field_item_fade& f : d->fades)
            if (f.alpha < 255 && (taken == nullptr || f.alpha < taken->alpha)) taken = &f;
    if (taken == nullptr) return 0;
    Vec3f at;
    if (!field_item_unit_centre(&at, position)) return 0;
    *taken = {at, static_cast<int16_t>(code), 255, 1, 0.0f};
    // The unit is empty from the first moment; the fading item exists only in the record.
    place(0, &at, 1);
    return 1;
}

void field_item_anim_step(field_item_data* d, PlayState* play, int32_t steps) {
    for (field_item_flight* pool : {d->pool_a, d->pool_b}) {
        const int32_t count = pool == d->pool_a ? d->pool_a_count : d->pool_b_count;
        for (int32_t i = 0; pool != nullptr && i < count; i++) {
            field_item_flight* f = &pool[i];
            // The two delays run one after the other, and a flight moves only on a later call,
            // when both are used up.
            if (f->start_delay > 0) {
                f->start_delay = static_cast<int16_t>(std::max(f->start_delay - steps, 0));
            } else if (f->sound_delay > 0) {
                f->sound_delay = static_cast<int16_t>(std::max(f->sound_delay - steps, 0));
                if (f->sound_delay == 0 && (f->flags & kFlightSoundDelay)) sound_source_se_start(42, &f->position);
            } else if (f->move != nullptr) {
                f->offset = {0.0f, 0.0f, 0.0f};
                // Called once whatever `steps` is, since the move functions scale themselves by
                // the frame factor. The pop, growth and rock records below count whole steps
                // instead.
                f->move(f, d, play);
            }
        }
    }
    pop_step(d, steps);
    hole_effect_step(d, play);
    for (field_item_growth& g : d->growths)
        for (int32_t n = 0; n < steps && g.kind != 0; n++) growth_step(d, play, g);
    for (field_item_rock& r : d->rocks) rock_step(r, steps);
    for (field_item_fade& f : d->fades) {
        if (f.state == 0) continue;
        f.elapsed += static_cast<float>(steps);
        // Alpha falls from 255 by 20 a step and stands at 15 after twelve; the next step frees the
        // record.
        if (f.alpha >= 20)
            f.alpha = static_cast<uint8_t>(std::max(f.alpha - 20 * steps, 0));
        else
            f.state = 0;
    }
}

void field_item_anim_draw(field_item_data* d, PlayState* play) {
    const RotAngles none = {0, 0, 0};
    for (field_item_flight* pool : {d->pool_a, d->pool_b}) {
        const int32_t count = pool == d->pool_a ? d->pool_a_count : d->pool_b_count;
        // A flight in its start delay is hidden, but one in its sound delay is already drawn, at
        // scale 0 if it is to grow.
        for (int32_t i = 0; pool != nullptr && i < count; i++)
            if (pool[i].move != nullptr && pool[i].start_delay <= 0 && pool[i].draw != nullptr)
                pool[i].draw(&pool[i], d, play);
    }
    if (d->pop.mode != 0 && d->pop.delay == 0)
        draw_code(play, d, d->pop.hole_code, &d->pop.position, &none, d->pop.scale, 255);
    for (const field_item_growth& g : d->growths)
        if (g.kind != 0 && g.code != 0) draw_code(play, d, g.code, &g.position, &none, g.scale, 255);
    for (const field_item_rock& r : d->rocks) {
        if (r.state == 0) continue;
        // This runs from 0 at the first hit to 1 when the window closes, and the fourth power
        // holds the tint back until late.
        const float b = r.window > 0 ? 1.0f - static_cast<float>(r.window_left) / static_cast<float>(r.window) : 1.0f;
        const float b4 = b * b * b * b;
        const float sway = angle_sin_f32(r.phase) * r.amplitude;
        const Vec3f p = {r.position.x + angle_sin_f32(r.direction) * sway, r.position.y,
                         r.position.z + angle_cos_f32(r.direction) * sway};
        TwoEndArena* opaque = graph_list(play->state.graph, kListOpaque);
        gfx_list_append(opaque, 0xE7000000u, 0, nullptr);
        // The two middle bytes rise from 55 and 0 to 255: halfway through the window b4 is 0.0625,
        // which gives 67 and 15. At the end the value equals the plain 0xFFFFFFFF.
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(static_cast<int32_t>(b4 * 200.0f + 55.0f)) << 16 |
                                static_cast<uint32_t>(static_cast<int32_t>(b4 * 255.0f)) << 8 | 0xFFu;
        gfx_list_append(opaque, 0xFA000080u, colour, nullptr);
        draw_code(play, d, r.code, &p, &none, 1.0f, 255);
        // The colour is set back so that the tint does not carry over to what is drawn next.
        gfx_list_append(opaque, 0xFA000080u, 0xFFFFFFFFu, nullptr);
        const uint8_t* sc = play->env.current.shadow_colour;
        const uint8_t shadow[4] = {sc[0], sc[1], sc[2], play->env.shadow_strength};
        const Vec3f s = {0.01f, 0.01f, 0.01f};
        field_item_draw_model_shadow(play, d, static_cast<uint16_t>(r.code), &p, &none, &s, 255,
                                     play->env.shadow_direction, shadow);
    }
    for (const field_item_fade& f : d->fades)
        if (f.state != 0) draw_code(play, d, f.code, &f.position, &none, 1.0f, f.alpha);
}

// Brings the running animations to their final field contents at once, for when no more steps will
// follow. Flights end first, then the pop record, both in the mode that starts no new flight.
// Fades need nothing here because their units were emptied at the start.
void field_item_anim_finish(field_item_data* d, PlayState* play) {
    for (field_item_flight* pool : {d->pool_a, d->pool_b}) {
        const int32_t count = pool == d->pool_a ? d->pool_a_count : d->pool_b_count;
        for (int32_t i = 0; pool != nullptr && i < count; i++)
            if (pool[i].move != nullptr && pool[i].end != nullptr) pool[i].end(&pool[i], d, play);
    }
    if (d->pop.mode != 0) pop_finish(d, 1);
    for (field_item_growth& g : d->growths)
        if (g.kind != 0) {
            // A growth cut short leaves an empty unit, even if it was about to place its code.
            place(0, &g.position, 0);
            g.kind = 0;
        }
    for (field_item_rock& r : d->rocks)
        if (r.state != 0) {
            place(static_cast<uint16_t>(r.code - 7), &r.position, 1);
            r.state = 0;
        }
}
