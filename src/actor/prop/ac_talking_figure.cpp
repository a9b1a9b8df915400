/*
 * Each move step plays the dance and submits the collider before it looks at the talk state, so
 * the figure keeps moving and stays solid while it talks. While waiting it renews a demo request
 * that carries talking_figure_talk, which sets the message and its words. Once that demo runs for
 * this actor, the figure turns to the player and reports itself ready. The words live in one
 * global array, which the data table functions at the end refill independently of the actor.
 */
#include "actor/prop/ac_talking_figure.h"

#include <cstdlib>
#include <cstring>

#include "assets/data_tables.h"
#include "game/file_models.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

uint8_t talking_figure_words[2][8] = {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
                                      {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};

namespace {

constexpr ColliderPipeData kColliderTemplate = {0x39, 0x20, 0x01, 0x01, 30, 60, 0, 0, 0, 0};
constexpr ColliderStatusData kStatusTemplate = {0, 30, 60, 0, 254};
constexpr int32_t kFacedWithin = 100;

// The cast relies on actor being the first member of TalkingFigure and on the profile giving the
// full struct size.
TalkingFigure* talker_of(Actor* actor) { return reinterpret_cast<TalkingFigure*>(actor); }

void play_and_collide(TalkingFigure* t, PlayState* play) {
    if (t->skeleton.skeleton != nullptr && t->skeleton.animation != nullptr) keyframe_play(&t->skeleton);
    m_actor_set_eye(&t->actor, 48.0f);
    collider_pipe_set_center(&t->actor, &t->collider);
    collider_check_list_add(play, &play->collision_check, &t->collider.head);
}

void talker_ct(Actor* actor, PlayState* play) {
    TalkingFigure* t = talker_of(actor);
    const ClayFigureModels& m = clay_figure_models;
    // The joint and morph tables hold kFigureJoints entries, and the count must stay below that. A
    // skeleton that is missing or too large is not set up here.
    if (m.skeleton != nullptr && m.skeleton->joint_count < kFigureJoints) {
        keyframe_skeleton_ct(&t->skeleton, m.skeleton, m.dance, t->joint_table, t->morph_table);
        if (m.dance != nullptr) keyframe_set_animation_once(&t->skeleton, m.dance, nullptr);
    }
    collider_pipe_ct(play, &t->collider);
    collider_pipe_set(play, &t->collider, actor, &kColliderTemplate);
    collider_pipe_set_dims(&actor->collision, &kStatusTemplate);
    t->draw_state = 1;
    t->bank_data = nullptr;
}

void talker_dt(Actor* actor, PlayState* play) { collider_pipe_dt(play, &talker_of(actor)->collider); }

void talker_move(Actor* actor, PlayState* play) {
    TalkingFigure* t = talker_of(actor);
    play_and_collide(t, play);
    const bool talking = demo_is_running(7, actor) != 0;
    // The request is renewed on each waiting step. The step that first sees the demo running just
    // changes the state, so turning starts on the next one. When the demo ends, the state returns
    // to 0 and requests resume a step later.
    if (t->talk_state == 0) {
        if (!talking)
            demo_queue_request(7, actor, &talking_figure_talk);
        else
            t->talk_state = 1;
        return;
    }
    if (!talking) {
        t->talk_state = 0;
        return;
    }
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr) return;
    const int16_t to_player = vec3_angle_y_to(&actor->world.pos, &player->world.pos);
    const uint16_t left = math_ease_angle(&actor->shape_angle.y, to_player, 1.0f, 5000, 100);
    actor->world.angle.y = actor->shape_angle.y;
    // The unsigned remainder is read as signed so that a small turn either way counts as small:
    // 65486 becomes -50, which is within 100. Ready is reported once, as the second test skips it
    // when already set.
    if (std::abs(static_cast<int16_t>(left)) < kFacedWithin && !demo_is_talker_ready()) demo_set_talker_ready();
}

void talker_draw(Actor* actor, PlayState* play) {
    TalkingFigure* t = talker_of(actor);
    if (t->draw_state == 1) clay_figure_draw(play, &t->skeleton, clay_figure_models.talker_palette);
}

} // namespace

const ActorProfile talking_figure_profile = {kTalkingFigureProfile,
                                             kPartObjects,
                                             0,
                                             static_cast<int16_t>(kTalkingFigureName),
                                             0x0C,
                                             sizeof(TalkingFigure),
                                             &talker_ct,
                                             &talker_dt,
                                             &talker_move,
                                             &talker_draw,
                                             nullptr};

void talking_figure_talk(Actor*, PlayState*) {
    demo_set_talk_message(kTalkingFigureMessage);
    message_window* w = mMsg_get_window();
    // The same two words go into both the item and the word inserts, at different indexes. Six and
    // five characters are used, so the rest of each 8-byte row is never shown.
    mMsg_set_insert_item(w, 0, talking_figure_words[0], 6);
    mMsg_set_insert_item(w, 4, talking_figure_words[1], 5);
    mMsg_set_insert_word(w, 0, talking_figure_words[0], 6);
    mMsg_set_insert_word(w, 9, talking_figure_words[1], 5);
    static const uint8_t kEmpty[64] = {};
    mMsg_set_free_text(w, 0, kEmpty, 64);
}

namespace {

struct TalkingFigureWords {
    uint8_t words[2][8];
};
FileModels<TalkingFigureWords> talking_figure_file_words;

// Null puts the blanks back, so the words return to their starting state when there is no record
// to install.
void install_words(const TalkingFigureWords* given) {
    if (given != nullptr)
        std::memcpy(talking_figure_words, given->words, sizeof talking_figure_words);
    else
        std::memset(talking_figure_words, ' ', sizeof talking_figure_words);
}

void talking_figure_words_loaded() {
    // The current words are copied out first, because install_words overwrites the global array
    // they come from.
    TalkingFigureWords now;
    std::memcpy(now.words, talking_figure_words, sizeof now.words);
    file_models_loaded(talking_figure_file_words, now, &install_words);
}

} // namespace

void talking_figure_data_tables(void) {
    data_type<TalkingFigureWords>("TalkingFigureWords", "u8[2][8]");
    data_table("talking_figure_file_words", "TalkingFigureWords", talking_figure_file_words.file,
               &talking_figure_words_loaded);
}
