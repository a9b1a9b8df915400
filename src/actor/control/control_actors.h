// The control actors built so far: their profiles registered with the actor manager.
#pragma once

void install_control_actors(void);
