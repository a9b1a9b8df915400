// The game's answers to the save layer: the common block's live save and header, and the
// engine library's generator and debug level; and the save layer's kept blocks as the boot's
// work buffers. Installed by the boot.
#pragma once

void install_save_bridge(void);
