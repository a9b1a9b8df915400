// The data file fuzz target's inputs: its seeds hold the cases they stand for (lists through
// segment 8 at offsets and records sharing one long list are taken, the reversed tile load is
// refused for its corners), and each structured change does what it names.
#include "data_file_mutations.h"

#include "fixtures/town_world.h"
#include "support/game/game_data_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orv::fuzz;
using orv::game_test::GameDataFile;

TEST(DataFileMutations, TheSeedsHoldTheirCases) {
    const std::string town = orv::fixtures::game_data_text(orv::fixtures::town_world());
    const std::vector<std::string> seeds = data_file_seeds(town);
    ASSERT_EQ(seeds.size(), 3u);
    EXPECT_EQ(GameDataFile(seeds[0]).error(), "");
    EXPECT_NE(GameDataFile(seeds[1]).error().find("loads a tile whose lower-right corner (0, 0)"), std::string::npos);
    EXPECT_EQ(GameDataFile(seeds[2]).error(), "");
}

TEST(DataFileMutations, EachChangeDoesWhatItNames) {
    const std::string text = "record a u8 4\n1 2 3 4\nend\nrecord l GfxCommand 2\n0xE7000000 0 -\n0xDF000000 0 -\nend\n"
                             "record r ref 2\n@a @l\nend\n";
    // Kind 0: the record's count (the first record's, as 4 bytes of data are the same either way).
    EXPECT_EQ(mutate_data_file(text, 0, 0, 3), text.substr(0, 12) + "8" + text.substr(13));
    // Kind 1: a number at the edge of a range.
    EXPECT_NE(mutate_data_file(text, 1, 1, 12), text);
    // Kind 2: the first command's three words replaced by a bounded one.
    const std::string replaced = mutate_data_file(text, 2, 0, 0);
    EXPECT_NE(replaced.find("0xDE000000 0x08000010 -\n0xDF000000"), std::string::npos) << replaced;
    // Kind 3: a reference retargeted to another record.
    const std::string retargeted = mutate_data_file(text, 3, 0, 1);
    EXPECT_NE(retargeted.find("@l @l"), std::string::npos) << retargeted;
    // An input of a sample and one change; an input that names no sample is its text.
    const uint8_t input[] = {0, 2, 0, 0, 0};
    EXPECT_EQ(data_file_input_text({text}, input, sizeof input), replaced);
    const uint8_t raw[] = {kDataFileTextInput, 'x', 'y'};
    EXPECT_EQ(data_file_input_text({text}, raw, sizeof raw), "xy");
}

} // namespace
