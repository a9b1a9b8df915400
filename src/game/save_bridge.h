// The game's answers to the save layer: the common block's live save and header, and the
// engine library's generator and debug level. Installed by the boot.
#pragma once

void install_save_bridge(void);
