// The per-action tables of the player: attributes, priorities, refusal marks and draw kinds,
// each built once from its default and its exceptions.
#include "game/m_player.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

using Attrs = std::array<PlayerActionAttributes, kPlayerActions>;
using Range = std::pair<int, int>;

// Both ends of a range are included, so {7, 10} writes actions 7, 8, 9 and 10. A later call
// overwrites an earlier one for the same action. As the table is built in a constant expression, a
// range past its end stops the build instead of writing outside it.
constexpr void set(Attrs& t, int8_t PlayerActionAttributes::*field, int8_t value, std::initializer_list<Range> ranges) {
    for (const Range& r : ranges)
        for (int a = r.first; a <= r.second; ++a) t[a].*field = value;
}

// Gives a field its default for the whole table, so it has to run before the exceptions of that
// field; run after them, it would wipe them out.
constexpr void fill(Attrs& t, int8_t PlayerActionAttributes::*field, int8_t value) {
    for (auto& e : t) e.*field = value;
}

// The position in the list is the action number, so an entry put in or left out shifts the
// priorities of the actions behind it. Leaving one out still compiles, with a zero at the end. The
// highest value is 44, at action 105.
constexpr int8_t kBasePriority[kPlayerActions] = {
    41, 0,  34, 19, 0,  0,  0,  0,  0,  0,  0,  20, 21, 20, 0,  20, 20, 43, 20, 20,     // 0-19
    21, 21, 21, 21, 22, 26, 20, 21, 22, 22, 20, 20, 20, 21, 20, 21, 22, 20, 20, 20,     // 20-39
    20, 11, 11, 12, 22, 26, 26, 27, 28, 20, 21, 21, 22, 26, 26, 27, 28, 29, 20, 20,     // 40-59
    20, 20, 20, 21, 20, 18, 19, 19, 19, 19, 19, 19, 37, 37, 18, 18, 19, 19, 19, 18,     // 60-79
    19, 43, 43, 30, 18, 18, 19, 19, 19, 20, 20, 20, 26, 27, 28, 29, 25, 26, 20, 20,     // 80-99
    38, 19, 0,  20, 20, 44, 43, 25, 26, 20, 20, 20, 19, 19, 18, 19, 19, 19, 34, 34, 33, // 100-120
};

// Indexed like the base priorities and to be kept in step with them. Actions 66 to 71 go from 19
// there to 18 here, 72 and 73 from 37 to 36, while 105 has 44 in both. The -1 entries need the
// signed type.
constexpr int8_t kFollowPriority[kPlayerActions] = {
    -1, -1, -1, 0,  -1, -1, -1, -1, -1, -1, -1, -1, 0,  0,  -1, 0,  -1, -1, -1, -1,     // 0-19
    -1, -1, -1, -1, -1, 0,  -1, -1, -1, 0,  0,  0,  0,  -1, -1, -1, 0,  0,  0,  0,      // 20-39
    0,  -1, -1, -1, -1, -1, -1, -1, 0,  -1, -1, 0,  -1, 0,  -1, -1, -1, 0,  0,  0,      // 40-59
    0,  0,  -1, 0,  0,  -1, 18, 18, 18, 18, 18, 18, 36, 36, -1, -1, 18, -1, 18, -1,     // 60-79
    18, -1, -1, 0,  -1, -1, 18, 18, 18, 0,  -1, 0,  -1, -1, -1, 0,  -1, 0,  0,  0,      // 80-99
    -1, 18, -1, 0,  0,  44, 0,  -1, 0,  0,  0,  0,  18, 18, 18, 18, 18, 18, 0,  0,  -1, // 100-120
};

