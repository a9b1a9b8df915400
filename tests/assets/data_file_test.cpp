// The game data path: types declared with their layouts, tables declared by name, and the data
// file that fills them with records pointing at each other; bad files are refused whole with the
// line that breaks the rule.
#include "assets/asset_pass.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"

#include "assets_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    int16_t profile, x, y, z;
};
struct Command {
    uint8_t kind, count, extra, pad[5];
    union {
        uint32_t word;
        const void* ptr;
    };
};
struct Row {
    const Entry* player;
    const Command* commands;
    uint8_t flag;
};
struct Mixed {
    uint16_t a;
    float f;
    uint8_t b[3];
    int32_t c;
};
struct Nested {
    uint8_t tag;
    Mixed inner[2];
    const Mixed* next;
};

// A list with its count and a command list the program runs up to its end (kind 10).
struct Listed {
    const Entry* entries;
    int16_t count;
    const Command* commands;
    const Entry* pair; // the program reads two entries here
};

const Row* g_rows[8];
Listed g_listed[2];
Mixed g_mixed[4];
int g_loaded_calls = 0;

class DataFile : public ::testing::Test {
protected:
    void SetUp() override {
        data_tables_clear();
        ASSERT_TRUE(data_type<Entry>("Entry", "i16 i16 i16 i16"));
        ASSERT_TRUE(data_type<Command>("Command", "u8 u8 u8 u8[5] word"));
        ASSERT_TRUE(data_type<Row>("Row", "ref:Entry ref:Command u8"));
        ASSERT_TRUE(data_type<Mixed>("Mixed", "u16 f32 u8[3] i32"));
        ASSERT_TRUE(data_type<Nested>("Nested", "u8 Mixed[2] ref:Mixed"));
        ASSERT_TRUE(data_table("rows", "ref:Row", g_rows, [] { ++g_loaded_calls; }));
        ASSERT_TRUE(data_table("mixed", "Mixed", g_mixed, [] { ++g_loaded_calls; }));
        ASSERT_TRUE(data_type<Listed>("Listed", "ref:Entry i16#0 ref:Command ref:Entry{2}"));
        ASSERT_TRUE(data_type_terminator(
            "Command", [](const void* c, uint32_t) { return static_cast<const Command*>(c)->kind == 10 ? 0u : 1u; }));
        ASSERT_TRUE(data_table("listed", "Listed", g_listed));
        g_loaded_calls = 0;
    }
    void TearDown() override {
        data_file_unload();
        data_tables_clear();
    }
    static bool apply(const std::string& text, DataFileError* error = nullptr, DataFileSummary* summary = nullptr) {
        return data_file_apply(text.data(), text.size(), error, summary);
    }
};

TEST_F(DataFile, LayoutsFollowTheCompilersPlacementAndMustGiveTheDeclaredSize) {
    // Mixed: u16 at 0, f32 at 4, u8[3] at 8, i32 at 12: 16 bytes; Nested: u8, two Mixed at 4 and
    // 20, the reference at 40: 48 bytes.
    EXPECT_EQ(sizeof(Nested), 48u);
    const DataType* nested = data_type_at(data_type_find("Nested", 6));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->leaf_count, 1u + 2 * 6 + 1);
    EXPECT_TRUE(nested->has_refs);
    const DataLeaf* leaves = data_type_leaves(*nested);
    EXPECT_EQ(leaves[1].offset, 4u);   // inner[0].a
    EXPECT_EQ(leaves[4].offset, 13u);  // inner[0].b[1]
    EXPECT_EQ(leaves[7].offset, 20u);  // inner[1].a
    EXPECT_EQ(leaves[13].offset, 40u); // next
    EXPECT_EQ(leaves[3].run, 3u);      // an "x" value may fill b whole

    const uint32_t refused = data_declarations_refused();
    EXPECT_FALSE(data_type_declare("Short", 12, "u16 f32 u8[3] i32")); // the layout gives 16
    EXPECT_FALSE(data_type_declare("Later", 8, "Unknown"));            // in place: must be declared
    EXPECT_FALSE(data_type_declare("Entry", 8, "u32 u32"));            // another layout, same name
    EXPECT_FALSE(data_type_declare("bad name", 1, "u8"));
    EXPECT_FALSE(data_table_declare("nothing", "NoSuchType", g_mixed, 4, nullptr));
    EXPECT_EQ(data_declarations_refused(), refused + 5);
    // A reference may name a type declared later; the same declaration twice is accepted.
    EXPECT_TRUE(data_type_declare("Forward", 8, "ref:DeclaredLater"));
    EXPECT_TRUE(data_type<Entry>("Entry", "i16 i16 i16 i16"));
}

