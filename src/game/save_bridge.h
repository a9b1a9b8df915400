// The game's answers to the save layer: every service of the save layer's game interface is the
// game's own call (the common block and its runtime words, the clock, the players, the town, the
// villagers, events, letters, designs and diary, the engine library's generator and debug level).
// Installed by the boot.
#pragma once

void install_save_bridge(void);
