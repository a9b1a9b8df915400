// The insect behaviours: each group's init, move and draw (the rows of `insect_exhibit_procs`)
// and the state procedures other groups and the sound keeper recognise.
#pragma once

#include "actor/museum/museum_insect.h"

// Butterflies (kinds 0-3).
void butterfly_init(ExhibitInsect* insect, PlayState* play);
void butterfly_move(ExhibitInsect* insect, PlayState* play);
void butterfly_draw(ExhibitInsect* insect, PlayState* play);
void butterfly_fly(ExhibitInsect* insect, PlayState* play);
void butterfly_approach(ExhibitInsect* insect, PlayState* play);
void butterfly_rest(ExhibitInsect* insect, PlayState* play);
void butterfly_rise(ExhibitInsect* insect, PlayState* play);

// Cicadas (kinds 4-7).
void cicada_init(ExhibitInsect* insect, PlayState* play);
void cicada_move(ExhibitInsect* insect, PlayState* play);
void cicada_draw(ExhibitInsect* insect, PlayState* play);

// Dragonflies (kinds 9-12).
void dragonfly_init(ExhibitInsect* insect, PlayState* play);
void dragonfly_move(ExhibitInsect* insect, PlayState* play);
void dragonfly_draw(ExhibitInsect* insect, PlayState* play);
void dragonfly_patrol(ExhibitInsect* insect, PlayState* play);
void dragonfly_seek_perch(ExhibitInsect* insect, PlayState* play);
void dragonfly_landing(ExhibitInsect* insect, PlayState* play);
void dragonfly_perched(ExhibitInsect* insect, PlayState* play);
void dragonfly_ascend(ExhibitInsect* insect, PlayState* play);
// Within 80 of a perch (or of the player) with the perch bit of work[2] free: seeks a perch.
void dragonfly_check_perches(ExhibitInsect* insect, PlayState* play);
// Landing on or sitting at the player's tool.
bool dragonfly_on_player(const ExhibitInsect* insect);

// Grasshoppers and crickets (kinds 13-18).
void hopper_init(ExhibitInsect* insect, PlayState* play);
void hopper_move(ExhibitInsect* insect, PlayState* play);
void hopper_draw(ExhibitInsect* insect, PlayState* play);
void hopper_walk(ExhibitInsect* insect, PlayState* play);
void hopper_wait(ExhibitInsect* insect, PlayState* play);
void hopper_rest(ExhibitInsect* insect, PlayState* play);
void hopper_air(ExhibitInsect* insect, PlayState* play);
// Moves the insect out to 10 from the hoppers (and the crawling burrower) nearer than that.
void hopper_separate(ExhibitInsect* insect);
// The two bed fences: a step across z 508 from above or z 500 from below stops there.
void hopper_fences(ExhibitInsect* insect);

// Tree beetles (19, 20, 22, 23) and stag beetles (21, 29, 30, 31).
void beetle_init(ExhibitInsect* insect, PlayState* play);
void beetle_move(ExhibitInsect* insect, PlayState* play);
void beetle_draw(ExhibitInsect* insect, PlayState* play);
void stag_init(ExhibitInsect* insect, PlayState* play);
void stag_move(ExhibitInsect* insect, PlayState* play);
void stag_draw(ExhibitInsect* insect, PlayState* play);
bool stag_climbing(const ExhibitInsect* insect);
// Starts the climb: up from the bottom, down from the top, else on as before.
void stag_enter_climb(ExhibitInsect* insect);

// Leaf crawlers (24, 25, 26, 32).
void leaf_init(ExhibitInsect* insect, PlayState* play);
void leaf_move(ExhibitInsect* insect, PlayState* play);
void leaf_draw(ExhibitInsect* insect, PlayState* play);
void leaf_look(ExhibitInsect* insect, PlayState* play);
void leaf_walk(ExhibitInsect* insect, PlayState* play);
void leaf_threat(ExhibitInsect* insect, PlayState* play);
// Holds the crawler to 14.9 from its leaf's centre (flag bit 1 at the edge) on the leaf's slope.
void leaf_keep(ExhibitInsect* insect);
bool leaf_threatening(const ExhibitInsect* insect);

// Fireflies (27 and the six fliers).
void firefly_init(ExhibitInsect* insect, PlayState* play);
void firefly_move(ExhibitInsect* insect, PlayState* play);
void firefly_draw(ExhibitInsect* insect, PlayState* play);
// The glow's frames and blend, and the light's radius moved toward its wanted value.
void firefly_glow(ExhibitInsect* insect);
// Takes a light near the player (none while fading), dims and gives it back away from him.
void firefly_light(ExhibitInsect* insect, PlayState* play);
void firefly_fly(ExhibitInsect* insect, PlayState* play);

// Ground and water insects: the floor runner (28), the burrower (33), the pond skater (34), the
// path walker (36) and the ant trail (38).
void runner_init(ExhibitInsect* insect, PlayState* play);
void runner_move(ExhibitInsect* insect, PlayState* play);
void runner_draw(ExhibitInsect* insect, PlayState* play);
void burrower_init(ExhibitInsect* insect, PlayState* play);
void burrower_move(ExhibitInsect* insect, PlayState* play);
void burrower_draw(ExhibitInsect* insect, PlayState* play);
void burrower_under(ExhibitInsect* insect, PlayState* play);
void burrower_hop(ExhibitInsect* insect, PlayState* play);
void burrower_crawl(ExhibitInsect* insect, PlayState* play);
void burrower_dig(ExhibitInsect* insect, PlayState* play);
void skater_init(ExhibitInsect* insect, PlayState* play);
void skater_move(ExhibitInsect* insect, PlayState* play);
void skater_draw(ExhibitInsect* insect, PlayState* play);
void pill_bug_init(ExhibitInsect* insect, PlayState* play);
void pill_bug_move(ExhibitInsect* insect, PlayState* play);
void pill_bug_draw(ExhibitInsect* insect, PlayState* play);
void ant_trail_init(ExhibitInsect* insect, PlayState* play);
void ant_trail_move(ExhibitInsect* insect, PlayState* play);
void ant_trail_draw(ExhibitInsect* insect, PlayState* play);

// Hangers (35, 37), the bee (8) and the mosquito (39).
void hanger_init(ExhibitInsect* insect, PlayState* play);
void hanger_move(ExhibitInsect* insect, PlayState* play);
void hanger_draw(ExhibitInsect* insect, PlayState* play);
void bee_init(ExhibitInsect* insect, PlayState* play);
void bee_move(ExhibitInsect* insect, PlayState* play);
void bee_draw(ExhibitInsect* insect, PlayState* play);
void mosquito_init(ExhibitInsect* insect, PlayState* play);
void mosquito_move(ExhibitInsect* insect, PlayState* play);
void mosquito_draw(ExhibitInsect* insect, PlayState* play);
