/*
 * Keeps the process-wide registry of record types and of the tables declared over the program's
 * storage. A layout text is parsed into a flat list of leaves, one per number or reference, and a
 * type is stored only if the size worked out from that text equals the size the caller gave. Types
 * refer to one another by index, so a reference may name a type declared later, which holds a
 * placeholder of size 0 until then. Types come first, then the tables and hooks that name them,
 * since both look the type up. A refused declaration is logged and counted and returns 0, while
 * repeating an identical one succeeds.
 */
#include "assets/data_tables.h"

#include "framework/log/log.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kDataLog = "hmts::assets";

// Grows whenever the set of tables changes (a table declared, every declaration forgotten).
uint64_t g_tables_generation = 0;

// types and layouts grow together and share one index, which the name map and the reference leaves
// store. Entries are appended and never removed one by one, so an index stays good until
// data_tables_clear, although growth may move the elements themselves. A type's leaves are the run
// of leaf_count entries from first_leaf in the shared leaves vector.
struct Registry {
    std::vector<DataType> types;
    std::vector<std::string> layouts;
    std::vector<DataLeaf> leaves;
    std::vector<DataTable> tables;
    std::map<std::string, uint32_t, std::less<>> type_names, table_names;
    uint32_t refused = 0;
    bool ready = false;
};

constexpr const char* kBuiltIn[] = {"u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "f32", "f64", "ref"};
// Matches kBuiltIn entry by entry. Each size must also equal the one kPrimitives gives for that
// name, or data_type_declare refuses the built-in.
constexpr uint32_t kBuiltInSizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 8};

// The registry, with the numbers and the untyped reference declared as types of their own.
Registry& registry() {
    static Registry r;
    if (!r.ready) {
        // Set before the loop because data_type_declare calls registry() itself; set afterwards,
        // the first use would recurse without end.
        r.ready = true;
        for (size_t i = 0; i < std::size(kBuiltIn); ++i) data_type_declare(kBuiltIn[i], kBuiltInSizes[i], kBuiltIn[i]);
    }
    return r;
}

// What a layout's field name stands for when it is not a declared type; size serves as the
// alignment too.
struct Primitive {
    std::string_view name;
    DataLeafKind kind;
    uint32_t size;
};
// "word" is laid out exactly like "ref", but its leaves are flagged as also taking a number. It is
// not among kBuiltIn, so it works inside a layout without being a declared type that a table could
// use.
constexpr Primitive kPrimitives[] = {
    {"u8", DATA_U8, 1},   {"i8", DATA_I8, 1},   {"u16", DATA_U16, 2}, {"i16", DATA_I16, 2},
    {"u32", DATA_U32, 4}, {"i32", DATA_I32, 4}, {"u64", DATA_U64, 8}, {"i64", DATA_I64, 8},
    {"f32", DATA_F32, 4}, {"f64", DATA_F64, 8}, {"ref", DATA_REF, 8}, {"word", DATA_REF, 8},
};

// Letters, digits and underscores, not starting with a digit. Excluding ':' keeps plain names
// apart from "ref:TYPE", and excluding the marks and brackets keeps a layout field unambiguous.
bool is_type_name(std::string_view s) {
    if (s.empty() || s.size() > kDataNameMax) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !(s[0] >= '0' && s[0] <= '9');
}

// Rounds v up to a multiple of a, which must not be 0: 5 with 4 gives (5 + 3) / 4 * 4 = 8, and 8
// stays 8.
uint32_t align_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// "ref:TYPE" names the type of one reference to TYPE; it is declared when first asked for.
bool is_reference_name(std::string_view s) {
    return s.size() > 4 && s.substr(0, 4) == "ref:" && is_type_name(s.substr(4));
}

// Returns 0 so that a declaring function can refuse in a single return statement. The count
// outlives the call and is read through data_declarations_refused.
int refuse(const char* what, const char* name, const char* reason) {
    ++registry().refused;
    nimbrel::log::log(kDataLog, nimbrel::log::Level::error, "Game data {} {} refused: {}", what, name ? name : "(null)",
                      reason);
    return 0;
}

// A layout field's marks: "#K" (a count of field K's records), "{N}" (a reference to at least N).
struct FieldMarks {
    int64_t counted_field = -1;
    uint32_t min_records = 0;
};

// Reads a decimal number no greater than limit. The value is tested before each further digit, so
// a long text stops early instead of wrapping: with limit 4096, "99999" reaches 9999 and fails at
// the fifth digit, while "4097" fails at the final test.
bool digits(std::string_view s, uint64_t limit, uint64_t& out) {
    out = 0;
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9' || out > limit) return false;
        out = out * 10 + static_cast<uint64_t>(c - '0');
    }
    return out <= limit;
}

