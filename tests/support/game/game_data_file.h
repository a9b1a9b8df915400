// Game data given to a test through the program's data file: every module's tables are declared,
// a file written in the test fills them, and the end of the test clears them again. Helpers write
// the records a test needs (display lists, skeletons, animations) as data file text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx_list.h"

namespace orv::game_test {

class GameDataFile {
public:
    // The whole file (its header line first or after opening comment lines), or only its records
    // and tables (the header line is then added).
    explicit GameDataFile(const std::string& text);
    ~GameDataFile();
    GameDataFile(const GameDataFile&) = delete;
    GameDataFile& operator=(const GameDataFile&) = delete;
    // Whether the file was taken, with the refusal's line and reason otherwise.
    ::testing::AssertionResult applied() const {
        if (applied_) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the data file was refused at line " << error_;
    }
    // "line: reason" when the file was refused.
    const std::string& error() const { return error_; }

private:
    bool applied_ = false;
    std::string error_;
};

// A display list record `name`: one end-list command whose word 1 is `marker`.
std::string data_list(const std::string& name, uint32_t marker);
// A display list record `name` of the given commands, each written as the file writes one ("w0 w1
// reference").
std::string data_commands(const std::string& name, const std::vector<std::string>& commands);
// A skeleton record `name` of `joints` joints in a chain, each drawing the list `<name>_part`.
std::string data_skeleton(const std::string& name, int joints);
// An animation record `name` of `frames` frames over `joints` joints that holds every joint still.
std::string data_animation(const std::string& name, int joints, int frames);
// The markers of the data_list lists that the commands call, in order.
std::vector<uint32_t> called_markers(const std::vector<GfxCommand>& commands);
std::vector<uint32_t> called_markers(const GfxCommand* from, const GfxCommand* to);
// A record of u8 named `name` holding `text` and its ending 0 (a text of the game data file).
std::string game_data_record(const std::string& name, const std::string& text);
// `count` copies of a value, blank-separated ("-" for null references).
std::string data_repeat(const std::string& value, int count);
// A name in its 64 bytes (ended by 0, the rest 0) as one hex value, as a menu asset's row holds it.
std::string data_name_hex(const std::string& name);

} // namespace orv::game_test
