// The structure kinds built so far: their profiles registered with the actor manager.
#pragma once

void install_structure_actors(void);
