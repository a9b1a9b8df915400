// Flower crawlers and the snail (kinds 24 to 26 and 32): crawling and resting in turn inside a
// small square on their plant; the crawlers fly off buzzing when startled, the snail crawls away
// when its plant is gone and is put on the ground when netted.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_sound.h"
#include "game/play.h"

namespace {

// Scratch data kept in the insect's record through insect_work. The timer serves crawling and
// resting in turn, so each setup must refill it.
struct CrawlerWork {
    float timer;
    int32_t target_angle;
    int32_t turn_time;
};
CrawlerWork& W(InsectRecord* r) { return insect_work<CrawlerWork>(r); }

constexpr int32_t kSnail = 32;

// Declared ahead of its definition because the action functions in the table call set_action,
// which needs the table.
extern const InsectAction crawler_actions[6];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, crawler_actions, action);
}

// A missing cell counts as present, so the snail stays put where no item can be looked up. The
// range includes both ends.
bool plant_present(const InsectRecord* r) {
    const uint16_t* cell = ins_item_cell(r->actor.world.pos);
    return cell == nullptr || (*cell >= 2108 && *cell <= 2125);
}

// True when the insect was disturbed (the frame's move ends).
bool disturbed(InsectRecord* r, PlayState* play) {
    // The snail reacts to nothing but the loss of its plant and returns before the fear tests
    // below.
    if (r->kind == kSnail) {
        if (plant_present(r)) return false;
        set_action(r, play, 1);
        // These slower values come after set_action so that they replace the 0.2 and 0.05 written
        // by crawl_away_setup.
        r->target_speed = 0.1f;
        r->speed_step = 0.025f;
        return true;
    }
    Vec3f p;
    if (ins_ball_near(r, 60.0f)) r->fear = 100.0f;
    // The swing that caught this very insect is left out, since dispatch handles that case.
    if (!ins_is_net_catch(r, play) && ins_net_swing(play, &p) && ins_near(r, p, 70.0f)) r->fear = 100.0f;
    if (ins_work_position(play, &p) && ins_near(r, p, 60.0f)) r->fear = 100.0f;
    // Fear may already be high on entry, so the limit is tested even when none of the three checks
    // fired.
    if (!(r->fear > 90.0f)) return false;
    set_action(r, play, 0);
    return true;
}

void flying_setup(InsectRecord* r, PlayState* play) {
    ins_fly_away(r, play);
    // Bit 0 was cleared while the insect sat on its plant and is set again for leaving.
    r->actor.shadow_on |= 1;
}

void flying_move(InsectRecord* r, PlayState*) {
    ins_animate(r, 0.5f);
    ins_climb(r);
    // The snail can get here too when its life ends, because dispatch then uses action 2 for all
    // kinds; it stays silent.
    if (r->kind != kSnail) sound_source_level_start(r, 38, &r->actor.world.pos);
}

// Builds on flying_setup and then writes its own gravity, fall limit and speeds, so these must
// come last to take effect.
void crawl_away_setup(InsectRecord* r, PlayState* play) {
    flying_setup(r, play);
    r->insect_flags &= ~kInsectKeepInBlock;
    r->actor.gravity = 2.0f;
    r->actor.max_fall = -20.0f;
    r->actor.speed = 0.2f;
    r->target_speed = 0.2f;
    r->speed_step = 0.05f;
}

void crawl_away_move(InsectRecord* r, PlayState*) {
    ins_wall_turn(r);
    ins_turn_toward(&r->actor.shape_angle.y, r->actor.world.angle.y, 2048.0f);
}

void crawling_setup(InsectRecord* r, PlayState*) {
    W(r).turn_time = 0;
    r->target_speed = r->kind == kSnail ? 0.1f : 0.4f;
    r->speed_step = r->kind == kSnail ? 0.025f : 0.1f;
    // Gives 180 to 300 ticks of crawling; a random value of 0.5 gives 240.
    W(r).timer = 2.0f * (90.0f + 60.0f * random_float01());
}

