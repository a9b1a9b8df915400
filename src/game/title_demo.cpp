// The recorded title demo played inside the play state: the demo order, its date and clock, the
// player's recorded pad and the end after a minute of frame time.
#include "game/title.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_npc_pop.h"
#include "game/villager_record.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/transition.h"

#include <algorithm>
#include <cstddef>
#include <string>

// Holds the recorded title demos and plays one back during play. title_demo_next chooses the demo,
// title_demo_set_clock sets its date, and title_demo_setup turns the player and rewinds the
// playback. After that title_demo_step feeds one pad word per frame and requests the end after 60
// seconds. The counter is 1-based and shared with the title state, while the tables are 0-based,
// so each lookup subtracts 1.
const TitleDemoData* title_demo_data[kTitleDemoCount];
// The villager list is read whole: 15 entries of the list's size.
static_assert(sizeof(TitleDemoVillager) == kNpcListEntryBytes && kTownVillagers == 15);

void title_demo_data_tables(void) {
    // The header's eight words, the pad words with their count, the town record and the town's 15
    // villagers; the town record is copied up to the header's scene.
    data_type<TitleDemoVillager>("TitleDemoVillager", "u16 u16 i32[4]");
    // The #1 ties pad_count to field 1, the pad words, counting fields from 0.
    data_type<TitleDemoData>("TitleDemoData", "ref:u16{8} ref:u16 i32#1 ref:u8 ref:TitleDemoVillager{15}");
    data_type_check("TitleDemoData", [](const void* record, std::string& reason) {
        const auto& d = *static_cast<const TitleDemoData*>(record);
        const uint64_t town = data_file_bytes_at(d.town);
        // A missing town is accepted because trademark_goto_play then skips its copy; a present
        // one must cover all the bytes that copy reads.
        if (d.town == nullptr || town >= offsetof(CommonHeader, scene)) return true;
        reason = "a demo town record of " + std::to_string(town) + " bytes (it takes " +
                 std::to_string(offsetof(CommonHeader, scene)) + ")";
        return false;
    });
    data_table("title_demo_data", "ref:TitleDemoData", title_demo_data);
}
// Row n belongs to demo n + 1, in the order month, day, hour, spare, weather: demo 1 plays on 6
// April at 13:00 with weather 3.
const TitleDemoTime title_demo_times[kTitleDemoCount] = {
    {4, 6, 13, 0, 3}, {6, 16, 13, 0, 1}, {8, 1, 6, 0, 0}, {11, 1, 16, 0, 0}, {2, 1, 2, 0, 2}};
const uint8_t title_demo_music[kTitleDemoCount] = {'S', 'T', 'U', 'V', 'W'};

// Any value below 1 makes title_demo_next start at demo 1.
int32_t title_demo_counter = -1;
int32_t title_demo_frame;
float title_demo_seconds;
// The part of a pad word's time, below 1, left over from earlier frames.
float title_demo_carry;
uint8_t title_demo_restore_pending;

namespace {

constexpr int32_t kLastFrame = kTitleDemoFrames - 1;

// Null when the counter is outside 1 to 5 or the table has no record there, so callers test the
// result.
const TitleDemoData* current_demo() {
    const int32_t n = title_demo_counter;
    return n >= 1 && n <= kTitleDemoCount ? title_demo_data[n - 1] : nullptr;
}

// A signed 7-bit field.
int8_t signed7(uint32_t v) {
    // Bits above the seventh are ignored, so callers may pass a word that is only shifted. 0x3F
    // gives 63, 0x40 gives -64 and 0x7F gives -1.
    return static_cast<int8_t>((v & 0x40) ? static_cast<int32_t>(v & 0x7F) - 0x80 : v & 0x7F);
}

} // namespace

int32_t title_demo_next(void) {
    // Goes 1, 2, 3, 4, 5 and back to 1; the -1 at load also leads to 1.
    title_demo_counter = title_demo_counter < 1 || title_demo_counter >= kTitleDemoCount ? 1 : title_demo_counter + 1;
    return title_demo_counter;
}

int32_t title_demo_index(void) { return title_demo_counter <= 0 ? 0 : title_demo_counter - 1; }