TEST_F(DataFile, RecordsPointAtEachOtherAndTablesTakeTheirAddresses) {
    const std::string text = R"(orvelan-game-data 1
# a scene: a player entry, two actors, a control list and the end
record town_player Entry 1
  0 1000 0 -760
end
record town_actors Entry 2
  12 100 0 200
  0x1F -1 0xFFFF 7
end
record town_controls i16 3
  33 34 x0023
end
record town_commands Command 5
  0 0 0 0 0 0 0 0 @town_player
  2 2 0 0 0 0 0 0 @town_actors[1]
  1 3 0 0 0 0 0 0 @town_controls
  5 0 1 0 0 0 0 0 0x12340000
  10 0 0 0 0 0 0 0 0
end
record town_row Row 1
  @town_player @town_commands 1
end
table rows 7 1
  @town_row
end
)";
    DataFileError error;
    DataFileSummary summary;
    ASSERT_TRUE(apply(text, &error, &summary)) << error.line << ": " << error.reason;
    EXPECT_EQ(summary.records, 5u);
    EXPECT_EQ(summary.tables, 1u);
    EXPECT_EQ(g_loaded_calls, 1);
    for (int i = 0; i < 8; i++)
        if (i != 7) {
            EXPECT_EQ(g_rows[i], nullptr) << i;
        }
    const Row* row = g_rows[7];
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->flag, 1);
    EXPECT_EQ(row->player->x, 1000);
    EXPECT_EQ(row->player->z, -760);
    const Command* c = row->commands;
    EXPECT_EQ(c[0].ptr, row->player);
    const auto* actor = static_cast<const Entry*>(c[1].ptr);
    // The second actor: 0x1F, -1, and 0xFFFF spelled for -1 in a signed field.
    EXPECT_EQ(actor->profile, 31);
    EXPECT_EQ(actor->x, -1);
    EXPECT_EQ(actor->y, -1);
    EXPECT_EQ(actor->z, 7);
    const auto* controls = static_cast<const int16_t*>(c[2].ptr);
    EXPECT_EQ(controls[0], 33);
    EXPECT_EQ(controls[1], 34);
    EXPECT_EQ(controls[2], 0x23);
    EXPECT_EQ(c[3].kind, 5);
    EXPECT_EQ(c[3].extra, 1);
    EXPECT_EQ(c[3].word, 0x12340000u);
}

TEST_F(DataFile, BytesAreReadInTheConsolesOrderFieldByField) {
    // Mixed in big-endian bytes: a = 0x0102, f = 1.5 (0x3FC00000), b = 7 8 9, pad, c = -2.
    const std::string text = "orvelan-game-data 1\n"
                             "record m Mixed 1 hex\n"
                             "  0102 0000 3FC00000 07080900\n"
                             "  FFFFFFFE\n"
                             "end\n"
                             "table mixed 2\n"
                             "  0x0304 -0.25 x0A0B0C 5\n"
                             "  1 2 3 4 5 6\n"
                             "end\n"
                             "record link Nested 1\n"
                             "  1  1 1.0 1 2 3 4  5 2.0 6 7 8 9  @mixed[3]\n"
                             "end\n";
    DataFileError error;
    ASSERT_TRUE(apply(text, &error)) << error.line << ": " << error.reason;
    EXPECT_EQ(g_mixed[0].a, 0); // records before the first given are left alone
    EXPECT_EQ(g_mixed[2].a, 0x0304);
    EXPECT_EQ(g_mixed[2].f, -0.25f);
    EXPECT_EQ(g_mixed[2].b[0], 0x0A);
    EXPECT_EQ(g_mixed[2].b[2], 0x0C);
    EXPECT_EQ(g_mixed[2].c, 5);
    EXPECT_EQ(g_mixed[3].c, 6);
}

TEST_F(DataFile, AHexRecordConvertsEachFieldFromBigEndian) {
    static const Mixed* holder[1];
    ASSERT_TRUE(data_table("holder", "ref:Mixed", holder));
    const std::string text = "orvelan-game-data 1\n"
                             "record m Mixed 2 hex\n"
                             "  0102 0000 3FC00000 07080900 FFFFFFFE\n"
                             "  FFFF 0000 C0000000 00000000 00000010\n"
                             "end\n"
                             "table holder\n  @m\nend\n";
    DataFileError error;
    ASSERT_TRUE(apply(text, &error)) << error.line << ": " << error.reason;
    const Mixed* seen = holder[0];
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[0].a, 0x0102);
    EXPECT_EQ(seen[0].f, 1.5f);
    EXPECT_EQ(seen[0].b[1], 8);
    EXPECT_EQ(seen[0].c, -2);
    EXPECT_EQ(seen[1].a, 0xFFFF);
    EXPECT_EQ(seen[1].f, -2.0f);
    EXPECT_EQ(seen[1].c, 16);
    data_file_unload();
    EXPECT_EQ(holder[0], nullptr);
}