void crawling_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    CrawlerWork& w = W(r);
    // After a disturbance another action is in force, so nothing below may touch the motion again.
    if (disturbed(r, play)) return;
    if (w.timer <= 0.0f) {
        set_action(r, play, 5);
        return;
    }
    w.timer -= ins_factor();
    const uint32_t walls = ins_keep_in_square(r);
    // The height is read again at each move because the ground may differ from spot to spot;
    // insect_crawler_init uses the same formula.
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, -19.0f) + 6.0f;
    // At the edge of the square the insect stops and turns back. With a zero step its speed stays
    // at 0 until turn_time has run out.
    if (walls != 0) {
        w.turn_time = 10;
        r->speed_step = 0.0f;
        a.speed = 0.0f;
        w.target_angle = ins_turn_back_angle(walls);
    } else if (a.world.angle.y == static_cast<int16_t>(w.target_angle)) {
        w.target_angle =
            static_cast<int16_t>(a.world.angle.y + static_cast<int32_t>((random_float01() - 0.5f) * 2.0f * 0x4000));
    }
    // The limits are about 2 degrees for the snail and 8 degrees for the others, with 65536 units
    // to the full circle.
    ins_turn_toward(&a.world.angle.y, static_cast<int16_t>(w.target_angle), r->kind == kSnail ? 384.0f : 1536.0f);
    a.shape_angle.y = a.world.angle.y;
    if (w.turn_time > 0) {
        w.turn_time -= static_cast<int32_t>(ins_factor());
        if (w.turn_time < 0) w.turn_time = 0;
    }
    if (w.turn_time == 0) r->speed_step = 0.1f;
}

void resting_setup(InsectRecord* r, PlayState*) {
    r->actor.speed = 0.0f;
    // target_speed keeps its crawling value, so the step must be zero or the insect would creep
    // off while resting.
    r->speed_step = 0.0f;
    // Gives 180 to 360 ticks of rest.
    W(r).timer = 2.0f * (90.0f + 90.0f * random_float01());
}

void resting_move(InsectRecord* r, PlayState* play) {
    if (disturbed(r, play)) return;
    if (W(r).timer <= 0.0f)
        set_action(r, play, 4);
    else
        W(r).timer -= ins_factor();
}

// Indexed by action number: 0 startled, 1 plant gone, 2 and 3 netted, let go or life over, 4
// crawling, 5 resting. The numbers are written out in the set_action calls, so the order must
// stay.
const InsectAction crawler_actions[6] = {
    {&flying_setup, &flying_move},         {&crawl_away_setup, &crawl_away_move}, {&flying_setup, &flying_move},
    {&crawl_away_setup, &crawl_away_move}, {&crawling_setup, &crawling_move},     {&resting_setup, &resting_move},
};

void put_on_ground(InsectRecord* r) {
    Actor& a = r->actor;
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, 0.0f);
    a.home.pos.y = a.world.pos.y;
}

void dispatch(InsectRecord* r, PlayState* play) {
    if (ins_is_net_catch(r, play)) {
        // The snail has to be on the ground before crawl_away_setup gives it gravity.
        if (r->kind == kSnail) put_on_ground(r);
        set_action(r, play, r->kind == kSnail ? 3 : 2);
        return;
    }
    if (ins_life_over_in_block(r)) {
        set_action(r, play, 2);
        return;
    }
    r->action_proc(r, play);
}

} // namespace

void insect_crawler_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->behaviour = &dispatch;
    r->collision_mode = 2;
    r->item = static_cast<int16_t>(kInsectItemBase + r->kind);
    // A nonzero argument skips life on the plant and takes the same way out as a netted insect.
    if (a.argument != 0) {
        if (r->kind == kSnail) put_on_ground(r);
        set_action(r, play, r->kind == kSnail ? 3 : 2);
        return;
    }
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, -19.0f) + 6.0f;
    a.shadow_on &= ~1;
    // Copied after the height is set, so that home holds the raised position.
    a.home.pos = a.world.pos;
    set_action(r, play, 5);
}
