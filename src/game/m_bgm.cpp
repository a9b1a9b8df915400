// Music selection: the hourly town music, room and shop songs with the shops' closing change,
// event songs near their landmarks, songs raised by event flags, the hourly chime, the silences
// around the play mode's changes and the weather ambience; all written into the request list.
#include "game/m_bgm.h"

#include "bg_item/bg_police_item.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/module_entry_points.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"

#include <algorithm>
#include <cstdlib>

// Once per frame bgm_main compares the packed clock time with that of the frame before, lets the
// choosers add or stop requests, and then steps the request list, so a choice is acted on in the
// same frame. bgm_state_start and bgm_state_end bracket a game state and mostly raise flags that
// the next bgm_main consumes. The choosers share the struct m, which remembers what was requested
// so that changes, not states, reach the list. Separately, the clock_ functions use this hook to
// replace the field's item-layer actor in two stages: delete first, spawn once the old one is
// gone.
void (*field_item_layer_swap)(void) = nullptr;

namespace {

// Masks over bgm_pack_time values: month down to second, time of day (17 bits), and minute with
// second (12 bits). A masked mark repeats yearly, daily or hourly.
constexpr uint32_t kMaskDate = 0x3FFFFFF, kMaskDay = 0x1FFFF, kMaskHour = 0xFFF;

// A song choice with its pending requests. song is what was last put in the list; start and stop
// are raised by the state functions or a time mark and are cleared by the next step.
struct Selector {
    uint8_t song = kBgmNoSong;
    bool start = false, stop = false;
};

// One event song. With at_landmark 1 the song depends on the player's distance from the block of
// kind landmark; with 0 it covers the whole town.
struct SlotDesc {
    uint16_t event; // 0xFFFF none
    uint8_t song;
    uint8_t at_landmark;
    uint32_t landmark;
};
constexpr uint16_t kNone = 0xFFFF;
constexpr int kSlots = 24;
// The index is also the case number in slot_test and the priority inside category 10, so moving a
// row changes both its condition and which of two active songs leads. Rows with kNone have their
// own case in slot_test, because the default case would look up their event number.
constexpr SlotDesc kSlotDesc[kSlots] = {
    {kNone, 127, 1, 0x8000}, {32, 55, 1, 0x8000},    {49, 53, 0, 0},         {66, 54, 0, 0},
    {20, 56, 1, 4},          {35, 27, 1, 4},         {43, 30, 1, 0x8000},    {56, 253, 1, 4},
    {13, 27, 1, 4},          {15, 28, 1, 4},         {12, 29, 1, 4},         {14, 60, 1, 4},
    {64, 31, 1, 0x8000},     {kNone, 32, 1, 0x8000}, {kNone, 33, 1, 0x8000}, {kNone, 34, 1, 0x8000},
    {kNone, 35, 1, 0x8000},  {kNone, 57, 1, 0x8000}, {1, 59, 1, 4},          {kNone, 255, 0, 0},
    {kNone, 36, 0, 0},       {kNone, 61, 0, 0},      {7, 251, 1, 4},         {37, 250, 1, 0x8000},
};

// State of this frame and the last one. proximity is 0 out of reach, 1 in a block beside the
// landmark, 2 in its block or for a song without a landmark.
struct Slot {
    bool active = false, was_active = false;
    bool outdoors = false, was_outdoors = false;
    int32_t proximity = 0, previous = 0;
};

constexpr uint8_t kFlagSongs[3] = {91, 127, 52};
// Closing hours of the shop's levels.
constexpr int32_t kShopClosingHour[4] = {22, 23, 22, 22};

struct Music {
    uint32_t now, before;
    Selector hourly, room, shop;
    uint32_t close_start, close_end;
    bool closing_entry;
    uint8_t flag_bits;
    Slot slots[kSlots];
    bool was_there, at_landmark;
    bool chime_suppressed;
    int32_t chime_state;
    int32_t mode_state;
    bool mode_started;
    int32_t mode_counter;
    // The tool words of the net (group 1) and rod (group 2) actions: begin 1, end 3.
    int32_t tool_words[2];
} m;

PlayState* swap_play;

uint32_t pack(const RtcDateTime& t) { return bgm_pack_time(t.month, t.day, t.hour, t.min, t.sec); }

// True on the one frame whose step from before to now passes a, counted as after prev and up to
// cur. A smaller cur means the masked time wrapped: from 59:59 to 00:00, the mark 0 is crossed
// because 0 <= cur. With equal times nothing is crossed.
bool crossed(uint32_t a, uint32_t mask) {
    const uint32_t cur = m.now & mask, prev = m.before & mask;
    a &= mask;
    if (cur < prev) return prev < a || a <= cur;
    return prev < a && a <= cur;
}
// Half-open window from a up to but not including b. When b is smaller the window wraps: 59:52 to
// 00:16 under kMaskHour accepts 59:55 and 00:10 but not 00:16.
bool within(uint32_t a, uint32_t b, uint32_t mask) {
    const uint32_t cur = m.now & mask;
    a &= mask;
    b &= mask;
    if (b < a) return cur >= a || cur < b;
    return a <= cur && cur < b;
}

bool field_present() { return field_is_ready(); }
uint16_t field_kind_bits() { return field_current_id() & 0xF000; }
bool in_town() { return field_present() && field_kind_bits() == 0; }

uint8_t room_song() {
    switch (field_current_id()) {
    case 0x5000:
    case 0x5001: return 42;
    case 0x5002: return common_data.save.header.scene == 34 ? 46 : 43;
    case 0x5003: return 123;
    default: return kBgmNoSong;
    }
}

bool hours_shop(uint16_t id) { return id == 0x3001 || (id >= 0x3006 && id <= 0x3009); }

uint8_t shop_song() {
    const uint16_t id = field_current_id();
    if (hours_shop(id)) {
        // Compares the time of day alone, so after midnight the earlier song is chosen again. A
        // nonzero event_cur_player_flag_a_or_c keeps the earlier song at any hour.
        const bool later = event_cur_player_flag_a_or_c() == 0 && (m.now & kMaskDay) >= m.close_end;
        switch (id) {
        case 0x3001: return later ? 79 : 44;
        case 0x3006: return later ? 80 : 37;
        case 0x3007: return later ? 81 : 38;
        default: return later ? 82 : 39;
        }
    }
    switch (id) {
    case 0x3002: return 25;
    case 0x3003: return police_night_flag ? 62 : 41; // the post office's night song
    case 0x3004: return 45;
    case 0x3005: return 26;
    case 0x300A: return 77;
    case 0x3010: return 89;
    case 0x3011: return 90;
    case 0x3012: return 254;
    default: return id >= 0x300B && id <= 0x300F ? 88 : kBgmNoSong;
    }
}

// Sets a five-second window that ends five minutes before the level's closing hour. For hour 22,
// end is 79200 - 300 = 78900 seconds, which packs as 21:55:00, and start is 21:54:55. shop_step
// relies on these values, so they are set as soon as a shop state starts.
void shop_window() {
    const uint8_t level = common_data.save.shop[0x20466 - 0x20340] & 3;
    const int32_t end = kShopClosingHour[level] * 3600 - 5 * 60, start = end - 5;
    m.close_end = bgm_pack_time(0, 0, end / 3600, end / 60 % 60, end % 60);
    m.close_start = bgm_pack_time(0, 0, start / 3600, start / 60 % 60, start % 60);
}

void selector_step(Selector& s, int32_t category, uint8_t song) {
    // Stop is handled before start, so raising both in one frame swaps the song: the stop empties
    // s.song, which the start requires. If s.song is already kBgmNoSong, bgm_find takes it as a
    // wildcard and the first live entry of the category is stopped.
    if (s.stop) {
        bgm_stop(category, s.song, 360, 0);
        s.song = kBgmNoSong;
    }
    if (s.start && s.song == kBgmNoSong && song != kBgmNoSong) {
        s.song = song;
        if (category == 3)
            bgm_start_kind3(song, 360);
        else
            bgm_start_kind6(song, 360);
    }
    s.start = s.stop = false;
}

// During the closing window a silent category 5 entry outranks the category 6 shop song.
// closing_entry makes sure it is added and removed once. At close_end both selector flags go up,
// and shop_song, now past that time, supplies the later song.
void shop_step() {
    const uint16_t id = field_current_id();
    if (field_present() && hours_shop(id) && event_cur_player_flag_a_or_c() == 0) {
        if (within(m.close_start, m.close_end, kMaskDay)) {
            if (!m.closing_entry) {
                bgm_start_kind5(5086);
                m.closing_entry = true;
            }
        } else if (m.closing_entry) {
            bgm_stop_kind5();
            m.closing_entry = false;
        }
        if (crossed(m.close_end, kMaskDay)) m.shop.start = m.shop.stop = true;
    }
    selector_step(m.shop, 6, shop_song());
}

// Starts and stops on the difference between this frame's bits and the last. Outside the town the
// bits stay 0, so leaving it stops whatever was on. The bit index serves as priority, so a lower
// bit sorts first.
void flag_songs() {
    uint8_t bits = 0;
    if (in_town()) {
        if (field_town_special_flag()) bits |= 1;
        if (event_player_flag_a()) bits |= 2;
    }
    for (int i = 0; i < 3; i++) {
        const bool on = (bits >> i) & 1, was = (m.flag_bits >> i) & 1;
        if (on && !was) bgm_start_kind9(kFlagSongs[i], 360, static_cast<uint8_t>(i));
        if (!on && was) bgm_stop_kind9(kFlagSongs[i], 360);
    }
    m.flag_bits = bits;
}

// Distance is counted in blocks along columns plus rows: 0 gives proximity 2, 1 gives 1, and a
// diagonal neighbour, at 2, gives 0. If either block can't be found the result is false with
// proximity 0.
bool player_in_block_of(uint32_t kind, int32_t* proximity) {
    int32_t lc = 0, lr = 0, pc = 0, pr = 0;
    *proximity = 0;
    if (!field_find_block_of_kind(&lc, &lr, kind) || !field_player_block(&pc, &pr)) return false;
    const int32_t d = std::abs(lc - pc) + std::abs(lr - pr);
    *proximity = d == 0 ? 2 : (d == 1 && (lc == pc || lr == pr) ? 1 : 0);
    return d == 0;
}

bool event_on(int32_t type, uint32_t bits) { return event_is_flagged(type, bits) != 0; }

bool slot_test(int i, const Slot& s, bool outdoors) {
    const uint32_t new_year = bgm_pack_time(1, 1, 0, 0, 0);
    switch (i) {
    case 0: {
        int32_t prox = 0;
        // The player's place is checked on the frame that passes 23:59:00; arriving at the
        // landmark later in that minute doesn't set was_there.
        if (outdoors && crossed(bgm_pack_time(12, 31, 23, 59, 0), kMaskDate) &&
            player_in_block_of(kSlotDesc[0].landmark, &prox))
            m.was_there = true;
        if (!within(bgm_pack_time(12, 31, 23, 59, 0), new_year, kMaskDate)) {
            m.was_there = false;
            return false;
        }
        // This slot is a silence for the last minute of the year. It is held back when the player
        // stood at the landmark at 23:59, unless event_on(64, 8) is set.
        return !(m.was_there && !event_on(64, 8));
    }
    case 12:
        return event_on(64, 1) && within(bgm_pack_time(12, 31, 23, 0, 0), bgm_pack_time(12, 31, 23, 30, 0), kMaskDate);
    // The mask drops the date here and in the next two cases, so event 64 has to limit them to the
    // right day.
    case 13: return event_on(64, 1) && within(bgm_pack_time(0, 0, 23, 30, 0), bgm_pack_time(0, 0, 23, 50, 0), kMaskDay);
    case 14: return event_on(64, 1) && within(bgm_pack_time(0, 0, 23, 50, 0), bgm_pack_time(0, 0, 23, 55, 0), kMaskDay);
    // Hour 24 still fits the five hour bits and packs above 23:55:00, so this window needs no
    // wrap.
    case 15: return event_on(64, 1) && within(bgm_pack_time(0, 0, 23, 55, 0), bgm_pack_time(0, 0, 24, 0, 0), kMaskDay);
    case 16:
    case 17: {
        if (!within(new_year, bgm_pack_time(1, 1, 1, 0, 0), kMaskDate) || !event_on(64, 1)) return false;
        // Slots 16 and 17 share the first hour of the year. Slot 16 holds while the player has
        // stayed in the landmark block since midnight; leaving clears at_landmark, and slot 17
        // takes over for the rest of the hour. Slot 17 reads the value set here, so 16 must be
        // tested first.
        if (i == 16) {
            int32_t prox = 0;
            const bool here = outdoors && player_in_block_of(kSlotDesc[16].landmark, &prox);
            if (here && crossed(new_year, kMaskDate)) m.at_landmark = true;
            if (!here) m.at_landmark = false;
            return m.at_landmark;
        }
        return !m.at_landmark;
    }
    case 19: return within(new_year, bgm_pack_time(1, 1, 1, 0, 0), kMaskDate);
    case 20: return within(bgm_pack_time(1, 1, 1, 0, 0), bgm_pack_time(1, 1, 18, 0, 0), kMaskDate);
    case 21: return within(bgm_pack_time(1, 1, 18, 0, 0), bgm_pack_time(1, 2, 0, 0, 0), kMaskDate);
    default:
        // An inactive slot waits for event_changed_test before its flag is read. An active one is
        // tested every frame and ends as soon as the flag drops.
        if (!s.active && !event_changed_test(1)) return s.active;
        return event_on(kSlotDesc[i].event, 1);
    }
}

int32_t level_of(int i, int32_t proximity) { return kSlotDesc[i].at_landmark ? proximity : 2; }

void slots_step() {
    const bool outdoors = in_town();
    bool played_before[kSlots];
    for (int i = 0; i < kSlots; i++) {
        Slot& s = m.slots[i];
        // Must be taken before the fields below are overwritten. The second loop finds starts,
        // stops and level changes by comparing this with the new state.
        played_before[i] = s.active && s.outdoors && s.proximity > 0;
        s.was_active = s.active;
        s.was_outdoors = s.outdoors;
        s.previous = s.proximity;
        s.outdoors = outdoors;
        s.active = slot_test(i, s, outdoors);
        int32_t prox = 0;
        if (s.active && outdoors) {
            if (kSlotDesc[i].at_landmark)
                player_in_block_of(kSlotDesc[i].landmark, &prox);
            else
                prox = 2;
        }
        s.proximity = prox;
    }
    for (int i = 0; i < kSlots; i++) {
        Slot& s = m.slots[i];
        const uint8_t song = kSlotDesc[i].song;
        const bool now = s.active && s.outdoors && s.proximity > 0;
        const int32_t level = level_of(i, s.proximity), before = level_of(i, s.previous);
        if (now && played_before[i]) {
            // Still playing, so moving between the landmark's block and a neighbouring one changes
            // the volume of the existing entry instead of restarting the song: half volume at
            // level 1, full at 2.
            if (level != before && level > 0 && before > 0 && song != kBgmNoSong)
                bgm_volume_update(song, 1, level == 1);
        } else if (now) {
            uint16_t flags = 0;
            if (s.proximity > 0 && s.previous == 0) flags |= kBgmVolumeFade90;
            if (level == 1) flags |= kBgmHalfVolume;
            // With music already sounding, the new song is started through the cross-fade request;
            // after silence it starts plainly.
            if (bgm_current_song() != -1) flags |= kBgmCrossFade;
            if (song == kBgmNoSong) flags |= kBgmSilent;
            bgm_start_kind10(song, i == 0 ? 2700 : 360, flags, static_cast<uint8_t>(i));
        } else if (played_before[i]) {
            const bool leading = bgm_current_song() == song;
            // For slot 0 the song is kBgmNoSong, which matches any song of category 10; its
            // priority 0 puts its own entry first, so that is the one found.
            bgm_stop_kind10(song, 360);
            bool earlier = false;
            for (int j = 0; j < i; j++) earlier = earlier || played_before[j];
            // When the song that ends was the one heard and no earlier slot had been playing, the
            // entries behind it are marked to come back with a cross-fade and a volume fade.
            if (!earlier && leading) bgm_mark_return(song, 10);
        }
    }
    const auto plays = [](int i) {
        const Slot& s = m.slots[i];
        return s.active && s.outdoors && s.proximity > 0;
    };
    // Set before chime_step runs in the same frame, so the silence around midnight can't cut the
    // new year songs.
    m.chime_suppressed =
        (plays(16) || plays(17)) && within(bgm_pack_time(1, 1, 0, 0, 0), bgm_pack_time(1, 1, 0, 1, 0), kMaskDate);
}

// At the turn of the hour in town both flags go up, which replaces the song in one frame. The new
// number is the hour plus one: 1 at midnight, 24 at 23:00.
void hourly_step() {
    if (in_town() && crossed(0, kMaskHour)) m.hourly.start = m.hourly.stop = true;
    if (m.hourly.stop) {
        bgm_stop_kind11(m.hourly.song, 360);
        m.hourly.song = kBgmNoSong;
    }
    if (m.hourly.start && m.hourly.song == kBgmNoSong) {
        m.hourly.song = static_cast<uint8_t>(game_clock().now.hour + 1);
        bgm_start_kind11(m.hourly.song, 360);
    }
    m.hourly.start = m.hourly.stop = false;
}

// Blocks the chime's sound but not the silence around it; that depends on chime_suppressed and the
// time window alone.
bool chime_blocked() {
    if (event_player_flag_b() || event_get_demo_play_no() == -9 || !field_present()) return true;
    if (field_kind_bits() == 0x5000 || m.chime_suppressed) return true;
    const int32_t action = player_lib_action(play_running);
    return action >= 112 && action <= 117;
}

// From 59:52 to 00:16 a silent category 7 entry covers the hourly song, and the chime sounds in
// between. State 0 waits for the window, state 1 holds the silence.
void chime_step() {
    const bool window = within(bgm_pack_time(0, 0, 0, 59, 52), bgm_pack_time(0, 0, 0, 0, 16), kMaskHour);
    if (m.chime_state == 0) {
        if (window && !m.chime_suppressed) {
            bgm_start_kind7();
            m.chime_state = 1;
        }
        // Returning here means the chime can't sound on the frame that opens the silence. A clock
        // that jumps straight to 00:05 gets the silence without the chime.
        return;
    }
    if (crossed(0, kMaskHour) && !chime_blocked()) {
        uint8_t position[32] = {};
        sound_position_from_listener(position);
        sound_stream_start(field_is_special_area() ? 254 : 255, position);
    }
    if (!window) {
        bgm_stop_kind7();
        m.chime_state = 0;
    }
}

// Moves the play-mode change along: 1 to 2 here, 2 to 3 in bgm_state_end, 3 to 4 here; then 5 to
// 6, 6 to 7 and 7 to 0 the same way. bgm_state_start therefore sees 3 or 7 before this step passes
// them. mode_counter runs 1, 2, 3, 0 by the same handover.
void play_mode_step() {
    switch (m.mode_state) {
    case 1:
        if (!field_present() || field_kind_bits() != 0) {
            // Outside the town the change is covered by a silence that the next bgm_state_start
            // lifts. mode_started remembers this until the mode has ended.
            m.mode_started = true;
            bgm_start_kind1(405);
        }
        m.mode_state = 2;
        break;
    case 3: m.mode_state = 4; break;
    case 5:
        if (m.mode_started) bgm_start_kind1(585);
        m.mode_state = 6;
        break;
    case 7:
        m.mode_state = 0;
        m.mode_started = false;
        break;
    default: break;
    }
    if (m.mode_counter == 1)
        m.mode_counter = 2;
    else if (m.mode_counter == 3)
        m.mode_counter = 0;
}

// Forgets songs, slots and times but keeps the play-mode progress, so a reset in the middle of a
// change doesn't lose it. With now back at 0, the next bgm_main sees every nonzero mark up to the
// current time as crossed.
void selectors_clear() {
    const int32_t state = m.mode_state, counter = m.mode_counter;
    const bool started = m.mode_started;
    m = {};
    m.mode_state = state;
    m.mode_counter = counter;
    m.mode_started = started;
}

void swap_pending() {
    static constexpr int16_t kLayers[4] = {79, 1, 80, 81};
    PlayState* play = swap_play;
    if (play == nullptr) {
        field_item_layer_swap = nullptr;
        return;
    }
    // The delete request may take time. While an actor of these profiles is still found, the hook
    // stays set and tries again on its next call, so two layers never overlap.
    for (int16_t p : kLayers)
        if (m_actor_find_profile(&play->actors, p, 1) != nullptr) return;
    m_actor_spawn(&play->actors, play, static_cast<int16_t>(common_data.rt.extra_actor_profile), 0, 0, 0, 0, 0, 0, 0, 0,
                  -1, 0, 0, 0, -1);
    field_item_layer_swap = nullptr;
    swap_play = nullptr;
}

} // namespace

