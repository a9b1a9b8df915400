// The held item's tool kinds and their tables, the per-action show and change classes, the
// tool kind an action shows, the tool change filter and the tool button tests.
#include "game/m_player_item.h"

#include <array>
#include <cstring>

#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_player.h"
#include "game/m_player_anime.h"
#include "game/m_player_lib.h"
#include "game/padmgr.h"
#include "game/play.h"

namespace {

// One row describes a run of neighbouring kinds, both ends included. The rows must cover 0 to 79
// without gaps, because a kind left out would get zeros, and 0 is a valid state and model index.
// -1 means no model or no idle animation.
struct KindRow {
    uint8_t first, last;
    int8_t state, skeleton_first;
    bool skeleton_steps; // the model index rises with the kind
    int8_t idle;
    int16_t base;
    uint8_t trip, get_up;
};
// Model indices by kind: 0-1 model 0, 2-4 model 1, 5-7 model 2, 8 model 3; the other rows
// either hold one model or count one model up per kind.
constexpr KindRow kKindRows[] = {
    {0, 1, 1, 0, false, -1, 2, 25, 26},      {2, 4, 1, 1, false, -1, 2, 25, 26},
    {5, 7, 1, 2, false, -1, 2, 25, 26},      {8, 8, 1, 3, false, -1, 2, 25, 26},
    {9, 9, 2, 4, false, 8, 29, 28, 27},      {10, 10, 2, 5, false, 8, 29, 28, 27},
    {11, 50, 10, -1, false, -1, 18, 28, 27}, {51, 52, 11, 13, true, 19, 67, 28, 27},
    {53, 54, 20, 21, true, -1, 83, 25, 26},  {55, 62, 21, 23, true, 32, 131, 28, 27},
    {63, 70, 22, 33, true, 41, 131, 28, 27}, {71, 71, 23, 42, false, -1, 139, 25, 26},
    {72, 78, 23, 43, true, 0, 139, 25, 26},  {79, 79, 0, 0, false, 0, 0, 0, 0},
};

// Spreads the rows into a table with one entry per kind. pick receives the row and the kind, so a
// value can depend on the kind's place in its run.
template <class T, class F>
constexpr std::array<T, kToolKinds> by_kind(F pick) {
    std::array<T, kToolKinds> out{};
    for (const KindRow& r : kKindRows)
        for (int k = r.first; k <= r.last; ++k) out[k] = pick(r, k);
    return out;
}

struct Span {
    uint8_t first, last;
};
// Builds a table for actions 0 to 120. Actions in no span keep 0, which is a class of its own in
// the show and change tables, so leaving an action out is a choice too. Where spans overlap, the
// later row wins.
constexpr std::array<uint8_t, 121>
action_table(std::initializer_list<std::pair<uint8_t, std::initializer_list<Span>>> rows) {
    std::array<uint8_t, 121> t{};
    for (const auto& [value, spans] : rows)
        for (const Span& s : spans)
            for (int a = s.first; a <= s.last; ++a) t[a] = value;
    return t;
}
// Action 66 lies in 65 to 71 and gets class 1, while action 2 is in no span and keeps 0, which
// lets any kind show.
constexpr auto kShow = action_table({
    {1, {{4, 4}, {65, 71}, {74, 75}, {80, 80}, {89, 89}, {101, 101}, {112, 117}, {119, 120}}},
    {3,
     {{0, 1},
      {5, 5},
      {16, 17},
      {19, 29},
      {32, 32},
      {34, 36},
      {76, 79},
      {81, 81},
      {84, 88},
      {100, 100},
      {105, 106},
      {110, 111}}},
});
// Actions 72 and 73 are class 3 here because the change filter itself answers with them; a request
// for either, or one made during either, passes through unchanged.
constexpr auto kChange = action_table({
    {3, {{0, 1}, {17, 17}, {32, 32}, {72, 73}, {77, 77}, {79, 79}, {81, 81}, {84, 88}, {105, 106}, {111, 111}}},
    {2, {{5, 5}, {16, 16}, {19, 29}, {34, 36}, {76, 76}, {78, 78}, {100, 100}, {110, 110}}},
    {1, {{4, 4}, {65, 71}, {74, 75}, {80, 80}, {89, 89}, {101, 101}, {112, 117}, {119, 120}}},
});
// The change filter consults these marks after its class 3 test, so a mark on an action of change
// class 3 has no effect there.
constexpr auto kScripted = action_table({
    {1, {{4, 4}, {65, 71}, {73, 80}, {84, 88}, {101, 101}, {105, 106}, {112, 120}}},
});

constexpr std::array<uint8_t, kToolScenes> scene_table() {
    std::array<uint8_t, kToolScenes> t{};
    for (int s : {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 26, 32, 33}) t[s] = 1;
    return t;
}

bool demo_playback() { return event_get_demo_play_no() > 0; }

// A null play gives no player, which shown turns into -1, a kind that fails the tool range tests.
PlayerActor* player_of(PlayState* play) { return play != nullptr ? m_player_of(play) : nullptr; }

// The shown kind in the player's current action.
int32_t shown(PlayState* play) {
    PlayerActor* p = player_of(play);
    return p != nullptr ? m_player_tool_kind(p, p->action) : -1;
}

// Request data of 65 and 74: the value that hides the tool.
bool request_hides_tool(const PlayerActor* p, int32_t action) {
    int32_t v = 0;
    // The value sits at byte 0 of the request data for action 74 and at byte 16 for 65. Callers
    // must check the action first, since other requests may keep something else there.
    std::memcpy(&v, p->request_data.bytes + (action == 74 ? 0 : 16), sizeof v);
    return v != 0;
}

} // namespace

