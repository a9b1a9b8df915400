// The town-selection modal: lists the towns of the second memory card and hands the player's
// choice to the game's station conversation, which opens it once and polls it every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace hmts::ui {

enum TownSelectState : std::int32_t { TownSelectPending = 0, TownSelectChosen = 1, TownSelectClosed = 2 };

// One entry of the second card's listing as the modal reads it.
struct TownEntry {
    std::string file_name;
    std::uint8_t name[8] = {};
    std::int32_t visitable = 0;
};

// 1 when the modal was opened, 0 otherwise.
int open_town_select();
// 0 while pending; else 1 (chosen, index written) or 2 (closed, -1 written), delivered once.
int poll_town_select(int* index);
std::string town_display_name(const TownEntry& entry);

// What the modal reads of the world: the card listing, the interface host and the clock in
// milliseconds. Empty members use the save layer, the host and SDL (tests replace them).
struct TownSelectWorld {
    std::function<int()> listed_towns;
    std::function<std::optional<TownEntry>(int)> town_entry;
    std::function<bool()> host_active;
    std::function<std::uint64_t()> ticks;
};
void set_town_select_world(TownSelectWorld world);

} // namespace hmts::ui