// Month in the highest bits makes plain integer comparison follow calendar order. Month and day
// may be 0 for marks used with a time-of-day mask.
uint32_t bgm_pack_time(int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
    return static_cast<uint32_t>(second) | static_cast<uint32_t>(minute) << 6 | static_cast<uint32_t>(hour) << 12 |
           static_cast<uint32_t>(day) << 17 | static_cast<uint32_t>(month) << 22;
}

int32_t bgm_play_mode_counter(void) { return m.mode_counter; }

void bgm_boot(void) {
    m = {};
    bgm_list_clear();
}

void bgm_tool_state(int32_t group, int32_t value) {
    if (group == 1 || group == 2) m.tool_words[group - 1] = value;
}
int32_t bgm_tool_word(int32_t group) { return group == 1 || group == 2 ? m.tool_words[group - 1] : 0; }

// Both halves belong together: the list marks its entries for removal, and the choosers forget
// them. Clearing one alone would leave songs that nobody stops, or choosers that believe a removed
// song still plays.
void bgm_reset(void) {
    bgm_list_reset();
    selectors_clear();
}

void bgm_state_start(void) {
    bgm_stop_kind1();
    if (!field_present()) return;
    const uint16_t kind = field_kind_bits();
    if (kind != 0) {
        // The room and shop conditions divide the indoor kinds between them. Kinds without an
        // entry in room_song raise the flag but start nothing.
        if (kind < 0x3000 || kind > 0x6000 || kind == 0x5000) m.room.start = true;
        if ((kind == 0x3000 || kind == 0x4000 || kind == 0x6000) && m.mode_counter != 3) {
            m.shop.start = true;
            shop_window();
        }
        return;
    }
    if (event_get_demo_play_no() > 0) {
        bgm_start_kind3(70, 360);
    } else if ((m.mode_state == 3 || m.mode_state == 7) && !m.mode_started) {
        // the hourly song waits for the play mode's change
    } else {
        m.hourly.start = true;
    }
    if (m.mode_state == 3 && m.mode_started) bgm_start_kind2(360);
}

