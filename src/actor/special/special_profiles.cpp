/*
 * Holds one constant row per special-character profile and answers two questions about a profile
 * id: which row it has, and which think process its own thinking starts as. Rows are found by
 * comparing ids, so their order in the table does not matter, but an id must appear only once
 * because the first match wins. The think process is chosen by a separate switch that does not
 * read the table, so a new character may need an entry in both places. The instance sizes are
 * checked while compiling, not when an actor is created.
 */
#include "actor/special/special_profiles.h"

// The fields follow special_profile_row: the row for 103 reads name id 0xD019, no flags, 3040
// bytes, start mode 5, ct asking the villager table first, a forwarded dt and the table's save.
// The sizes are plain numbers, so a change to an instance struct must be carried over here by
// hand. The table is constexpr so that the size check below can read it.
constexpr special_profile_row kSpecialProfiles[kSpecialProfileCount] = {
    {71, 0xD00D, 0, 3016, 5, true, SpecialDt::Forward, SpecialSave::Own},
    {76, 0xD010, 0, 3008, 0, false, SpecialDt::Forward, SpecialSave::Table},
    {28, 0xD003, 0, 3032, 2, true, SpecialDt::Own, SpecialSave::Table},
    {36, 0xD011, 0x10, 3008, 0, true, SpecialDt::Forward, SpecialSave::Own},
    {90, 0xD014, 0x20000010, 3032, 5, true, SpecialDt::Own, SpecialSave::Table},
    {103, 0xD019, 0, 3040, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {176, 0xD06A, 0, 3024, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {174, 0xD066, 0, 3032, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {196, 0xD072, 0, 3032, 5, true, SpecialDt::Own, SpecialSave::Table},
    {225, 0xD07A, 0x30, 3008, 0, false, SpecialDt::Own, SpecialSave::Table},
    {48, 0xD008, 0, 3112, 0, false, SpecialDt::Forward, SpecialSave::Table},
    {116, 0xD01E, 0, 3104, 5, true, SpecialDt::Forward, SpecialSave::StorePosition},
    {31, 0xD038, 0, 3000, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {231, 0xD07F, 0, 3008, 5, true, SpecialDt::Forward, SpecialSave::StorePosition},
    {74, 0xD00E, 0, 3024, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {66, 0xD00A, 0, 3112, 0, false, SpecialDt::Forward, SpecialSave::Table},
    {153, 0xD05D, 0, 3016, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {199, 0, 0, 3024, 5, true, SpecialDt::Own, SpecialSave::Table},
    {147, 0, 0x30, 3024, 5, true, SpecialDt::Own, SpecialSave::Table},
    {150, 0xD053, 0, 3016, 5, true, SpecialDt::Forward, SpecialSave::StorePosition},
    {151, 0xD054, 0, 3032, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {122, 0xD02D, 0, 3016, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {123, 0xD02E, 0, 3024, 5, true, SpecialDt::Forward, SpecialSave::StorePosition},
    {141, 0, 0, 2984, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {142, 0, 0, 2992, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {161, 0xD05F, 0, 3024, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {162, 0xD060, 0, 3016, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {146, 0, 0, 3000, 5, true, SpecialDt::Own, SpecialSave::Table},
    {8, 0xD01D, 0, 3016, 2, true, SpecialDt::Own, SpecialSave::Table},
    {44, 0xD000, 0, 3016, 3, true, SpecialDt::Own, SpecialSave::Table},
    {45, 0xD001, 0x30, 3024, 5, true, SpecialDt::Own, SpecialSave::Table},
    {85, 0xD013, 0, 3016, 0, true, SpecialDt::Own, SpecialSave::Table},
    {61, 0xD006, 0, 3024, 3, true, SpecialDt::Own, SpecialSave::Table},
    {228, 0, 0x20000010, 2992, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {46, 0xD002, 0x30, 3048, 5, true, SpecialDt::Own, SpecialSave::Table},
    {179, 0xD06C, 0, 2992, 3, true, SpecialDt::Forward, SpecialSave::StorePosition},
    {168, 0xD064, 0, 3016, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {183, 0xD06F, 0, 3024, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {70, 0xD00C, 0, 3016, 2, true, SpecialDt::Own, SpecialSave::Table},
    {62, 0xD007, 0, 3008, 3, true, SpecialDt::Own, SpecialSave::Table},
    {233, 0xD081, 0x30, 3000, 5, true, SpecialDt::Own, SpecialSave::Table},
    {132, 0xD03D, 0x10, 3008, 2, true, SpecialDt::Own, SpecialSave::Table},
    {22, 0, 0, 3016, 3, true, SpecialDt::Own, SpecialSave::Table},
    {75, 0xD00F, 0, 3040, 3, true, SpecialDt::Own, SpecialSave::Table},
    {110, 0xD06E, 0, 2992, 4, true, SpecialDt::Own, SpecialSave::Table},
    {204, 0xD074, 0, 3024, 5, true, SpecialDt::Own, SpecialSave::StorePosition},
    {237, 0xD087, 0x30, 3000, 5, true, SpecialDt::Forward, SpecialSave::Table},
    {239, 0xD08D, 0, 3072, 5, true, SpecialDt::Own, SpecialSave::Table},
    {121, 0xD02C, 0, 3016, 2, true, SpecialDt::Own, SpecialSave::Table},
};

namespace {

// Both ends of the range are allowed: 2984 bytes is a bare villager record and 3240 fills the
// slot. The lower bound also catches a missing row, since an array entry left out is zero-filled
// and its size of 0 fails the check.
constexpr bool fits_villager_slot() {
    for (const special_profile_row& row : kSpecialProfiles)
        if (row.size > kVillagerSlotSize || row.size < kVillagerRecordSize) return false;
    return true;
}
static_assert(fits_villager_slot(), "every special character must fit a villager instance slot");

} // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Callers have to handle null.
const special_profile_row* special_profile_row_of(int16_t profile) {
    for (const special_profile_row& row : kSpecialProfiles)
        if (row.profile == profile) return &row;
    return nullptr;
}

// The results match the think numbers of special_own_numbers, 6 indoors and 9 in town. Profile 103
// gives 6 and profile 71 gives 9. An id that has no row also gets 9, so this cannot be used to
// test whether a profile is a special character.
int32_t special_own_think_process(int16_t profile) {
    switch (profile) {
    case 103:
    case 176:
    case 174:
    case 116:
    case 31: return 6;
    default: return 9;
    }
}