const std::array<int8_t, kToolKinds> m_player_tool_item_state =
    by_kind<int8_t>([](const KindRow& r, int) { return r.state; });
// With steps, kind 73 of the run starting at 72 gives 43 + 1 = 44. Without steps, kinds 11 to 50
// all keep -1.
const std::array<int8_t, kToolKinds> m_player_tool_skeleton = by_kind<int8_t>([](const KindRow& r, int k) {
    return static_cast<int8_t>(r.skeleton_steps ? r.skeleton_first + (k - r.first) : r.skeleton_first);
});
const std::array<int8_t, kToolKinds> m_player_tool_idle_anime =
    by_kind<int8_t>([](const KindRow& r, int) { return r.idle; });
const std::array<int16_t, kToolKinds> m_player_tool_base_anime =
    by_kind<int16_t>([](const KindRow& r, int) { return r.base; });
const std::array<std::array<uint8_t, 2>, kToolKinds> m_player_tool_trip_anime =
    by_kind<std::array<uint8_t, 2>>([](const KindRow& r, int) {
        return std::array<uint8_t, 2>{r.trip, r.get_up};
    });
const std::array<uint8_t, kToolScenes> m_player_tool_scenes = scene_table();
const std::array<uint8_t, 121> m_player_action_tool_show = kShow;
const std::array<uint8_t, 121> m_player_action_tool_change = kChange;
const std::array<uint8_t, 121> m_player_action_is_scripted = kScripted;

// ---- Tool kinds ------------------------------------------------------------------------------
uint8_t m_player_tool_of_item(uint16_t item) {
    struct Run {
        uint16_t first, last;
        uint8_t kind;
    };
    // Each run maps its codes onto consecutive kinds: 0x2210 is 12 past 0x2204 and gives 11 + 12 =
    // 23. A run's length must match the kind range in the header, as 0x2204 to 0x222B does with
    // its 40 codes for kinds 11 to 50. No run yields kind 79.
    static constexpr Run kRuns[] = {
        {0x2201, 0x2201, 0},  {0x223D, 0x2243, 1},  {0x223A, 0x223A, 8},  {0x2200, 0x2200, 9},  {0x2239, 0x2239, 10},
        {0x2204, 0x222B, 11}, {0x2203, 0x2203, 51}, {0x223C, 0x223C, 52}, {0x2202, 0x2202, 53}, {0x223B, 0x223B, 54},
        {0x2244, 0x224B, 55}, {0x224C, 0x2253, 63}, {0x2254, 0x225B, 71},
    };
    for (const Run& r : kRuns)
        if (item >= r.first && item <= r.last) return static_cast<uint8_t>(r.kind + (item - r.first));
    return kNoTool;
}