void bgm_state_end(void) {
    // The states move on before the tests below, which expect 3 and 7 just as bgm_state_start
    // does.
    if (m.mode_state == 2) m.mode_state = 3;
    if (m.mode_state == 6) m.mode_state = 7;
    if (m.mode_counter == 2) m.mode_counter = 3;
    if (!field_present()) return;
    const uint16_t kind = field_kind_bits();
    if (kind != 0) {
        if (kind < 0x3000 || kind > 0x6000 || kind == 0x5000) m.room.stop = true;
        if (kind == 0x3000 || kind == 0x4000 || kind == 0x6000) m.shop.stop = true;
        return;
    }
    if (event_get_demo_play_no() > 0) {
        bgm_stop_kind3(70, 360);
    } else if (!((m.mode_state == 3 || m.mode_state == 7) && !m.mode_started)) {
        m.hourly.stop = true;
    }
    if (m.mode_state == 7 && m.mode_started) bgm_stop_kind2();
}

// The choosers run before bgm_list_step so that their requests count in this frame. play_mode_step
// comes after it, so a silence it adds is first handled by the next frame's step.
void bgm_main(void) {
    m.before = m.now;
    m.now = pack(game_clock().now);
    selector_step(m.room, 3, room_song());
    shop_step();
    flag_songs();
    slots_step();
    hourly_step();
    chime_step();
    bgm_list_step();
    play_mode_step();
    bgm_set_weather_ambience();
}

