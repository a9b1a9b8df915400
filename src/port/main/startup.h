// The program's main: start-up in a fixed order, the game, and teardown in reverse.
#pragma once

namespace hmts {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

} // namespace hmts

int vantor_main(int argc, char** argv);
