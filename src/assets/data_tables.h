// The game's static tables whose contents are game data (scene lists, block types, models,
// skeletons, animation records...): each module declares the record types it keeps there, with
// their fields in order, and its tables by name; the game data file (data_file.h) fills them.
//
// A layout lists a record's fields in declaration order, separated by spaces; each field is laid
// out at its natural alignment, as the compiler lays out the struct, and the declared size must
// match what the layout gives. A field is one of
//   u8 i8 u16 i16 u32 i32 u64 i64 f32 f64   a number
//   ref                                     an address of any record (8 bytes)
//   word                                    an address of any record, or a plain number (8 bytes)
//   ref:TYPE                                an address of a record of TYPE (or null)
//   TYPE                                    a record of a type declared before, in place
// followed by any number of array counts "[N]" (u16[2][32] is 64 u16). Two marks tie a field to
// what the program reads through a reference, so that a file cannot make it read past a record:
//   ref:TYPE{N}     the reference, unless null, leads to at least N records (from the one named)
//   u16#K           a number (any integer kind) that counts records behind the reference of field
//                   K (0 the first field of the layout): at most as many as the reference leads to,
//                   and 0 when it is null
// A type may also say how a list of it is walked (data_type_terminator): every reference to such
// records must reach a record that ends the list, stepping as the program steps, inside the
// record it names, and when its records may lead into other lists of the type (data_type_jump),
// no list may lead back into itself. A type (data_type_check) or a table (data_table_check,
// data_table_check_at) may add a rule of its own over each of its records, and records held in
// place are checked by their own type's rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kDataTypesMax = 1024;
inline constexpr uint32_t kDataTablesMax = 4096;
inline constexpr uint32_t kDataNameMax = 63;
inline constexpr uint32_t kDataLeavesMax = 1u << 20; // fields of all types, arrays unrolled
inline constexpr uint32_t kDataNoType = 0xFFFFFFFF;

enum DataLeafKind : uint8_t {
    DATA_U8,
    DATA_I8,
    DATA_U16,
    DATA_I16,
    DATA_U32,
    DATA_I32,
    DATA_U64,
    DATA_I64,
    DATA_F32,
    DATA_F64,
    DATA_REF,
};

// One number or address of a record, arrays unrolled.
struct DataLeaf {
    uint32_t offset;
    DataLeafKind kind;
    // A reference's type: the declared type's name index (kDataNoType: any record).
    uint32_t target;
    // At the first element of an array of numbers: its length; else 0.
    uint32_t run;
    // A reference: the records it must lead to at least (0: any number, null allowed as always).
    uint32_t min_records = 0;
    // A count: the distance in leaves to the reference it counts (0: not a count).
    int32_t counts = 0;
    // A reference of any record that may hold a plain number instead (a word).
    bool number = false;
};

// A record of a declared type held in place in another: its offset and type.
struct DataNested {
    uint32_t offset;
    uint32_t type;
};

struct DataType {
    std::string name;
    uint32_t size = 0, align = 1;
    uint32_t first_leaf = 0, leaf_count = 0;
    bool has_refs = false;
    bool has_counts = false;
    // How a list of this type is walked: the records from one to the next, 0 at one that ends the
    // list (null: not a list).
    uint32_t (*terminator)(const void* record, uint32_t left) = nullptr;
    // Where a record of a list leads besides the next one (a call or a branch into another list of
    // the type), or null.
    const void* (*jump)(const void* record) = nullptr;
    // What the program keeps of each record of this type a file gives, worked out once the file's
    // rules hold (null: nothing); data_file_measure answers it while the file is applied.
    uint32_t (*measure)(const void* record) = nullptr;
    // The type's own rule over each of its records once the file's references are resolved (null:
    // none): false refuses the file with the reason written.
    bool (*check)(const void* record, std::string& reason) = nullptr;
    // The records of declared types it holds in place, arrays unrolled.
    std::vector<DataNested> in_place;
};