TEST_F(DataFile, ABadFileIsRefusedWholeWithTheLineThatBreaksTheRule) {
    ASSERT_TRUE(apply("orvelan-game-data 1\ntable mixed 0 1\n 9 1 1 1 1 1\nend\n"));
    g_loaded_calls = 0;
    struct Case {
        const char* text;
        uint32_t line;
        const char* reason_has;
    };
    const Case cases[] = {
        {"", 0, "empty"},
        {"orvelan-asset-rows 1\n", 1, "not a game data file"},
        {"orvelan-game-data 2\n", 1, "not a game data file"},
        {"orvelan-game-data 1\nrecord a NoSuch 1\nend\n", 2, "unknown type \"NoSuch\""},
        {"orvelan-game-data 1\ntable nosuch\nend\n", 2, "unknown table \"nosuch\""},
        {"orvelan-game-data 1\nblock a\n", 2, "expected \"record\" or \"table\""},
        // Wrong sizes: too few values, too many, a table range past the end, a short "x" value.
        {"orvelan-game-data 1\nrecord a Entry 2\n1 2 3 4\n5 6 7\nend\n", 5, "came at value 8"},
        {"orvelan-game-data 1\nrecord a Entry 1\n1 2 3 4 5\nend\n", 3, "more values"},
        {"orvelan-game-data 1\ntable mixed 3 2\n", 2, "past its end"},
        {"orvelan-game-data 1\nrecord a Mixed 1\n1 2 x0102 4\nend\n", 3, "an array of 3"},
        {"orvelan-game-data 1\nrecord a Mixed 1 hex\n0102\nend\n", 2, "2 bytes given for records of 16"},
        // Values out of their field's range.
        {"orvelan-game-data 1\nrecord a Entry 1\n1 2 3 40000\nend\n", 3, "out of range for i16"},
        {"orvelan-game-data 1\nrecord a Entry 1\n1 2 3 0x10000\nend\n", 3, "out of range for i16"},
        {"orvelan-game-data 1\nrecord a u8 1\n-1\nend\n", 3, "out of range for u8"},
        {"orvelan-game-data 1\nrecord a f32 1\n1e40\nend\n", 3, "out of range for f32"},
        // Dangling and mistyped references, and an index past the end.
        {"orvelan-game-data 1\n\nrecord r Row 1\n@nowhere - 0\nend\n", 4, "\"@nowhere\" names no record or table"},
        {"orvelan-game-data 1\nrecord e Entry 1\n1 2 3 4\nend\nrecord r Row 1\n- @e 0\nend\n", 6,
         "holds Entry records; the field wants Command"},
        {"orvelan-game-data 1\nrecord e Entry 2\n1 2 3 4 5 6 7 8\nend\nrecord r Row 1\n@e[2] - 0\nend\n", 6,
         "[2] is past its end"},
        {"orvelan-game-data 1\nrecord r Row 1\n12 - 0\nend\n", 3, "a reference to Entry"},
        // A reference without a type leads to a record; only a word may hold a number.
        {"orvelan-game-data 1\nrecord r ref 1\n12\nend\n", 3, "\"12\": a reference is \"-\" or \"@name\""},
        // Truncated files.
        {"orvelan-game-data 1\nrecord a Entry 1\n1 2 3", 3, "the file ends inside record \"a\""},
        {"orvelan-game-data 1\nrecord a Entry 1\n1 2 3 4\n", 3, "before \"end\""},
        {"orvelan-game-data 1\nrecord a Entry\n", 2, "expected \"record <name> <type> <count>\""},
        // Names given twice or shadowing a table; the same records of a table twice.
        {"orvelan-game-data 1\nrecord a u8 1\n1\nend\nrecord a u8 1\n2\nend\n", 5, "given twice"},
        {"orvelan-game-data 1\nrecord mixed u8 1\n1\nend\n", 2, "has the name of a table"},
        {"orvelan-game-data 1\ntable mixed 1 1\n1 2 3 4 5 6\nend\ntable mixed 0 2\n", 5, "given twice"},
        {"orvelan-game-data 1\ntable mixed 0 1\n1 2 3 4 5 6\nend\ntable mixed 2 1\n1 2 3 4 5 6\nend\n"
         "table mixed 1 2\n",
         8, "given twice"},
        {"orvelan-game-data 1\nrecord a u8 1\n1\nend\n\x01\n", 5, "unexpected character"},
    };
    for (const Case& c : cases) {
        DataFileError error;
        EXPECT_FALSE(apply(c.text, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << "\n" << error.reason;
        EXPECT_NE(error.reason.find(c.reason_has), std::string::npos) << c.text << "\n" << error.reason;
    }
    // Nothing was written and no hook ran: the first file's values stay.
    EXPECT_EQ(g_mixed[0].a, 9);
    EXPECT_EQ(g_loaded_calls, 0);
}

TEST_F(DataFile, CountsMinimumsAndListEndsKeepTheProgramInsideTheRecords) {
    const std::string records = "orvelan-game-data 1\n"
                                "record three Entry 3\n1 1 1 1  2 2 2 2  3 3 3 3\nend\n"
                                "record cmds Command 3\n1 0 0 0 0 0 0 0 0  2 0 0 0 0 0 0 0 0  10 0 0 0 0 0 0 0 0\nend\n"
                                "record open Command 2\n1 0 0 0 0 0 0 0 0  2 0 0 0 0 0 0 0 0\nend\n";
    // Worked by hand: three entries from [0] lead to 3, from [1] to 2; the commands end at [2].
    DataFileError error;
    ASSERT_TRUE(apply(records + "table listed\n@three 3 @cmds @three[1]   @three[1] 2 @cmds[2] -\nend\n", &error))
        << error.line << ": " << error.reason;
    EXPECT_EQ(g_listed[0].count, 3);
    EXPECT_EQ(g_listed[1].commands->kind, 10);
    EXPECT_EQ(g_listed[0].pair->x, 2);
    struct Case {
        const char* table;
        uint32_t line; // a count names its table's line, a reference its own
        const char* reason_has;
    };
    const Case cases[] = {
        // A count past what its reference leads to, a count with a null reference, a negative one.
        {"@three[1] 3 @cmds - - 0 - -", 11, "record 0: a count of 3 for a reference that leads to 2 records"},
        {"- 1 - - - 0 - -", 11, "a count of 1 for a reference that leads to 0 records"},
        {"@three -1 - - - 0 - -", 11, "a count of -1"},
        // Fewer records than the field needs after the one named.
        {"- 0 - @three[2] - 0 - -", 12, "\"@three\" leads to 1 records; the field needs 2"},
        // A command list that never ends.
        {"- 0 @open - - 0 - -", 12, "\"@open\" leads to Command records that do not end"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(apply(records + "table listed\n" + c.table + "\nend\n", &error)) << c.table;
        EXPECT_EQ(error.line, c.line) << c.table;
        EXPECT_NE(error.reason.find(c.reason_has), std::string::npos) << c.table << "\n" << error.reason;
    }
    // The marks themselves: a count must name one reference field, a minimum marks a reference.
    EXPECT_FALSE(data_type<Listed>("BadCount", "ref:Entry i16#1 ref:Command ref:Entry"));
    EXPECT_FALSE(data_type<Listed>("BadMinimum", "ref:Entry i16{2} ref:Command ref:Entry"));
}

TEST_F(DataFile, ATypesOwnCheckSeesHowFarItsReferencesLead) {
    // Rows whose flag is 2 want two entries behind their player reference (32 bytes).
    ASSERT_TRUE(data_type_check("Row", [](const void* record, std::string& reason) {
        const auto* row = static_cast<const Row*>(record);
        if (row->flag != 2 || data_file_bytes_at(row->player) >= 2 * sizeof(Entry)) return true;
        reason =
            "a row of flag 2 needs two entries, it has " + std::to_string(data_file_bytes_at(row->player)) + " bytes";
        return false;
    }));
    const std::string entries = "orvelan-game-data 1\nrecord e Entry 2\n1 2 3 4 5 6 7 8\nend\n";
    EXPECT_TRUE(apply(entries + "record r Row 1\n@e - 2\nend\n"));
    DataFileError error;
    EXPECT_FALSE(apply(entries + "record r Row 1\n@e[1] - 2\nend\n", &error));
    EXPECT_EQ(error.line, 5u);
    EXPECT_EQ(error.reason, "record \"r\" record 0: a row of flag 2 needs two entries, it has 8 bytes");
    // Outside a check nothing is being read.
    EXPECT_EQ(data_file_bytes_at(g_mixed), 0u);
}

TEST_F(DataFile, TheRunTimeAsksHowFarAFileAddressMayBeRead) {
    // Three records of 8-byte entries and a row, then the table rows (8 references) and mixed.
    ASSERT_TRUE(apply("orvelan-game-data 1\n"
                      "record a Entry 1\n1 2 3 4\nend\n"
                      "record b Entry 3\n1 2 3 4 5 6 7 8 9 10 11 12\nend\n"
                      "record c u8 5\n1 2 3 4 5\nend\n"
                      "record r Row 1\n@b[1] - 0\nend\n"
                      "table rows 0 1\n@r\nend\n"));
    const Row* row = g_rows[0];
    ASSERT_NE(row, nullptr);
    const auto* b = reinterpret_cast<const uint8_t*>(row->player) - sizeof(Entry); // record b, entry 0
    static uint8_t own[64];
    struct Case {
        const char* what;
        const void* address;
        uint64_t readable;
    };
    const Case cases[] = {
        {"the first byte of a 3-entry record", b, 24},
        {"its second entry", b + 8, 16},
        {"its last byte", b + 23, 1},
        {"a row record", row, sizeof(Row)},
        {"a declared table's third reference", &g_rows[2], 6 * sizeof(g_rows[0])},
        {"the last element of a declared table", &g_mixed[3], sizeof(Mixed)},
        {"the program's own buffer", own, kDataNotInFile},
        {"null", nullptr, kDataNotInFile},
    };
    for (const Case& c : cases) EXPECT_EQ(data_file_readable(c.address), c.readable) << c.what;
    // Every record answers for its own bytes, whatever the order the allocator gave them.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(data_file_readable(b + 8 * k + 3), 24u - 8 * k - 3) << k;

    // A table declared over part of another: the one declared first holds the address.
    ASSERT_TRUE(data_table_declare("mixed_head", "Mixed", g_mixed, 2, nullptr));
    EXPECT_EQ(data_file_readable(&g_mixed[1]), 3 * sizeof(Mixed));
    // Once the file is gone its records are no longer the file's.
    data_file_unload();
    EXPECT_EQ(data_file_readable(&g_mixed[0]), 4 * sizeof(Mixed)) << "tables stay declared";
    std::vector<uint8_t> heap(16);
    EXPECT_EQ(data_file_readable(heap.data()), kDataNotInFile);
}

TEST_F(DataFile, AListIsWalkedAsTheProgramStepsThroughIt) {
    // A command of kind 3 carries the record after it as data: a 10 there does not end the list.
    ASSERT_TRUE(data_type_terminator("Command", [](const void* c, uint32_t) {
        const uint8_t kind = static_cast<const Command*>(c)->kind;
        return kind == 10 ? 0u : kind == 3 ? 2u : 1u;
    }));
    const auto file = [](const char* commands) {
        return std::string("orvelan-game-data 1\nrecord c Command 3\n") + commands +
               "\nend\nrecord r Row 1\n- @c 0\nend\n";
    };
    struct Case {
        const char* commands;
        bool taken;
    };
    const Case cases[] = {
        {"1 0 0 0 0 0 0 0 0  10 0 0 0 0 0 0 0 0  1 0 0 0 0 0 0 0 0", true},
        {"3 0 0 0 0 0 0 0 0  10 0 0 0 0 0 0 0 0  10 0 0 0 0 0 0 0 0", true},
        {"3 0 0 0 0 0 0 0 0  10 0 0 0 0 0 0 0 0  1 0 0 0 0 0 0 0 0", false},
        {"1 0 0 0 0 0 0 0 0  1 0 0 0 0 0 0 0 0  3 0 0 0 0 0 0 0 0", false}, // its data lies past the record
    };
    for (const Case& c : cases) {
        DataFileError error;
        EXPECT_EQ(apply(file(c.commands), &error), c.taken) << c.commands;
        if (c.taken) continue;
        EXPECT_EQ(error.line, 6u) << c.commands;
        EXPECT_EQ(error.reason, "\"@c\" leads to Command records that do not end") << c.commands;
    }
}

Entry g_entries[2];

TEST_F(DataFile, TableAndInPlaceRulesSeeTheTablesAsTheFileLeavesThem) {
    ASSERT_TRUE(data_table("entries", "Entry", g_entries));
    // The table's own rule; the type's rule also holds for the Mixed records held in a Nested.
    ASSERT_TRUE(data_table_check("mixed", [](const void* record, std::string& reason) {
        if (static_cast<const Mixed*>(record)->c >= 0) return true;
        reason = "a negative c";
        return false;
    }));
    ASSERT_TRUE(data_type_check("Mixed", [](const void* record, std::string& reason) {
        if (static_cast<const Mixed*>(record)->a < 100) return true;
        reason = "an a of 100 or more";
        return false;
    }));
    // A row reads its player entry, here in a table the same file fills.
    ASSERT_TRUE(data_type_check("Row", [](const void* record, std::string& reason) {
        const Entry* player = static_cast<const Row*>(record)->player;
        if (player == nullptr || player->profile >= 0) return true;
        reason = "a player of profile " + std::to_string(player->profile);
        return false;
    }));
    EXPECT_FALSE(data_table_check("nosuch", [](const void*, std::string&) { return true; }));
    struct Case {
        const char* text;
        uint32_t line;
        const char* reason;
    };
    const Case cases[] = {
        {"table mixed 1 1\n1 2 3 4 5 -6\nend\n", 2, "table \"mixed\" record 0: a negative c"},
        {"record n Nested 1\n0  1 2 3 4 5 6  100 2 3 4 5 6  -\nend\n", 2, "record \"n\" record 0: an a of 100 or more"},
        {"table entries 1 1\n-1 0 0 0\nend\nrecord r Row 1\n@entries[1] - 0\nend\n", 5,
         "record \"r\" record 0: a player of profile -1"},
    };
    for (const Case& c : cases) {
        DataFileError error;
        EXPECT_FALSE(apply(std::string("orvelan-game-data 1\n") + c.text, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.reason, c.reason) << c.text;
    }
    // The same files with each rule kept are taken; the tables keep nothing of the refused ones.
    EXPECT_EQ(g_entries[1].profile, 0);
    EXPECT_TRUE(apply("orvelan-game-data 1\ntable mixed 1 1\n99 2 3 4 5 0\nend\n"
                      "record n Nested 1\n0  1 2 3 4 5 6  99 2 3 4 5 6  -\nend\n"
                      "table entries 1 1\n7 0 0 0\nend\nrecord r Row 1\n@entries[1] - 0\nend\n"));
    EXPECT_EQ(g_entries[1].profile, 7);
}

TEST_F(DataFile, ANewFileClearsWhatThePreviousOneFilled) {
    ASSERT_TRUE(apply("orvelan-game-data 1\n"
                      "record e Entry 1\n1 2 3 4\nend\nrecord r Row 1\n@e - 0\nend\n"
                      "table rows 2 1\n@r\nend\ntable mixed 1 1\n1 2 3 4 5 6\nend\n"));
    EXPECT_NE(g_rows[2], nullptr);
    EXPECT_EQ(g_loaded_calls, 2); // two tables, two hooks (each distinct hook once)
    g_loaded_calls = 0;
    ASSERT_TRUE(apply("orvelan-game-data 1\ntable mixed 3 1\n7 7 7 7 7 7\nend\n"));
    EXPECT_EQ(g_rows[2], nullptr);
    EXPECT_EQ(g_mixed[1].a, 0);
    EXPECT_EQ(g_mixed[3].a, 7);
    EXPECT_EQ(g_loaded_calls, 2); // rows cleared, mixed cleared and refilled
    // Ranges of one table given out of order, each apart from the others.
    ASSERT_TRUE(apply("orvelan-game-data 1\ntable mixed 3 1\n4 0 0 0 0 0\nend\ntable mixed 0 2\n1 0 0 0 0 0 "
                      "2 0 0 0 0 0\nend\ntable mixed 2 1\n3 0 0 0 0 0\nend\n"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_mixed[i].a, i + 1) << i;
    // The shipped file: a header and nothing else fills nothing.
    ASSERT_TRUE(apply("orvelan-game-data 1\n# nothing here\n"));
    EXPECT_EQ(g_mixed[3].a, 0);
}

// A refused file leaves nothing in the registry: types are looked up among those declared, and a
// "ref:TYPE" is made only for a declared TYPE; the registry's room stays for later files and
// declarations.
TEST_F(DataFile, ARefusedFileLeavesNoTypeNamesBehind) {
    const uint32_t types = data_type_count();
    std::string text = "orvelan-game-data 1\n";
    for (int i = 0; i < 600; i++)
        text += "record r" + std::to_string(i) + " ref:Unknown" + std::to_string(i) + " 1\n-\nend\n";
    DataFileError error;
    EXPECT_FALSE(apply(text, &error));
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.reason, "unknown type \"ref:Unknown0\"");
    EXPECT_EQ(data_type_count(), types);
    ASSERT_TRUE(apply("orvelan-game-data 1\nrecord e Entry 1\n1 2 3 4\nend\nrecord r ref:Entry 1\n@e\nend\n", &error))
        << error.line << ": " << error.reason;
    EXPECT_TRUE(data_type<Entry>("LaterEntry", "i16 i16 i16 i16"));
}

} // namespace

// The address sanitizer reports each allocation to the hooks installed (absent without it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace {

size_t g_largest_allocation = 0;
bool g_watching_allocations = false;

// The largest single allocation `f` makes.
template <typename F>
size_t largest_allocation(F f) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(
                                      [](const volatile void*, size_t size) {
                                          if (g_watching_allocations && size > g_largest_allocation)
                                              g_largest_allocation = size;
                                      },
                                      [](const volatile void*) {}) != 0;
    if (!installed) return 0;
    g_largest_allocation = 0;
    g_watching_allocations = true;
    f();
    g_watching_allocations = false;
    return g_largest_allocation;
}

// A count that the rest of the file cannot give takes no memory for its records: a file of some
// fifty bytes that counts 256 MiB of records is refused where it breaks, having allocated nothing
// of that size.
TEST_F(DataFile, ACountTheRestOfTheFileCannotHoldAllocatesNothingForIt) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
    struct Case {
        const char* text;
        uint32_t line;
        const char* reason_has;
    };
    const Case cases[] = {
        {"orvelan-game-data 1\nrecord a u8 268435456\n7 end\n", 3, "\"end\" came at value 2"},
        {"orvelan-game-data 1\nrecord a Mixed 16777216\n1 2\n", 3, "the file ends inside record \"a\""},
        {"orvelan-game-data 1\nrecord a u8 268435456 hex\n0011\nend\n", 2, "2 bytes given for records of 268435456"},
        {"orvelan-game-data 1\nrecord a u8 268435456 image dol 0\n", 2, "the program image does not hold those bytes"},
    };
    for (const Case& c : cases) {
        DataFileError error;
        bool ok = true;
        const size_t largest = largest_allocation([&] { ok = apply(c.text, &error); });
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.reason.find(c.reason_has), std::string::npos) << c.text << "\n" << error.reason;
        EXPECT_LT(largest, size_t{1} << 20) << c.text;
    }
    // A count the file does give is allocated as before.
    const size_t largest =
        largest_allocation([&] { EXPECT_TRUE(apply("orvelan-game-data 1\nrecord a u8 2\n1 2\nend\n")); });
    EXPECT_GT(largest, 0u);
}