// Takes the marks off a field's text.
bool take_marks(std::string& field, FieldMarks& marks, const char*& reason) {
    // The count mark runs to the end of the field, so it has to come last: "u16#2" leaves "u16"
    // and ties it to field 2, counted from 0. Anything but digits after '#' is refused.
    if (const size_t hash = field.find('#'); hash != std::string::npos) {
        uint64_t k = 0;
        if (!digits(std::string_view(field).substr(hash + 1), 4096, k)) return (reason = "bad count mark"), false;
        marks.counted_field = static_cast<int64_t>(k);
        field.erase(hash);
    }
    if (const size_t brace = field.find('{'); brace != std::string::npos) {
        const size_t close = field.find('}', brace);
        uint64_t n = 0;
        // A minimum of 0 is refused because min_records uses 0 for no minimum.
        if (close == std::string::npos ||
            !digits(std::string_view(field).substr(brace + 1, close - brace - 1), kDataLeavesMax, n) || n == 0)
            return (reason = "bad record minimum"), false;
        marks.min_records = static_cast<uint32_t>(n);
        field.erase(brace, close - brace + 1);
    }
    return true;
}

// Parses a layout into leaves appended to `out`; false with the reason otherwise.
bool parse_layout(std::string_view layout, std::vector<DataLeaf>& out, std::vector<DataNested>& in_place,
                  uint32_t& size, uint32_t& align, bool& refs, bool& counts, const char*& reason) {
    // Leaves and nested types go to the caller's own vectors, so a failed parse adds none to the
    // registry. Placeholders made for "ref:" names on the way do stay there.
    Registry& r = registry();
    uint32_t cursor = 0;
    align = 1;
    refs = counts = false;
    size_t i = 0;
    // Per top-level field: its first leaf and whether it is one reference; and the counts to tie.
    std::vector<std::pair<size_t, bool>> fields;
    // Counts are tied after the loop, since a mark may name a field that comes later in the
    // layout.
    std::vector<std::pair<size_t, int64_t>> count_leaves;
    while (i < layout.size()) {
        if (layout[i] == ' ') {
            ++i;
            continue;
        }
        size_t j = layout.find(' ', i);
        if (j == std::string_view::npos) j = layout.size();
        std::string field(layout.substr(i, j - i));
        i = j;
        FieldMarks marks;
        if (!take_marks(field, marks, reason)) return false;
        const size_t bracket = field.find('[');
        const std::string base = field.substr(0, bracket);
        uint64_t count = 1;
        if (bracket != std::string::npos) {
            std::string_view dims = std::string_view(field).substr(bracket);
            // Several dimensions flatten into one count: "[2][3]" gives 6 elements in a row. The
            // running product is tested after each factor so that it stays small, and the '[' test
            // refuses stray text after a closing bracket.
            while (!dims.empty()) {
                const size_t close = dims.find(']');
                uint64_t n = 0;
                if (dims[0] != '[' || close == std::string_view::npos ||
                    !digits(dims.substr(1, close - 1), kDataLeavesMax, n) || n == 0)
                    return (reason = "bad array count"), false;
                count *= n;
                if (count > kDataLeavesMax) return (reason = "array too large"), false;
                dims = dims.substr(close + 1);
            }
        }
        DataLeafKind kind = DATA_U8;
        uint32_t elem_size = 0, elem_align = 0, target = kDataNoType;
        const DataType* nested = nullptr;
        uint32_t nested_type = kDataNoType;
        for (const Primitive& p : kPrimitives)
            if (p.name == base) {
                kind = p.kind;
                elem_size = elem_align = p.size;
            }
        if (elem_size == 0 && base.size() > 4 && base.substr(0, 4) == "ref:") {
            const std::string t = base.substr(4);
            if (!is_type_name(t)) return (reason = "bad type name after ref:"), false;
            kind = DATA_REF;
            elem_size = elem_align = 8;
            const auto it = r.type_names.find(t);
            // A reference may name a type declared later: it is checked when a file is read.
            if (it == r.type_names.end()) {
                // The placeholder takes the index the type will keep. data_type_declare later
                // fills that same entry, so leaves already pointing at it need no update. A type
                // that refers to itself works this way too.
                r.type_names.emplace(t, static_cast<uint32_t>(r.types.size()));
                DataType placeholder;
                placeholder.name = t;
                r.types.push_back(placeholder);
                r.layouts.emplace_back();
                target = static_cast<uint32_t>(r.types.size() - 1);
            } else {
                target = it->second;
            }
        }
        if (elem_size == 0) {
            const auto it = r.type_names.find(base);
            // A nested type needs a known size, so a placeholder will not do. This also stops a
            // type from containing itself by value, because its own size is still 0 while its
            // layout is parsed.
            if (it == r.type_names.end() || r.types[it->second].size == 0)
                return (reason = "names a type that is not declared"), false;
            nested = &r.types[it->second];
            nested_type = it->second;
            elem_size = nested->size;
            elem_align = nested->align;
        }
        // Nested types keep the initial kind DATA_U8, so this test refuses a minimum on them as
        // well. The count test below has to check nested separately for the same reason.
        if (marks.min_records != 0 && kind != DATA_REF) return (reason = "a record minimum marks a reference"), false;
        if (marks.counted_field >= 0 &&
            (nested != nullptr || kind == DATA_REF || kind == DATA_F32 || kind == DATA_F64 || count != 1))
            return (reason = "a count mark marks one integer"), false;
        // Fields sit at their natural alignment, as in a C++ struct: "u8 u32 u16" puts them at 0,
        // 4 and 8, ends at 10 and is padded to 12 by the final rounding to alignment 4.
        const uint32_t offset = align_up(cursor, elem_align);
        if (uint64_t{offset} + count * elem_size > 0x7FFFFFFF) return (reason = "record too large"), false;
        // Tested before the loop adds anything, counting a nested type by all its leaves, so an
        // oversized array costs no memory.
        if (out.size() + count * (nested ? nested->leaf_count : 1) > kDataLeavesMax)
            return (reason = "too many fields"), false;
        fields.emplace_back(out.size(), kind == DATA_REF && count == 1);
        if (marks.counted_field >= 0) count_leaves.emplace_back(out.size(), marks.counted_field);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t at = offset + k * elem_size;
            if (nested) {
                // One entry per element, at its offset in this record. Types nested deeper are not
                // repeated here; they are listed in the nested type's own in_place.
                in_place.push_back({at, nested_type});
                for (uint32_t n = 0; n < nested->leaf_count; ++n) {
                    DataLeaf leaf = r.leaves[nested->first_leaf + n];
                    // The nested type's leaves were already flattened when it was declared, so
                    // copying them and shifting the offsets is enough.
                    leaf.offset += at;
                    out.push_back(leaf);
                }
            } else {
                const bool number = kind != DATA_REF;
                // The first leaf of a number field carries the length of the run and the rest
                // carry 0: "u16[3]" gives 3, 0, 0 and a lone number gives 1. References carry 0.
                DataLeaf leaf{at, kind, target, number && k == 0 ? static_cast<uint32_t>(count) : 0u};
                leaf.min_records = marks.min_records;
                leaf.number = base == "word";
                out.push_back(leaf);
            }
        }
        refs = refs || kind == DATA_REF || (nested && nested->has_refs);
        counts = counts || marks.counted_field >= 0 || (nested && nested->has_counts);
        align = std::max(align, elem_align);
        cursor = offset + static_cast<uint32_t>(count) * elem_size;
    }
    if (fields.empty()) return (reason = "no fields"), false;
    for (const auto& [leaf, field] : count_leaves) {
        if (field >= static_cast<int64_t>(fields.size()) || !fields[static_cast<size_t>(field)].second)
            return (reason = "a count mark names a field that is not one reference"), false;
        // Stored as a distance between leaves, not an index, so it still holds when the type is
        // nested in another. In "ref:Item u16#0" the count is leaf 1 and the reference leaf 0,
        // giving -1 wherever the pair lands. It is never 0, as a count is not itself a reference.
        out[leaf].counts = static_cast<int32_t>(static_cast<int64_t>(fields[static_cast<size_t>(field)].first) -
                                                static_cast<int64_t>(leaf));
    }
    size = align_up(cursor, align);
    return true;
}

} // namespace

