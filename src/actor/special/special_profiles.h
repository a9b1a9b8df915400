// The profile values of the special-character files: name id, initial flags, instance size,
// start mode, whether the ct asks the villager table first, the kind of dt and of save.
#pragma once

#include <cstdint>

enum class SpecialDt : uint8_t { Forward, Own };
enum class SpecialSave : uint8_t { Table, StorePosition, Own };

struct special_profile_row {
    int16_t profile;
    uint16_t name_id; // 0: the spawner supplies it
    uint32_t flags;
    uint16_t size;
    uint8_t start_mode;
    bool ct_begin;
    SpecialDt dt;
    SpecialSave save;
};

inline constexpr int32_t kSpecialProfileCount = 49;
inline constexpr uint32_t kVillagerSlotSize = 3240;
// The villager-actor record every special-character instance begins with.
inline constexpr uint32_t kVillagerRecordSize = 2984;

extern const special_profile_row kSpecialProfiles[kSpecialProfileCount];

// The row of a profile id, null for a profile that is not a special character.
const special_profile_row* special_profile_row_of(int16_t profile);
// The think process a start_mode 5 file starts its own thinking as: 6 for the characters of the
// indoor controller's scenes, 9 for all others.
int32_t special_own_think_process(int16_t profile);