// A list type whose records lead into other lists (kind 7 calls the list it points at and goes on,
// kind 8 branches there and ends the walk): no list may lead back into itself; the first
// reference whose walk comes back is the line at fault.
TEST_F(DataFile, AListMayNotLeadBackIntoItself) {
    ASSERT_TRUE(data_type_terminator("Command", [](const void* c, uint32_t) {
        const uint8_t kind = static_cast<const Command*>(c)->kind;
        return kind == 10 || kind == 8 ? 0u : 1u;
    }));
    ASSERT_TRUE(data_type_jump("Command", [](const void* c) {
        const auto* command = static_cast<const Command*>(c);
        return command->kind == 7 || command->kind == 8 ? command->ptr : nullptr;
    }));
    const auto file = [](const char* a, const char* b) {
        return std::string("orvelan-game-data 1\nrecord a Command 2\n") + a + "\nend\nrecord b Command 2\n" + b +
               "\nend\nrecord r Row 1\n- @a 0\nend\n";
    };
    struct Case {
        const char* a;
        const char* b;
        uint32_t line; // 0: taken
    };
    const Case cases[] = {
        // a calls b, which ends.
        {"7 0 0 0 0 0 0 0 @b  10 0 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 0 0  10 0 0 0 0 0 0 0 0", 0},
        // b calls a back: the walk from a's reference to b (line 3) comes back.
        {"7 0 0 0 0 0 0 0 @b  10 0 0 0 0 0 0 0 0", "7 0 0 0 0 0 0 0 @a  10 0 0 0 0 0 0 0 0", 3},
        // b's second record branches to its first.
        {"7 0 0 0 0 0 0 0 @b  10 0 0 0 0 0 0 0 0", "1 0 0 0 0 0 0 0 0  8 0 0 0 0 0 0 0 @b", 3},
        // a branches to b's second record, which ends: no loop.
        {"8 0 0 0 0 0 0 0 @b[1]  10 0 0 0 0 0 0 0 0", "8 0 0 0 0 0 0 0 @a[1]  10 0 0 0 0 0 0 0 0", 0},
    };
    for (const Case& c : cases) {
        DataFileError error;
        EXPECT_EQ(apply(file(c.a, c.b), &error), c.line == 0) << c.a << " / " << c.b;
        if (c.line == 0) continue;
        EXPECT_EQ(error.line, c.line) << c.a << " / " << c.b;
        EXPECT_EQ(error.reason, "\"@b\" leads to Command records that lead back into themselves") << c.a;
    }
}

