// Which part of the tree a file belongs to: the program (src/), its tests (tests/ and the
// fixtures in tools/fixtures/), or neither; and the group a declaring file gives a value.
#pragma once

#include "census/facts.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv::census {

// The folders whose records and variables the census tracks, by group name.
inline constexpr std::string_view kTrackedGroups[] = {"game", "actor", "effect", "bg_item", "static", "port"};

std::optional<Side> side_of(std::string_view relative);
// "game" for src/game/..., and so on; empty outside the tracked folders.
std::string tracked_group_of(std::string_view relative);
// The folder under src/ (any, tracked or not): "console" for src/console/gx/gx.h; empty outside src/.
std::string source_folder_of(std::string_view relative);

// An absolute file name relative to the root (which ends in '/'); empty when outside it.
std::string relative_to(std::string_view root, std::string_view file);

} // namespace orv::census