struct DataTable {
    std::string name;
    uint32_t type = 0;
    void* storage = nullptr;
    uint32_t count = 0;
    void (*loaded)(void) = nullptr;
    // The table's own rule over each record a file writes into it (null: none).
    bool (*check)(const void* record, std::string& reason) = nullptr;
    // A rule that depends on the record's place in the table (null: none).
    bool (*check_at)(const void* record, uint32_t index, std::string& reason) = nullptr;
};

// Declares a record type. 1 when declared, or already declared with the same size and layout;
// 0 (and an error logged) for a bad name, a layout that does not parse, names an unknown type in
// place or gives another size, or a full registry.
int data_type_declare(const char* name, uint32_t size, const char* layout);
// Makes a declared type a list: `next` gives the records from one to the next as the program
// steps through them (`left`: the records from this one to the end of its record, the most it
// may read), 0 at one that ends the list. Every reference to records of that type must
// reach an end inside the record it names. 1 when set; 0 for an undeclared type.
int data_type_terminator(const char* name, uint32_t (*next)(const void* record, uint32_t left));
// Lets a list type lead from one of its records into another list of its type (a call or a
// branch): every list a file gives must end without leading back into itself. 1 when set; 0 for
// an undeclared type.
int data_type_jump(const char* name, const void* (*jump)(const void* record));
// Has the loader work out a number for each record of a declared type that a file gives (in a
// record or a table), once every rule holds; it may ask data_file_bytes_at how far a reference
// leads. 1 when set; 0 for an undeclared type.
int data_type_measure(const char* name, uint32_t (*measure)(const void* record));
// Gives a declared type a rule of its own over each record of it that a file gives (in a record
// or a table), run once every reference is resolved; it may ask data_file_bytes_at how far a
// reference leads. 1 when set; 0 for an undeclared type.
int data_type_check(const char* name, bool (*check)(const void* record, std::string& reason));
// Declares a table: `count` records of a declared type at `storage`. `loaded` (may be null) runs
// after a data file has written any of its records. 1 when declared (or already declared the
// same); 0 and an error logged otherwise.
int data_table_declare(const char* name, const char* type, void* storage, uint32_t count, void (*loaded)(void));
// Gives a declared table a rule of its own over each record a file writes into it, run with the
// type checks (while it runs, every table holds what the file gives it). 1 when set; 0 for an
// undeclared table.
int data_table_check(const char* name, bool (*check)(const void* record, std::string& reason));
// The same for a rule that depends on the record's index in the table.
int data_table_check_at(const char* name, bool (*check)(const void* record, uint32_t index, std::string& reason));

// Typed helpers: the size comes from the C++ type.
template <typename T>
int data_type(const char* name, const char* layout) {
    return data_type_declare(name, sizeof(T), layout);
}
template <typename T, uint32_t N>
int data_table(const char* name, const char* type, T (&storage)[N], void (*loaded)(void) = nullptr) {
    return data_table_declare(name, type, storage, N, loaded);
}
template <typename T>
int data_table(const char* name, const char* type, T& storage, void (*loaded)(void) = nullptr) {
    return data_table_declare(name, type, &storage, 1, loaded);
}

// Lookups by name (kDataNoType / null when not declared); "ref:TYPE" of a declared TYPE is
// declared on its first lookup, and a lookup of anything else adds nothing.
uint32_t data_type_find(const char* name, uint32_t length);
const DataType* data_type_at(uint32_t index);
uint32_t data_type_count(void);
const DataLeaf* data_type_leaves(const DataType& type);
const DataTable* data_table_find(const char* name, uint32_t length);
const DataTable* data_table_at(uint32_t index);
uint32_t data_table_count(void);
// A number that changes whenever a table is declared or the declarations are forgotten.
uint64_t data_tables_generation(void);
// The field list of a declared type as it was declared.
const char* data_type_layout(uint32_t index);
// Declarations refused since start-up (or the last clear).
uint32_t data_declarations_refused(void);

// Forgets every declaration (tests).
void data_tables_clear(void);
