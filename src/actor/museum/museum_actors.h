// The museum's actors built so far: their profiles registered with the actor manager.
#pragma once

void install_museum_actors(void);