void title_demo_set_clock(int32_t demo) {
    GameClock& clock = game_clock();
    clock.source = 0;
    clock.step = 0;
    clock.day_seconds = 0;
    clock.now.year = 2001;
    clock.now.min = 0;
    // An unknown demo still gets the year, the minute and the clock fields above, but keeps the
    // month, day, hour and weather it finds.
    if (demo < 1 || demo > kTitleDemoCount) return;
    const TitleDemoTime& t = title_demo_times[demo - 1];
    clock.now.month = t.month;
    clock.now.day = t.day;
    clock.now.hour = t.hour;
    common_data.save.weather = static_cast<uint8_t>(t.weather);
}

void title_demo_setup(PlayState* play) {
    if (event_get_demo_play_no() > 0) {
        if (const TitleDemoData* d = current_demo(); d != nullptr && d->header != nullptr) {
            player_lib_demo_value_set(d->header[4]);
            if (Actor* player = play->actors.lists[kPartPlayer].head) {
                // The header word is unsigned and the angle signed, so 0x8000 and above become
                // negative. Both angles are set so that the player's movement and model face the
                // same way.
                player->world.angle.y = static_cast<int16_t>(d->header[3]);
                player->shape_angle.y = static_cast<int16_t>(d->header[3]);
            }
        }
    }
    // The playback is rewound even when no demo plays.
    title_demo_frame = 0;
    title_demo_seconds = 0.0f;
    title_demo_carry = 0.0f;
}

// Sends the current word first and advances afterwards, so word 0 is used on the first call. Bits
// 0 and 8 are the two flags, bits 9 to 15 and 1 to 7 the two signed values: 0xFE03 gives 1, 0, -1
// and 1. Past the recorded words the last one repeats; without a record the pad is all zero.
void title_demo_pad_playback(float seconds) {
    const TitleDemoData* d = current_demo();
    const int32_t index = std::clamp(title_demo_frame, 0, kLastFrame);
    uint16_t word = 0;
    if (d != nullptr && d->pads != nullptr && d->pad_count > 0) word = d->pads[std::min(index, d->pad_count - 1)];
    player_lib_demo_pad_set(word & 1, (word >> 8) & 1, signed7(word >> 9), signed7(word >> 1));
    // Frame time becomes pad words at 30 a second. At 1/60 second a word lasts two frames: the
    // carry is 0.5, then 1.0 moves on by one. The clamp lets a slow frame advance by at most one
    // word, so none is skipped.
    const float frames = title_demo_carry + std::clamp(seconds, 0.0f, 1.0f / 30.0f) * 30.0f;
    if (frames >= 1.0f) {
        const auto whole = static_cast<int32_t>(frames);
        title_demo_frame = std::min(title_demo_frame + whole, kLastFrame);
        title_demo_carry = frames - static_cast<float>(whole);
    } else {
        title_demo_carry = frames;
    }
}

void title_demo_step(PlayState* play) {
    if (event_get_demo_play_no() <= 0) return;
    const auto seconds = static_cast<float>(play->state.graph->frame_seconds);
    title_demo_pad_playback(seconds);
    // Counts the unclamped time, so the demo ends after 60 seconds of frame time even if slow
    // frames left the pad words behind.
    title_demo_seconds += seconds;
    if (title_demo_seconds >= 60.0f) title_demo_end(play);
}

void title_demo_end(PlayState* play) {
    play->transition_request = 10;
    play->transition_type = 3;
    player_lib_request_service_2(play);
    bgm_start_kind1(21020);
}

int32_t title_demo_running(void) { return title_demo_frame < 3530 ? 1 : 0; }

void title_demo_clock_restore_mark(void) { title_demo_restore_pending = 1; }

// Does its work once per mark; further calls return at once until title_demo_clock_restore_mark
// sets the flag again.
void title_demo_clock_restore(void) {
    if (!title_demo_restore_pending) return;
    title_demo_restore_pending = 0;
    GameClock& clock = game_clock();
    // Read before stepping is cleared below, which would lose the answer.
    const bool own_time = clock.stepping == 1;
    clock.source = 1;
    clock.stepping = 0;
    // While the debug speed-up runs the clock, the time it reached goes back into the real-time
    // clock, so that the clock goes on from it.
    if (own_time) rtc_set_now(&clock.now);
    // Replaces the demo's date in the clock, so the two updates that follow must come after it to
    // work from the restored time.
    rtc_now(&clock.now);
    clock_update_term();
    clock_update();
}
