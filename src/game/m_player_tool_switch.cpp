// The tool quick switch: the shoulder buttons and the pointer wheel cycle the equipped tool
// through the pockets, the down button puts it away.
#include "game/m_player_frame.h"

#include <cstring>

#include "game/common_block.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_sound.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"

// Treats the 15 pockets as a ring and swaps the tool in hand with the next usable one found along
// it. The switch function decides whether input counts in this frame and passes it on as a cycle
// step or a put-away. Both of these write the equipped item and the pocket in the record, then
// request the matching action with priority 37. The index and direction below carry over between
// presses, so the next press goes on from the last swap.
int32_t tool_cycle_index = 0;
// 1 or -1 after a swap. 0 means there is no earlier step to take back, as after a plain put-away.
int32_t tool_cycle_direction = 0;

namespace {

uint16_t equipped(const uint8_t* record) {
    uint16_t item;
    std::memcpy(&item, record + kEquippedToolOffset, sizeof item);
    return item;
}
void set_equipped(uint8_t* record, uint16_t item) { std::memcpy(record + kEquippedToolOffset, &item, sizeof item); }

// Design umbrellas leave the hand without a pocket.
bool pocketless(uint16_t item) { return item >= 0x2224 && item <= 0x222B; }
bool usable_tool(const uint8_t* record, int32_t slot) {
    const uint16_t item = player_pocket_item(record, slot);
    return item >= 0x2200 && item <= 0x225B && player_pocket_condition(record, slot) == 0;
}
// Handles single steps past either end: -1 becomes 14 and 15 becomes 0.
int32_t wrap(int32_t index) { return index < 0 ? 14 : (index > 14 ? 0 : index); }

// With the action table, 73 answers true and 72 false; an action outside the table counts as
// false.
bool keeps_item_flags(int32_t action) {
    const PlayerActionAttributes* a = m_player_action_attributes(action);
    return a != nullptr && a->keeps_item_flags;
}

} // namespace

void m_player_tool_put_away(PlayerActor*, PlayState* play) {
    uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return;
    const uint16_t item = equipped(record);
    if (item == 0) return;
    if (!pocketless(item)) {
        const int32_t slot = player_pocket_find(record, 0);
        // With no empty pocket the tool stays in hand and just the sound plays.
        if (slot < 0) {
            sound_system_se_start(4106);
            return;
        }
        player_pocket_set(record, slot, item, 0);
        // Pointing the index at this pocket lets the next shoulder press with empty hands bring
        // the same tool back.
        tool_cycle_index = slot;
    }
    set_equipped(record, 0);
    tool_cycle_direction = 0;
    m_player_request_put_away_tool(play, 37);
}

void m_player_tool_cycle(PlayerActor* p, PlayState* play, int32_t d, bool wheel) {
    uint8_t* record = common_data.rt.player_record;
    if (record == nullptr) return;
    const uint16_t held = equipped(record);
    // -1 never matches the index, so a pocket to put the tool away in is a stop on the ring for
    // the wheel alone.
    const int32_t free_slot = wheel && held != 0 ? player_pocket_find(record, 0) : -1;
    if (tool_cycle_index < 0 || tool_cycle_index > 14) tool_cycle_index = 0;
    if (!wheel && held == 0 && usable_tool(record, tool_cycle_index)) {
        set_equipped(record, player_pocket_item(record, tool_cycle_index));
        player_pocket_set(record, tool_cycle_index, 0, 0);
        m_player_request_take_out_tool(play, 37);
        return;
    }
    // The index stands one past the last swap. After a swap at pocket 4 going up it is 5; turning
    // back makes it 4 again, where the previous tool now lies.
    if (tool_cycle_direction != 0 && tool_cycle_direction != d)
        tool_cycle_index = wrap(tool_cycle_index - tool_cycle_direction);
    for (int32_t tries = 0; tries < 15; ++tries) {
        if (tool_cycle_index == free_slot) {
            m_player_tool_put_away(p, play);
            tool_cycle_index = wrap(tool_cycle_index + d);
            tool_cycle_direction = d;
            return;
        }
        if (usable_tool(record, tool_cycle_index)) {
            const uint16_t taken = player_pocket_item(record, tool_cycle_index);
            // The old tool goes where the new one came from, so a swap needs no empty pocket. A
            // design umbrella is not stored.
            const uint16_t back = held != 0 && !pocketless(held) ? held : 0;
            player_pocket_set(record, tool_cycle_index, back, 0);
            set_equipped(record, taken);
            tool_cycle_index = wrap(tool_cycle_index + d);
            tool_cycle_direction = d;
            m_player_request_take_out_tool(play, 37);
            return;
        }
        tool_cycle_index = wrap(tool_cycle_index + d);
    }
}

void m_player_tool_switch(PlayerActor* p, PlayState* play) {
    if ((field_current_id() >> 12) != 0) return;
    if (play->scene_busy != 0 || play->submenu.capture_state != 0 || play->submenu.process_state != 0) return;
    if (p->action < 7 || p->action > 10) return;
    // Actions 7 to 10 have this mark at 0 in the table, so it is the requested action that can
    // stop the switch here.
    if (keeps_item_flags(p->action) || keeps_item_flags(p->requested_action)) return;
    if (pad_is_pressed(0x0200)) {
        m_player_tool_cycle(p, play, -1, false);
    } else if (pad_is_pressed(0x0100)) {
        m_player_tool_cycle(p, play, 1, false);
    } else if (pad_is_pressed(0x0400)) {
        m_player_tool_put_away(p, play);
    } else {
        const hmts::GamePointerState* pointer = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
        // Only the sign of the wheel counts: -3 steps still move one tool back.
        if (pointer != nullptr && pointer->inside != 0 && pointer->wheel_steps != 0)
            m_player_tool_cycle(p, play, pointer->wheel_steps < 0 ? -1 : 1, true);
    }
}
