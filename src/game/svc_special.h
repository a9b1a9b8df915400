// What the game core and the town use of the special characters: two records that the town's
// event talk and train read and write. Both belong to the special characters' actors; nothing
// here is called before they exist.
#pragma once

struct EventCharacter;
struct StationAttendant;