// A name that exists only as a placeholder is open to declaration; one with a size accepts nothing
// but the same size and layout text again. Later declarations may nest this type by value, so its
// leaves must not change once stored.
int data_type_declare(const char* name, uint32_t size, const char* layout) {
    Registry& r = registry();
    if (name == nullptr || !(is_type_name(name) || is_reference_name(name))) return refuse("type", name, "bad name");
    if (layout == nullptr) return refuse("type", name, "no layout");
    const auto it = r.type_names.find(std::string_view(name));
    if (it != r.type_names.end() && r.types[it->second].size != 0) {
        if (r.types[it->second].size == size && r.layouts[it->second] == layout) return 1;
        return refuse("type", name, "declared before with another layout");
    }
    if (it == r.type_names.end() && r.types.size() >= kDataTypesMax) return refuse("type", name, "too many types");
    std::vector<DataLeaf> leaves;
    std::vector<DataNested> in_place;
    uint32_t computed = 0, align = 1;
    bool refs = false, counts = false;
    const char* reason = nullptr;
    const std::string kept(layout);
    if (!parse_layout(kept, leaves, in_place, computed, align, refs, counts, reason))
        return refuse("type", name, reason);
    // Catches a layout that has drifted from the struct it describes: "u8 u32" works out to 8, so
    // a given size of 5 is refused. A parsed layout is at least one byte long, so no declared type
    // can have the size 0 that marks a placeholder.
    if (computed != size) return refuse("type", name, "its layout does not give its size");
    uint32_t index;
    // The earlier lookup cannot be reused, because parsing a layout that refers to its own type
    // adds the name. Emplacing a second entry would leave those references on an index that is
    // never filled.
    const auto again = r.type_names.find(std::string_view(name)); // a placeholder may have appeared
    if (again != r.type_names.end()) {
        index = again->second;
    } else {
        index = static_cast<uint32_t>(r.types.size());
        r.type_names.emplace(name, index);
        r.types.emplace_back();
        r.layouts.emplace_back();
    }
    DataType& t = r.types[index];
    t.name = name;
    t.size = size;
    t.align = align;
    // Has to be read before the leaves are appended below, while the vector's size is still the
    // index of the first new one.
    t.first_leaf = static_cast<uint32_t>(r.leaves.size());
    t.leaf_count = static_cast<uint32_t>(leaves.size());
    t.has_refs = refs;
    t.has_counts = counts;
    t.in_place = std::move(in_place);
    r.layouts[index] = kept;
    r.leaves.insert(r.leaves.end(), leaves.begin(), leaves.end());
    return 1;
}