uint16_t m_player_tool_equipped_item(void) {
    if (demo_playback()) return player_lib_demo_pad()->item;
    const uint8_t* record = common_data.rt.player_record;
    // Without a player record the item is 0, which no run contains, so the kind becomes kNoTool.
    if (record == nullptr) return 0;
    uint16_t item;
    // The record is addressed as raw bytes, so the code is copied out rather than read through a
    // cast pointer.
    std::memcpy(&item, record + kEquippedToolOffset, sizeof item);
    return item;
}

void m_player_set_equipped_item(uint16_t item) {
    // Playback takes its item from the demo pad, so a store then would change the real player's
    // record.
    if (demo_playback() || common_data.rt.player_record == nullptr) return;
    std::memcpy(common_data.rt.player_record + kEquippedToolOffset, &item, sizeof item);
}

uint8_t m_player_tool_equipped_kind(void) { return m_player_tool_of_item(m_player_tool_equipped_item()); }

uint8_t m_player_tool_in_scene(void) {
    const uint32_t scene = common_data.save.header.scene;
    // The unsigned compare rejects out-of-range scenes before the table is indexed.
    if (scene >= static_cast<uint32_t>(kToolScenes) || m_player_tool_scenes[scene] == 0) return kNoTool;
    return m_player_tool_equipped_kind();
}

// Answers -1 for no shown tool, unlike the 255 of the lookups it builds on. tool_hidden wins over
// tool_forced, and tool_forced wins over the action's show class.
int32_t m_player_tool_kind_shown(PlayerActor* p, int32_t action) {
    const uint8_t k = m_player_tool_in_scene();
    if (k == kNoTool || p->tool_hidden) return -1;
    // Actions outside the table count as class 3, so just a forced tool shows in them.
    const int32_t show = action >= 0 && action < 121 ? m_player_action_tool_show[action] : 3;
    if (p->tool_forced || show == 0) return k;
    if (show == 1 && tool_is_light(k)) return k;
    return -1;
}

// The range guard takes both forms of no tool, -1 and 255, and answers -1 for either.
int32_t player_lib_base_anime(int32_t k) { return k >= 0 && k < kToolKinds ? m_player_tool_base_anime[k] : -1; }
int32_t player_lib_idle_item_anime(int32_t k) { return k >= 0 && k < kToolKinds ? m_player_tool_idle_anime[k] : -1; }
int32_t player_lib_anime_split_kind(int32_t animation) { return m_player_anime_split_kind(animation); }
int32_t m_player_tool_skeleton_of(int32_t k) { return k >= 0 && k < kToolKinds ? m_player_tool_skeleton[k] : -1; }

int32_t m_player_tool_trip_animation(int32_t k, int32_t action, int32_t no_tool) {
    if (k < 0 || k >= kToolKinds) return no_tool;
    // Action 12 picks the get-up animation; any other action gets the trip one.
    return m_player_tool_trip_anime[k][action == 12 ? 1 : 0];
}

