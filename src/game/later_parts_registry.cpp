/*
 * Keeps a fixed table of registered parts that can be looked up by index, address or name.
 * Registration appends to the filled front of the table, and the lookups scan only that front.
 * Entries are never moved or removed, so a returned pointer stays valid.
 */
#include "game/later_parts_registry.h"

#include <cstdio>
#include <cstring>

namespace {

LaterPart parts[kLaterPartsMax];
int32_t part_count;

} // namespace

void later_part_register(const char* name, const void* address, int32_t subsystem, LaterPartKind kind,
                         LaterPartForm form) {
    // The address is the key: registering it again changes nothing, even under another name.
    if (later_part_of_address(address) != nullptr) return;
    if (part_count >= kLaterPartsMax) {
        std::fprintf(stderr, "[PC] later parts: no room for %s\n", name);
        return;
    }
    // The name is stored as a pointer, so its text must outlive the table.
    parts[part_count++] = LaterPart{name, address, static_cast<int16_t>(subsystem), kind, 0, form};
}

int32_t later_parts_count(void) { return part_count; }

LaterPart* later_part_at(int32_t index) { return index >= 0 && index < part_count ? &parts[index] : nullptr; }

LaterPart* later_part_of_address(const void* address) {
    for (int32_t i = 0; i < part_count; i++)
        if (parts[i].address == address) return &parts[i];
    return nullptr;
}

LaterPart* later_part_named(const char* name) {
    for (int32_t i = 0; i < part_count; i++)
        if (std::strcmp(parts[i].name, name) == 0) return &parts[i];
    return nullptr;
}

int32_t later_parts_reached_report(void (*line)(const char* text)) {
    int32_t lines = 0;
    for (int32_t i = 0; i < part_count; i++) {
        if (parts[i].reached == 0 || parts[i].form != kLaterStandIn) continue;
        char text[160];
        std::snprintf(text, sizeof text, "%s (subsystem %d) x%u", parts[i].name, parts[i].subsystem, parts[i].reached);
        line(text);
        lines++;
    }
    return lines;
}
