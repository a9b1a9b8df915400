// The keybindings.ini line parser on its own (no SDL subsystems), so that it runs under ASan.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "port/input/legacy_keybindings.h"
#include "support/test_paths.h"

namespace hmts::input {
namespace {

using Pairs = std::map<std::string, std::string>;

// A line is split at its first equals sign, so " C = d=e " gives C and "d=e", with outer spaces
// trimmed. Of two lines with the same key the first one counts.
TEST(LegacyKeybindingsFile, LinesToPairs) {
    struct Row {
        const char* name;
        std::string text;
        Pairs want;
    };
    // Literals are broken after the byte-order mark because a hex escape would otherwise swallow a
    // following A or B as another digit. The row with a NUL passes its length, 10, since the text
    // would end at the NUL without it.
    const Row rows[] = {
        {"byte-order mark and CRLF",
         "\xEF\xBB\xBF"
         "A=k\r\nB = space \r\n",
         {{"A", "k"}, {"B", "space"}}},
        {"mark alone on the first line", "\xEF\xBB\xBF\nA=k\n", {{"A", "k"}}},
        {"mark only at the very start",
         "A=k\n\xEF\xBB\xBF"
         "B=j\n",
         {{"A", "k"},
          {"\xEF\xBB\xBF"
           "B",
           "j"}}},
        {"comments, sections, blanks", "# c\n; c\n[Keys]\n\n   \nA=k\n", {{"A", "k"}}},
        {"no equals, empty key or value", "A\n=k\nB=\n C = d=e \n", {{"C", "d=e"}}},
        {"first occurrence wins", "X=h\nX=j\n", {{"X", "h"}}},
        {"no final newline", "Z=mouse3", {{"Z", "mouse3"}}},
        {"NUL bytes and binary",
         std::string("A=\0k\n\xff\xfe=\x01\n", 10),
         {{"A", std::string("\0k", 2)}, {"\xff\xfe", "\x01"}}},
        {"empty file", "", {}},
        {"a long line", "A=" + std::string(100000, 'q') + "\n", {{"A", std::string(100000, 'q')}}},
    };
    orv::test::TempDir dir{"keybindings"};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto path = dir / "keybindings.ini";
        // Binary mode keeps CRLF and NUL bytes as given. The unnamed stream closes at the end of
        // this statement, so the text is on file before the parser opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << r.text;
        EXPECT_EQ(parse_legacy_keybindings(path), r.want);
    }
    EXPECT_TRUE(parse_legacy_keybindings(dir / "missing.ini").empty());
    EXPECT_TRUE(parse_legacy_keybindings(dir.path()).empty()); // a folder reads as nothing
}

} // namespace
} // namespace hmts::input
