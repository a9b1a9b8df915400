// The texture-animation lists as game data: each entry names the record its kind reads, and
// every record holds what a step of its animation reads.
#include "game/texanim.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/gfx_list.h"

#include <algorithm>
#include <string>

namespace {

// The type of the record an entry of each kind reads.
const char* const kTexAnimKindTypes[kTexAnimKindCount] = {"TexAnimScroll",    "TexAnimScroll2",   "TexAnimColorSteps",
                                                          "TexAnimColorKeys", "TexAnimColorKeys", "TexAnimTextures"};

bool texanim_record_holds(const void* address, uint64_t bytes, const char* what, std::string& reason) {
    if (address != nullptr && data_file_bytes_at(address) >= bytes) return true;
    reason = std::string(what) + " holds " + std::to_string(data_file_bytes_at(address)) + " bytes where " +
             std::to_string(bytes) + " are read";
    return false;
}

bool entry_names_its_record(const void* record, std::string& reason) {
    const auto& e = *static_cast<const TexAnimEntry*>(record);
    if (texanim_segment_of(e.segment) < 0) {
        reason = "a texture animation's segment code " + std::to_string(e.segment) + " sets a segment past " +
                 std::to_string(kTexAnimLastSegment);
        return false;
    }
    if (e.kind < 0 || e.kind >= kTexAnimKindCount) return true; // such an entry is skipped
    const uint32_t type = data_file_type_at(e.data);
    if (type != kDataNoType && data_type_at(type)->name == kTexAnimKindTypes[e.kind]) return true;
    reason =
        "a texture animation of kind " + std::to_string(e.kind) + " wants a " + kTexAnimKindTypes[e.kind] + " record";
    return false;
}

// A step of the period reads the primitive colour (5 bytes) and the environment colour (4) of
// one of its steps; a period of 0 reads the first.
bool colour_steps_held(const void* record, std::string& reason) {
    const auto& d = *static_cast<const TexAnimColorSteps*>(record);
    const uint64_t steps = std::max<uint64_t>(d.period, 1);
    return texanim_record_holds(d.primitive, 5 * steps, "the primitive colours", reason) &&
           texanim_record_holds(d.environment, 4 * steps, "the environment colours", reason);
}

// The keys' colours, one per key (the first is read without keys).
bool colour_keys_held(const void* record, std::string& reason) {
    const auto& d = *static_cast<const TexAnimColorKeys*>(record);
    const uint64_t keys = std::max<uint64_t>(d.key_count, 1);
    return texanim_record_holds(d.primitive, 5 * keys, "the primitive colours", reason) &&
           texanim_record_holds(d.environment, 4 * keys, "the environment colours", reason);
}

// The first of a list of textures that is not a texture's bytes (a u8 record): the list's length
// when all are (or null), worked out once for each list however many records name it.
uint64_t first_not_a_texture(const void* const* textures, uint64_t count) {
    static const char kTextures = 0;
    bool fresh = false;
    uint32_t* memo = data_file_memo(&kTextures, textures, 1, &fresh);
    if (memo != nullptr && !fresh) return memo[0];
    uint64_t i = 0;
    for (; i < count; i++) {
        if (textures[i] == nullptr) continue;
        const uint32_t type = data_file_type_at(textures[i]);
        if (type == kDataNoType || data_type_at(type)->name != "u8") break;
    }
    if (memo != nullptr) memo[0] = static_cast<uint32_t>(std::min<uint64_t>(i, UINT32_MAX));
    return i;
}

// One texture index per step of the period (one for a period of 0), each naming a texture; every
// texture is a texture's bytes, so that a segment set to one never holds commands.
bool texture_steps_held(const void* record, std::string& reason) {
    const auto& d = *static_cast<const TexAnimTextures*>(record);
    const uint64_t steps = std::max<uint64_t>(d.period, 1);
    if (!texanim_record_holds(d.indexes, steps, "the texture indexes", reason)) return false;
    const uint64_t textures = data_file_bytes_at(d.textures) / sizeof(const void*);
    if (const uint64_t n = first_not_a_texture(d.textures, textures); n < textures) {
        const uint32_t type = data_file_type_at(d.textures[n]);
        reason = "texture " + std::to_string(n) + " of a texture animation is " +
                 (type == kDataNoType ? std::string("not a record") : "a " + data_type_at(type)->name + " record") +
                 ", not a texture's bytes (u8)";
        return false;
    }
    // The first step whose index is past the textures, the index list walked once for all records.
    static const char kIndexes = 0;
    const auto index = [](const void* list, uint32_t i) -> uint32_t { return static_cast<const uint8_t*>(list)[i]; };
    const uint32_t held = static_cast<uint32_t>(std::min<uint64_t>(data_file_bytes_at(d.indexes), UINT32_MAX));
    const uint32_t k = data_file_first_at_least(&kIndexes, d.indexes, held, index,
                                                static_cast<uint32_t>(std::min<uint64_t>(textures, kDataValueMost)));
    if (k >= steps) return true;
    reason = "texture index " + std::to_string(d.indexes[k]) + " past its " + std::to_string(textures) + " textures";
    return false;
}

} // namespace

bool texanim_lists_call_no_texture(const TexAnimEntry* animation, std::span<const GfxCommand* const> lists,
                                   std::string& reason) {
    if (animation == nullptr || animation->segment == 0) return true;
    const uint64_t entries = data_file_bytes_at(animation) / sizeof(TexAnimEntry);
    for (uint64_t i = 0; i < entries; i++) {
        const TexAnimEntry& e = animation[i];
        const int32_t segment = texanim_segment_of(e.segment);
        if (segment >= 0 && e.kind == 5)
            for (const GfxCommand* list : lists)
                if (gfx_list_calls_segment(list, static_cast<uint32_t>(segment))) {
                    reason = "a display list calls segment " + std::to_string(segment) +
                             ", which its texture animation sets to a texture";
                    return false;
                }
        if (e.segment < 0) break;
    }
    return true;
}

void texanim_data_tables(void) {
    data_type<TexAnimScroll>("TexAnimScroll", "i8 i8 u8 u8");
    data_type<TexAnimScroll2>("TexAnimScroll2", "TexAnimScroll[2]");
    data_type<TexAnimColorSteps>("TexAnimColorSteps", "u16 ref:u8 ref:u8");
    data_type_check("TexAnimColorSteps", colour_steps_held);
    // The key count counts the keys' frames.
    data_type<TexAnimColorKeys>("TexAnimColorKeys", "u16 u16#4 ref:u8 ref:u8 ref:u16");
    data_type_check("TexAnimColorKeys", colour_keys_held);
    data_type<TexAnimTextures>("TexAnimTextures", "u16 ref:ref ref:u8");
    data_type_check("TexAnimTextures", texture_steps_held);
    // A list runs to the entry with a negative segment code.
    data_type<TexAnimEntry>("TexAnimEntry", "i8 i16 ref");
    data_type_terminator("TexAnimEntry", [](const void* e, uint32_t) {
        return static_cast<const TexAnimEntry*>(e)->segment < 0 ? 0u : 1u;
    });
    data_type_check("TexAnimEntry", entry_names_its_record);
}
