// Finds the hook-table defaults of the game's sources that are written as lambdas answering
// nothing: a lambda put into a named slot (".slot = [...](...) {...}" or "->slot = ...") whose body
// is empty, or only discards its arguments and returns nothing or a constant (a number, a
// character or string, nullptr, true, false, {} or a k-named constant). Such a lambda is a stand-in
// the installed tables cannot tell from a real call.
//
// What it cannot see: a stand-in written as a named function, a lambda whose body calls something
// (even a function that does nothing), and a lambda that is not assigned to a named slot (an entry of
// a braced table, say).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct HookDefault {
    std::string file;
    int line;
    std::string slot;
    std::string body;
};

// The lambdas answering nothing in one source text.
std::vector<HookDefault> hook_defaults_answering_nothing(const std::string& text, const std::string& file);

// The same over every C++ source and header under each folder.
std::vector<HookDefault> hook_defaults_answering_nothing_under(const std::vector<std::filesystem::path>& folders);
