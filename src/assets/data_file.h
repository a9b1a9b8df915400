// The game data file: records of the declared types (data_tables.h) and the values of the
// declared tables, with references between them by name. The file is untrusted input: it is
// read whole, every value is checked and every reference resolved and bounds-checked before
// anything is written; a file that breaks any rule is refused whole, with its line and the
// reason, and the tables keep what they held. Nothing is allocated for records the rest of the
// file is too short to give.
//
//   orvelan-game-data 1
//   record <name> <type> <count>            <count> records given by their values, then "end"
//   record <name> <type> <count> hex        their bytes in the console's big-endian order, "end"
//   record <name> <type> <count> image <dol|rel> <offset>     their bytes read from a program
//                                            image (one line; only while the images are held)
//   table <name> [<first> [<count>]]        values of a declared table's records, then "end"
//
// Values are separated by blanks and may run over any number of lines; '#' starts a comment.
// A record's values are its fields in layout order, record after record: numbers in decimal
// ("-12", "1.5") or hexadecimal ("0x1F"); for an array of numbers a single "x" token may give
// all of it as big-endian hex ("x0001FFFE" for two u16); a reference is "-" (null), "@name" (the
// first record of a file record or declared table) or "@name[i]" (its record i); a reference
// without a type also takes a number. The hex and image forms hold records without references;
// their bytes are converted field by field. A record name may not repeat or be a table's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kDataFileMax = 64u << 20;
inline constexpr uint32_t kDataRecordsMax = 65536;
inline constexpr uint64_t kDataRecordBytesMax = 256u << 20; // all records of a file together
inline constexpr uint32_t kDataLineMax = 16384;

struct DataFileError {
    uint32_t line = 0; // 0: the file as a whole
    std::string reason;
};

struct DataFileSummary {
    uint32_t records = 0;
    uint32_t tables = 0; // declared tables written
};

// Reads a whole file held in memory and, when every rule holds, writes the tables: the tables
// that the previous file filled are cleared first and its records released. `summary` may be null.
bool data_file_apply(const char* data, size_t size, DataFileError* error, DataFileSummary* summary);
// Reads and applies the file at `path`.
bool data_file_load(const char* path, DataFileError* error, DataFileSummary* summary);
// Clears the tables the last file filled and releases its records (tests, shut-down).
void data_file_unload(void);

// While a type's check runs: the bytes from `address` to the end of the file's record (or the
// declared table) it lies in; 0 for an address in neither (null included).
uint64_t data_file_bytes_at(const void* address);
// How many bytes the program may read from `address`: up to the end of the record of the applied
// file (or, while a type's check runs, of the file being checked) or of the declared table that
// holds it, found by a sorted search. kDataNotInFile for an address in neither (null, the
// program's own buffers, the disc's assets): the caller's own rule then applies.
inline constexpr uint64_t kDataNotInFile = UINT64_MAX;
uint64_t data_file_readable(const void* address);
// A number that changes whenever a file is applied or unloaded.
uint64_t data_file_generation(void);
// Whether the program may read `bytes` bytes at `offset` past `base`: they lie inside the record
// (or declared table) that holds `base`, or `base` is not the file's (data_file_readable). A read
// that does not fit is logged, naming `what`, the first time for each address of the file in use.
bool data_file_read_fits(const void* base, uint64_t offset, uint64_t bytes, const char* what);
// Whether `address` is met for the first time under `what` since the file in use was applied (or
// unloaded): a rule that refuses or stands in for a value of the file logs it once this way, and
// the logged addresses are kept in a fixed pool (past it, false).
bool data_file_first_notice(const void* address, const void* what);
// While a file's checks run: `words` numbers a rule (named by `rule`, any address of its own)
// keeps for the record at `address`, all 0 the first time it asks for them in the check (then
// `fresh`, when given, is set); null when no check runs. A rule over what a reference leads to
// works it out once this way, however many records lead there.
uint32_t* data_file_memo(const void* rule, const void* address, uint32_t words, bool* fresh);
// While a check runs: whether the list of `width`-byte numbers (1 to 8, host order) at `list`
// holds `end` inside the record it lies in; true for null. Each list is walked once per check.
bool data_file_list_ends(const void* list, uint32_t width, uint64_t end);
// For a list of `count` entries at `list`, each valued 0 to kDataValueMost by `value`: the first
// entry whose value is at least `threshold` (count when none). While a check runs the list is
// walked once for all thresholds (kept as `rule`'s memo of it), so records that name one long
// list each cost a look-up.
inline constexpr uint32_t kDataValueMost = 256;
uint32_t data_file_first_at_least(const void* rule, const void* list, uint32_t count,
                                  uint32_t (*value)(const void* list, uint32_t i), uint32_t threshold);
// The type of the record (or the declared table) that `address` lies in: of the file being
// checked while a type's check runs, else of the applied file; kDataNoType for an address in
// neither. `offset` (may be null) receives how far into it `address` lies.
uint32_t data_file_type_at(const void* address, uint64_t* offset = nullptr);
// While a type's check runs: a text at `address` ends (a 0 byte) inside its record; true for
// null.
bool data_file_text_ends(const void* address);
// While a check runs: true when `address` is null or leads to at least `bytes` bytes; else false
// with the reason written.
bool data_file_holds(const void* address, uint64_t bytes, std::string& reason);

inline constexpr uint32_t kDataNoMeasure = 0xFFFFFFFF;
// What the applied file's loader worked out for the record at `record` (data_type_measure);
// kDataNoMeasure for an address that is not a measured record of the file.
uint32_t data_file_measure(const void* record);