void bgm_set_weather_ambience(void) { sound_set_byte_d(std::clamp<int32_t>(common_data.rt.weather_kind, 0, 3)); }

void bgm_play_mode_start(void) { m.mode_state = 1; }
void bgm_play_mode_end(void) { m.mode_state = 5; }
void bgm_play_mode_count(void) { m.mode_counter = 1; }

// First stage of the swap: asks for the present layer to be deleted and leaves the spawn to
// swap_pending. The new profile is read from the clock here, so the clock's term has to be set
// before the call. If no layer actor is found nothing changes.
void clock_swap_field_layer(PlayState* play) {
    static constexpr int16_t kLayers[4] = {79, 1, 80, 81};
    if (play == nullptr) return;
    for (int16_t p : kLayers) {
        Actor* layer = m_actor_find_profile(&play->actors, p, 1);
        if (layer == nullptr) continue;
        m_actor_delete_request(layer);
        swap_play = play;
        field_item_layer_swap = swap_pending;
        common_data.rt.extra_actor_profile = game_clock().field_layer_profile;
        return;
    }
}

void clock_follow_season_term(PlayState* play) {
    // Only a change of date moves the term here (the island's own term changes with its field).
    static uint8_t last_month = 0, last_day = 0;
    GameClock& clock = game_clock();
    // While a swap is pending this returns before the date is stored, so a change of date in that
    // time is noticed on a later call.
    if (play == nullptr || clock.now.year == 0 || field_item_layer_swap != nullptr) return;
    if (clock.now.month == last_month && clock.now.day == last_day) return;
    last_month = clock.now.month;
    last_day = clock.now.day;
    const int32_t term = clock_season_term();
    if (term < 0 || term == clock.term) return;
    const uint16_t layer = clock.field_layer_profile;
    clock_set_term(term);
    if (clock.field_layer_profile != layer) clock_swap_field_layer(play);
}

// Drops the stored PlayState together with the hook, so a swap left waiting can't use it
// afterwards.
void clock_swap_cancel(void) {
    field_item_layer_swap = nullptr;
    swap_play = nullptr;
}
