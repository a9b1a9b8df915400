// The event manager's town for its tests: a 7 by 10 field of flat, free units (CollisionField)
// as the town, landmark kinds in the town grid, the play shell with its player, the calendar's
// active events set by type, flags and hour mask, a scripted game clock and the calendar's time
// record, recording fakes of the neighbour calls the manager reaches (event_link_hooks, the
// villager service's make_npc, the effect service, the player's transition test) and the event
// manager made as the town scene makes it. The rows of event_type_table come back afterwards.
#pragma once

#include "support/game/game_harness.h"

#include "actor/control/ac_event_manager.h"
#include "game/m_event.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv::game_test {

class EventTown {
public:
    explicit EventTown(FakeNeighbours& fakes);
    ~EventTown();
    EventTown(const EventTown&) = delete;
    EventTown& operator=(const EventTown&) = delete;

    PlayState* play() { return shell.play(); }
    EventManagerRecord& record() { return *reinterpret_cast<EventManagerRecord*>(play()->event_record); }
    // The clock (its second of the day too) and the calendar's time record together.
    void set_time(int year, int month, int day, int hour, int minute = 0, int second = 0);
    // An active event of today: its flag word and hour mask.
    void activate(int type, uint16_t flags = 1, uint32_t hours = 0xFFFFFF);
    uint16_t raw_flags(int type);
    void landmark(int column, int row, uint32_t kind);
    // The player at a unit of a block (its centre).
    void put_player(int column, int row, int ux, int uz);
    // A unit no character may stand on.
    void block_unit(int column, int row, int ux, int uz);
    void make_manager();
    void delete_manager();
    // One frame: the field's placement state from the player's transition, then the manager.
    void frame();
    // The list the manager runs, as types.
    std::vector<int> active_types() const;

    PlayShell shell;
    CollisionField field{7, 10};
    std::vector<uint8_t> arena = std::vector<uint8_t>(1u << 20);
    EventManagerActor* manager = nullptr;
    // Neighbour answers.
    bool in_transition = false;
    int make_result = 1;
    std::set<std::pair<int, int>> excluded;
    // "make(id,column,row,x,z)", "effect(type)", "kill(type)", "birthday(p)", "year_end(p)",
    // "feb14", "flags_advance".
    std::vector<std::string> log;

private:
    event_type_record saved_table_[kEventTypeRows];
    FakeNeighbours& fakes_;
};

// The calendar over the days after `today` (which it moves on): each morning a scene start in
// the town asks for the next visit, and the manager prepares the day of a new one; true once a
// visit of `visitor` was chosen, false when none comes in 60 days. Needs a running play state.
bool days_until_visit(RtcDateTime& today, uint8_t visitor);

} // namespace orv::game_test