// What a type has the loader work out for each of its records is kept while their file is
// applied, at each record's address; a refused file changes nothing and unloading forgets it.
TEST_F(DataFile, WhatTheLoaderWorksOutForARecordIsKeptWithItsFile) {
    ASSERT_TRUE(data_type_measure("Entry", [](const void* record) {
        const auto* e = static_cast<const Entry*>(record);
        return static_cast<uint32_t>(e->x + e->y);
    }));
    ASSERT_TRUE(apply("orvelan-game-data 1\nrecord e Entry 2\n1 2 3 4  5 6 7 8\nend\nrecord r Row 1\n@e[1] - 0\nend\n"
                      "table rows 0 1\n@r\nend\n"));
    const Entry* second = g_rows[0]->player;
    EXPECT_EQ(data_file_measure(second), 6u + 7u);
    EXPECT_EQ(data_file_measure(second - 1), 2u + 3u);
    EXPECT_EQ(data_file_measure(g_rows[0]), kDataNoMeasure); // a Row is not measured
    EXPECT_FALSE(apply("orvelan-game-data 1\nrecord e Entry 1\n1 2 3\nend\n"));
    EXPECT_EQ(data_file_measure(second), 13u);
    data_file_unload();
    EXPECT_EQ(data_file_measure(second), kDataNoMeasure);
}