// The type must be declared already, since a placeholder is not found. Calling again replaces the
// function, and the same holds for the jump, measure and check setters that follow.
int data_type_terminator(const char* name, uint32_t (*next)(const void* record, uint32_t left)) {
    const uint32_t t = name ? data_type_find(name, static_cast<uint32_t>(std::string_view(name).size())) : kDataNoType;
    if (t == kDataNoType || next == nullptr) return refuse("type", name, "no such type for a terminator");
    registry().types[t].terminator = next;
    return 1;
}

int data_type_jump(const char* name, const void* (*jump)(const void* record)) {
    const uint32_t t = name ? data_type_find(name, static_cast<uint32_t>(std::string_view(name).size())) : kDataNoType;
    if (t == kDataNoType || jump == nullptr) return refuse("type", name, "no such type for a jump");
    registry().types[t].jump = jump;
    return 1;
}

int data_type_measure(const char* name, uint32_t (*measure)(const void* record)) {
    const uint32_t t = name ? data_type_find(name, static_cast<uint32_t>(std::string_view(name).size())) : kDataNoType;
    if (t == kDataNoType || measure == nullptr) return refuse("type", name, "no such type for a measure");
    registry().types[t].measure = measure;
    return 1;
}

int data_type_check(const char* name, bool (*check)(const void* record, std::string& reason)) {
    const uint32_t t = name ? data_type_find(name, static_cast<uint32_t>(std::string_view(name).size())) : kDataNoType;
    if (t == kDataNoType || check == nullptr) return refuse("type", name, "no such type for a check");
    registry().types[t].check = check;
    return 1;
}

namespace {

// A declared type by name; "ref:TYPE" is declared when first asked for. With `forward` (a
// declaration asking) TYPE may be one declared later; otherwise (a file asking) it must be
// declared already, so that a lookup leaves nothing behind for names nobody declares.
uint32_t find_type(std::string_view wanted, bool forward) {
    Registry& r = registry();
    auto it = r.type_names.find(wanted);
    const auto declared = [&](auto at) { return at != r.type_names.end() && r.types[at->second].size != 0; };
    // With forward false, "ref:Foo" is refused unless Foo has a size, and nothing is added. With
    // forward true, parsing the reference creates a placeholder for Foo. The name is tested first,
    // which guarantees there is text after the four characters that substr skips.
    if (!declared(it) && is_reference_name(wanted) && (forward || declared(r.type_names.find(wanted.substr(4))))) {
        const std::string text(wanted);
        if (data_type_declare(text.c_str(), 8, text.c_str())) it = r.type_names.find(wanted);
    }
    return declared(it) ? it->second : kDataNoType;
}

} // namespace

