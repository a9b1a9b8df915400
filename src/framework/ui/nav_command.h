// Navigation commands carried by the "navcommand" event and the interface sound ids.
#pragma once

#include <cstdint>

namespace nimbrel::ui {

enum NavCommand : int32_t {
    NavNone = 0,
    NavUp = 1,
    NavDown = 2,
    NavLeft = 3,
    NavRight = 4,
    NavNext = 5,
    NavPrevious = 6,
    NavActivate = 7,
    NavBack = 8,
    NavMenu = 9,
};

// Commands 1 to 6 repeat while held.
constexpr bool nav_repeats(int32_t command) { return command >= NavUp && command <= NavPrevious; }

namespace sound {
inline constexpr int kTouchEditorAction = 1;
inline constexpr int kMenuShow = 4;
inline constexpr int kMenuHide = 5;
inline constexpr int kOpen = 6;
inline constexpr int kBack = 7;
inline constexpr int kTabChange = 8;
inline constexpr int kFocusMove = 9;
inline constexpr int kValueStep = 10;
inline constexpr int kToggleOn = 11;
inline constexpr int kToggleOff = 12;
} // namespace sound

// Style groups selecting the registered extra style sheets.
namespace style_group {
inline constexpr uint8_t kPopover = 0;
inline constexpr uint8_t kWindow = 1;
inline constexpr uint8_t kMenuBar = 2;
inline constexpr uint8_t kPreLaunch = 16;
inline constexpr uint8_t kOverlay = 17;
inline constexpr uint8_t kTouchControls = 18;
} // namespace style_group

} // namespace nimbrel::ui