// What a rule over a shared list works out while a file is checked.
struct SharedListAnswers {
    int value_reads = 0;
    std::vector<uint32_t> first_at_least; // one per row checked, in check order
    std::vector<bool> ends_150, ends_999;
};
SharedListAnswers g_shared;

uint32_t counted_profile(const void* list, uint32_t i) {
    ++g_shared.value_reads;
    return static_cast<uint32_t>(static_cast<const Entry*>(list)[i].profile);
}

TEST_F(DataFile, ARuleOverAListManyRecordsShareWalksItOnceForAllOfThem) {
    // Each row asks for the first entry of its list whose profile is at least its flag, and
    // whether the list holds a 16-bit 150 or 999.
    ASSERT_TRUE(data_type_check("Row", [](const void* record, std::string&) {
        static const char kRule = 0;
        const auto* row = static_cast<const Row*>(record);
        const auto count = static_cast<uint32_t>(data_file_bytes_at(row->player) / sizeof(Entry));
        g_shared.first_at_least.push_back(
            data_file_first_at_least(&kRule, row->player, count, &counted_profile, row->flag));
        g_shared.ends_150.push_back(data_file_list_ends(row->player, sizeof(int16_t), 150));
        g_shared.ends_999.push_back(data_file_list_ends(row->player, sizeof(int16_t), 999));
        return true;
    }));
    // 200 entries whose profiles count up from 0, and 50 rows naming them with flags 0, 3, ... 147.
    std::string text = "orvelan-game-data 1\nrecord e Entry 200\n";
    for (int i = 0; i < 200; ++i) text += std::to_string(i) + " 0 0 0\n";
    text += "end\nrecord r Row 50\n";
    for (int k = 0; k < 50; ++k) text += "@e - " + std::to_string(3 * k) + "\n";
    text += "end\ntable rows 0 1\n@r\nend\n";
    g_shared = {};
    ASSERT_TRUE(apply(text));
    ASSERT_EQ(g_shared.first_at_least.size(), 50u);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(g_shared.first_at_least[k], 3u * k) << "row " << k;
        EXPECT_TRUE(g_shared.ends_150[k]) << "row " << k;
        EXPECT_FALSE(g_shared.ends_999[k]) << "row " << k;
    }
    // The list was read once for all 50 rows, not once for each.
    EXPECT_EQ(g_shared.value_reads, 200);
    // Outside a check nothing is kept: every question walks the list again, to the same answer.
    ASSERT_NE(g_rows[0], nullptr);
    static const char kRule = 0;
    for (int ask = 1; ask <= 2; ++ask) {
        EXPECT_EQ(data_file_first_at_least(&kRule, g_rows[0]->player, 200, &counted_profile, 10), 10u);
        EXPECT_EQ(g_shared.value_reads, 200 + 200 * ask);
    }
}

