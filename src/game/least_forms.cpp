/*
 * Keeps the registered least forms in one fixed array, in order of registration, and answers
 * lookups by index, address or name with a linear scan; a name held twice gives its earliest
 * entry.
 */
#include "game/least_forms.h"

#include <cstdio>
#include <cstring>

namespace {

// Zeroed before constructors run, so static registrations in other sources can append in whatever
// order they start.
LeastForm forms[kLeastFormsMax];
int32_t form_count;

} // namespace

void least_form_register(const char* name, const void* address, int32_t subsystem, LeastFormKind kind) {
    if (least_form_of_address(address) != nullptr) return;
    if (form_count >= kLeastFormsMax) {
        std::fprintf(stderr, "[PC] least forms: no room for %s\n", name);
        return;
    }
    forms[form_count++] = LeastForm{name, address, static_cast<int16_t>(subsystem), kind, 0};
}

int32_t least_forms_count(void) { return form_count; }

LeastForm* least_form_at(int32_t index) { return index >= 0 && index < form_count ? &forms[index] : nullptr; }

LeastForm* least_form_of_address(const void* address) {
    for (int32_t i = 0; i < form_count; i++)
        if (forms[i].address == address) return &forms[i];
    return nullptr;
}

LeastForm* least_form_named(const char* name) {
    for (int32_t i = 0; i < form_count; i++)
        if (std::strcmp(forms[i].name, name) == 0) return &forms[i];
    return nullptr;
}