// ---- Tool change filter ------------------------------------------------------------------------
int32_t m_player_tool_change_filter_real(PlayerActor* p, PlayState* play, int32_t r) {
    // The answer is the action to go on with: r itself, or 73 or 72 when putting the tool away or
    // taking it out has to come first.
    if (p->tool_forced) return r;
    // Uses the equipped kind and not the shown one, because a hidden tool must still be known here
    // to be taken out again.
    const uint8_t k = m_player_tool_in_scene();
    // Besides skipping the no-tool case, this keeps both action numbers inside the 121-entry
    // tables read below.
    if (k == kNoTool || r < 0 || r > 120 || p->action < 0 || p->action > 120) return r;
    const int32_t c = m_player_action_tool_change[r], d = m_player_action_tool_change[p->action];
    if (c == 3 || d == 3) return r;
    // These two make a real request, so they stand last in each condition below. When one is
    // refused, the later tests still run and r may pass unchanged.
    auto put_away = [&] { return m_player_request_put_away_tool(play, 37) != 0; };
    auto take_out = [&] { return m_player_request_take_out_tool(play, 37) != 0; };
    if (tool_is_light(k)) {
        if ((r == 65 || r == 74) && request_hides_tool(p, r) && put_away()) return 73;
        // Leaving a scripted action for an unscripted one brings back a tool that was hidden
        // meanwhile.
        if (m_player_action_is_scripted[p->action] && !m_player_action_is_scripted[r] && p->tool_hidden && take_out())
            return 72;
        // Umbrellas and toys stay out in classes 0 and 1, so just moves into or out of class 2
        // matter. Going from action 2 (class 0) to 5 (class 2) puts the tool away first.
        if (c == 2 && d < 2 && put_away()) return 73;
        if (c < 2 && d == 2 && take_out()) return 72;
    } else {
        // Other tools are out in class 0 alone. Going from action 2 to 66 (class 1) puts an axe
        // away, where an umbrella would stay in the hand.
        if ((c == 1 || c == 2) && d == 0 && put_away()) return 73;
        if (c == 0 && (d == 1 || d == 2) && take_out()) return 72;
    }
    return r;
}

// ---- Button tests ------------------------------------------------------------------------------
namespace {
constexpr uint16_t kA = 0x8000, kB = 0x4000;
// During title-demo playback the button tests read the recorded pad, so the live pad has no say in
// them.
bool pressed_a() { return demo_playback() ? player_lib_demo_pad()->pressed_a != 0 : pad_is_pressed(kA) != 0; }
bool held_a() { return demo_playback() ? player_lib_demo_pad()->held_a != 0 : pad_is_held(kA) != 0; }
} // namespace

bool m_player_axe_button(PlayState* play) { return tool_is_axe(shown(play)) && pressed_a(); }
// Tests whether the button is held, where the axe, rod, shovel and umbrella need a fresh press.
int32_t m_player_net_button(PlayState* play) { return tool_is_net(shown(play)) && held_a() ? 1 : 0; }
int32_t m_player_rod_button(PlayState* play) { return tool_is_rod(shown(play)) && pressed_a() ? 1 : 0; }
bool m_player_shovel_button(PlayState* play) { return tool_is_shovel(shown(play)) && pressed_a(); }
bool m_player_umbrella_button(PlayState* play) { return tool_is_umbrella(shown(play)) && pressed_a(); }
bool m_player_toy_button(PlayState* play, bool press) {
    return tool_is_fan(shown(play)) && (press ? pressed_a() : held_a());
}
bool m_player_shake_button(PlayState* play) {
    const int32_t k = shown(play);
    // Axes and shovels have button tests of their own. With no tool shown k is -1, which passes,
    // so bare hands can shake.
    if (tool_is_axe(k) || tool_is_shovel(k) || k == 79) return false;
    // The recording uses A and B together for picking up, so a shake needs A without B.
    if (demo_playback()) return player_lib_demo_pad()->pressed_a != 0 && player_lib_demo_pad()->pressed_b == 0;
    return pad_is_pressed(kA) != 0;
}
bool m_player_pick_up_button(PlayState* play) {
    // Playback also asks for an empty hand here; live play tests the B button alone.
    if (demo_playback())
        return shown(play) < 0 && player_lib_demo_pad()->pressed_a != 0 && player_lib_demo_pad()->pressed_b != 0;
    return pad_is_pressed(kB) != 0;
}
bool m_player_dash_button(PlayState*) {
    if (demo_playback()) return player_lib_demo_pad()->held_b != 0;
    // Any of the three buttons or the touch run input is enough; playback knows just the recorded
    // B.
    return pad_is_held(kB) || pad_is_held(0x20) || pad_is_held(0x10) || pad_touch_run();
}