// Works field by field: a default first, then the ranges that differ. Fields without a fill call
// start at 0 from the empty initialiser, so their set calls name just the actions with another
// value.
constexpr Attrs build() {
    Attrs t{};
    using A = PlayerActionAttributes;
    fill(t, &A::busy, 1);
    set(t, &A::busy, 0, {{7, 10}});
    // The three exception lists below do not overlap, so their order among themselves does not
    // matter. When moving an action from one list to another, take it out of the old one, or the
    // later call decides.
    fill(t, &A::clock_mode, 1);
    set(t, &A::clock_mode, 0,
        {{7, 7},
         {37, 39},
         {41, 41},
         {44, 44},
         {46, 46},
         {51, 51},
         {58, 62},
         {89, 91},
         {103, 103},
         {109, 109},
         {111, 111}});
    set(t, &A::clock_mode, 2, {{23, 25}, {45, 45}, {47, 48}, {56, 57}, {65, 82}, {100, 100}, {105, 105}, {112, 120}});
    set(t, &A::clock_mode, 3, {{42, 42}});
    set(t, &A::shadow_mode, 1, {{16, 16}});
    set(t, &A::shadow_mode, 2, {{17, 17}});
    set(t, &A::shadow_mode, 3, {{0, 0}, {27, 29}, {35, 36}, {77, 77}, {81, 81}, {84, 84}, {93, 94}, {113, 116}});
    set(t, &A::keep_speed, 1,
        {{7, 11}, {13, 14}, {37, 45}, {49, 49}, {74, 75}, {84, 85}, {93, 95}, {102, 103}, {109, 109}, {111, 117}});
    // An action in neither list below keeps 6; action 27, for example, ends with 4 and action 11
    // with 0.
    fill(t, &A::face_reset, 6);
    set(t, &A::face_reset, 0,
        {{11, 12},
         {37, 40},
         {53, 53},
         {55, 56},
         {60, 61},
         {85, 86},
         {92, 97},
         {101, 101},
         {105, 105},
         {107, 108},
         {112, 120}});
    set(t, &A::face_reset, 4, {{27, 27}, {89, 89}, {109, 109}});
    // The exceptions are negative, so the field is not a plain weight throughout: action 74 gets
    // -2, its neighbour 75 gets -1, and action 76 stays at 50.
    fill(t, &A::push_weight, 50);
    set(t, &A::push_weight, -1,
        {{15, 15}, {17, 17}, {75, 75}, {80, 80}, {82, 82}, {92, 95}, {102, 102}, {104, 104}, {112, 117}});
    set(t, &A::push_weight, -2, {{52, 57}, {65, 71}, {74, 74}});
    set(t, &A::flag_b, 1, {{7, 10}, {13, 13}, {41, 43}, {52, 52}, {102, 102}});
    set(t, &A::flag_b, 2, {{16, 16}, {112, 112}});
    set(t, &A::keeps_item_flags, 1, {{4, 4}, {65, 71}, {73, 80}, {84, 88}, {101, 101}, {105, 106}, {112, 120}});
    set(t, &A::music_group, 1, {{41, 46}});
    set(t, &A::music_group, 2, {{49, 55}});
    set(t, &A::menu_drop, 1, {{37, 42}, {49, 49}, {58, 62}, {103, 103}, {109, 109}});
    set(t, &A::leave_effect, 1, {{7, 7}, {74, 74}});
    for (int a = 0; a < kPlayerActions; ++a) {
        t[a].base_priority = kBasePriority[a];
        t[a].follow_priority = kFollowPriority[a];
    }
    set(t, &A::event_refusal, 1,
        {{15, 16}, {18, 18}, {23, 23}, {30, 32}, {37, 44}, {54, 54}, {95, 96}, {103, 104}, {107, 107}, {109, 111}});
    set(t, &A::visit_refusal, 1,
        {{3, 3}, {30, 30}, {37, 42}, {49, 49}, {58, 62}, {98, 98}, {103, 103}, {109, 109}, {111, 111}});
    set(t, &A::plain_request, 1, {{7, 10}, {37, 42}, {49, 49}, {58, 62}, {103, 103}, {109, 109}});
    set(t, &A::free_action, 1, {{7, 10}, {27, 27}, {35, 35}});
    return t;
}

constexpr Attrs kAttributes = build();

constexpr std::array<uint8_t, kPlayerActions> build_draw_kind() {
    std::array<uint8_t, kPlayerActions> t{};
    for (auto& k : t) k = 1;
    t[0] = 0;
    t[81] = 0;
    return t;
}
constexpr auto kDrawKind = build_draw_kind();

} // namespace

// An action outside the table gives 0, the same answer as actions 0 and 81, so a caller cannot
// tell these cases apart.
uint8_t m_player_draw_kind(int32_t action) { return action >= 0 && action < kPlayerActions ? kDrawKind[action] : 0; }

// The pointer leads into the constant table and stays valid for the whole run. Callers have to
// check for null, which is the answer for a negative action or one past the end.
const PlayerActionAttributes* m_player_action_attributes(int32_t action) {
    return action >= 0 && action < kPlayerActions ? &kAttributes[action] : nullptr;
}
