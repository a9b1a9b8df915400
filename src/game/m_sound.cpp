// The sound wrappers' least form: one sound step is one sound frame of the interface.
#include "game/later_parts.h"
#include "game/svc_audio.h"

void sound_step(void) { Vx_FrameUpdate(); }
void sound_scene_clear(void) { Vx_ClearScene(); }
