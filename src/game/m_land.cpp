// The town record's start flag; empty until its module lands.
#include "game/later_parts.h"

void mLd_StartFlagOn(void) {}
