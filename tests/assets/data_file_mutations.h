// Structure-aware mutations of a game data file's text for the data file's fuzz target: a record's
// count changed (records resized), a number replaced by one at the edge of a range (counts,
// periods, codes), a display list command replaced by one the checks must bound (through a
// segment at an offset, a reversed tile load, a segment set, a deep branch), and a reference
// retargeted to another record of the file. An input names a sample and a few such changes in a
// handful of bytes, so that the mutations reach a file far larger than an input may be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::fuzz {

// A first byte that picks no sample: the input's text follows as it is.
inline constexpr uint8_t kDataFileTextInput = 0xFF;

// One structured change of a data file's text: `kind` picks the change (a record resized, a number
// at the edge of a range, a command replaced, a reference retargeted, a byte replaced), `which`
// the place among the places of that kind, `with` what goes there.
std::string mutate_data_file(const std::string& text, uint8_t kind, uint16_t which, uint8_t with);

// The text an input stands for: a first byte that picks one of `samples`, that sample changed by
// each following group of kDataFileChangeBytes bytes (kind, which in two bytes, with), at most
// kDataFileChangesMost of them; otherwise the input after its first byte as it is.
inline constexpr size_t kDataFileChangeBytes = 4, kDataFileChangesMost = 8;
std::string data_file_input_text(const std::vector<std::string>& samples, const uint8_t* data, size_t size);

// The seeds beside the synthetic town's file: the town's file with records added that hold a case
// of each of the rules the checks must keep (lists through segment 8 at offsets, a tile load whose
// corners are reversed, records that share one long list).
std::vector<std::string> data_file_seeds(const std::string& town);

} // namespace orv::fuzz