class GameDataPass : public orv::test::assets::AssetsTest {};

TEST_F(GameDataPass, RecordsTakeTheirBytesFromTheProgramImagesAndABadFileLeavesTheTablesEmpty) {
    using namespace orv::test::assets;
    static const uint16_t* words[1];
    ASSERT_TRUE(data_table("words", "ref:u16", words));
    write_host_module(rel_image(4096));
    write_host_dol(dol_image(0x400));
    // The DOL image's text section starts at 0x100: four big-endian u16 from image offset 0x110.
    write_text(dir / "data.txt", "orvelan-game-data 1\nrecord w u16 4 image dol 0x110\ntable words\n@w\nend\n");
    assets_set_rows_path(rows_file("orvelan-asset-rows 1\ntable 0\nend\n").c_str());
    assets_set_data_path((dir / "data.txt").c_str());
    ASSERT_EQ(assets_load_all(), 1);
    ASSERT_NE(words[0], nullptr);
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t o = 0x110 + 2 * i;
        EXPECT_EQ(words[0][i], dol_byte(o) << 8 | dol_byte(o + 1)) << i;
    }
    // A refused file (past the image's end) is logged; the pass still succeeds and the table is
    // empty.
    write_text(dir / "data.txt", "orvelan-game-data 1\nrecord w u16 4 image dol 0x7FFFFF00\ntable words\n@w\nend\n");
    data_file_unload();
    ASSERT_EQ(assets_load_all(), 1);
    EXPECT_EQ(words[0], nullptr);
    data_file_unload();
}

} // namespace