// The table keeps the caller's storage pointer and copies nothing, so the storage must last as
// long as the declaration. An identical repeat returns 1 without advancing the generation.
int data_table_declare(const char* name, const char* type, void* storage, uint32_t count, void (*loaded)(void)) {
    Registry& r = registry();
    if (name == nullptr || !is_type_name(name)) return refuse("table", name, "bad name");
    if (storage == nullptr || count == 0) return refuse("table", name, "no storage");
    const uint32_t t = type ? find_type(type, true) : kDataNoType;
    if (t == kDataNoType) return refuse("table", name, "its type is not declared");
    const auto it = r.table_names.find(std::string_view(name));
    if (it != r.table_names.end()) {
        const DataTable& d = r.tables[it->second];
        if (d.type == t && d.storage == storage && d.count == count && d.loaded == loaded) return 1;
        return refuse("table", name, "declared before as another table");
    }
    if (r.tables.size() >= kDataTablesMax) return refuse("table", name, "too many tables");
    r.table_names.emplace(name, static_cast<uint32_t>(r.tables.size()));
    // A new table starts without checks; data_table_check and data_table_check_at attach them
    // afterwards by name.
    r.tables.push_back({name, t, storage, count, loaded, nullptr, nullptr});
    ++g_tables_generation;
    return 1;
}

int data_table_check(const char* name, bool (*check)(const void* record, std::string& reason)) {
    Registry& r = registry();
    const auto it = name ? r.table_names.find(std::string_view(name)) : r.table_names.end();
    if (it == r.table_names.end() || check == nullptr) return refuse("table", name, "no such table for a check");
    r.tables[it->second].check = check;
    return 1;
}

// Held separately from the check set by data_table_check, so a table can have both. This one is
// also given the record's index.
int data_table_check_at(const char* name, bool (*check)(const void* record, uint32_t index, std::string& reason)) {
    Registry& r = registry();
    const auto it = name ? r.table_names.find(std::string_view(name)) : r.table_names.end();
    if (it == r.table_names.end() || check == nullptr) return refuse("table", name, "no such table for a check");
    r.tables[it->second].check_at = check;
    return 1;
}

// The name need not end in a 0 byte. Asking for "ref:TYPE" of a declared TYPE may add a type, so
// even this lookup can move the elements that data_type_at and data_type_leaves point to.
uint32_t data_type_find(const char* name, uint32_t length) { return find_type(std::string_view(name, length), false); }

// The pointer is good until the next type is added or the registry is cleared; keep the index for
// longer use. A placeholder is returned too, recognisable by its size of 0.
const DataType* data_type_at(uint32_t index) {
    const Registry& r = registry();
    return index < r.types.size() ? &r.types[index] : nullptr;
}

// Includes the built-in types and any placeholders still waiting for their declaration.
uint32_t data_type_count(void) { return static_cast<uint32_t>(registry().types.size()); }

const DataLeaf* data_type_leaves(const DataType& type) { return registry().leaves.data() + type.first_leaf; }

const char* data_type_layout(uint32_t index) {
    const Registry& r = registry();
    return index < r.layouts.size() ? r.layouts[index].c_str() : nullptr;
}

const DataTable* data_table_find(const char* name, uint32_t length) {
    const Registry& r = registry();
    const auto it = r.table_names.find(std::string_view(name, length));
    return it == r.table_names.end() ? nullptr : &r.tables[it->second];
}

// As with types, declaring another table may move the entry, so the pointer should not be held
// across declarations.
const DataTable* data_table_at(uint32_t index) {
    const Registry& r = registry();
    return index < r.tables.size() ? &r.tables[index] : nullptr;
}

uint32_t data_table_count(void) { return static_cast<uint32_t>(registry().tables.size()); }

uint32_t data_declarations_refused(void) { return registry().refused; }

uint64_t data_tables_generation(void) { return g_tables_generation; }

// Types, tables, hooks and the refused count all go, and indexes and pointers taken before are
// stale. The generation lies outside the registry and keeps growing, so a value remembered from
// before the clear does not match again.
void data_tables_clear(void) {
    ++g_tables_generation;
    // The assignment also resets ready, so the next registry() call declares the built-ins afresh,
    // in the same order and therefore at the same indexes.
    registry() = Registry{};
    (void)registry();
}
