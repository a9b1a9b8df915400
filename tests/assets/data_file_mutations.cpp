#include "data_file_mutations.h"

#include "fixtures/shared_lists.h"

#include <array>
#include <cctype>

namespace orv::fuzz {

namespace {

// Where the tokens of the text lie: its blank-separated words, comments left out.
struct Token {
    size_t at, length;
};

std::vector<Token> tokens_of(const std::string& text) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else {
            const size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#') ++i;
            out.push_back({start, i - start});
        }
    }
    return out;
}

bool is_number(const std::string& word) {
    if (word.empty()) return false;
    const size_t first = word[0] == '-' ? 1 : 0;
    return first < word.size() && std::isdigit(static_cast<unsigned char>(word[first]));
}

template <size_t N>
const char* pick(const std::array<const char*, N>& from, uint32_t with) {
    return from[with % N];
}

// Numbers at the edges of the file's ranges: counts, periods, codes, model and layout numbers.
constexpr std::array<const char*, 16> kEdgeNumbers = {
    "0", "1", "-1", "2", "8", "9", "-9", "127", "-128", "255", "292", "953", "65535", "60000", "16384", "0x7FFFFFFF"};

// Commands whose reads the checks or the run-time bounds must keep inside what they may read.
constexpr std::array<const char*, 12> kBoundedCommands = {
    "0xDE000000 0x08000010 -", "0xDE010000 0x08000010 -", "0x01004008 0x08000010 -", "0xFD10001F 0x08000010 -",
    "0xF0800040 0x08000010 -", "0xDA380003 0x08000010 -", "0xF4008008 0x07000000 -", "0xDB060020 0 -",
    "0xDE000000 0x0D000040 -", "0x01010020 0x0A000000 -", "0xF3000000 0x07FFF000 -", "0xDE000000 0x0A000000 -"};
// The first of them: one command of each kind that reads at segment 8 plus an offset.
constexpr size_t kSegmentEightCommands = 6;

} // namespace

std::string mutate_data_file(const std::string& text, uint8_t kind, uint16_t which, uint8_t with) {
    if (text.empty()) return text;
    if (kind % 5 == 4) { // a byte replaced
        std::string out = text;
        out[which % out.size()] = static_cast<char>(with);
        return out;
    }
    const std::vector<Token> tokens = tokens_of(text);
    if (tokens.empty()) return text;
    const auto word = [&](size_t i) { return text.substr(tokens[i].at, tokens[i].length); };
    const auto replace = [&](size_t i, const std::string& by) {
        std::string out = text;
        out.replace(tokens[i].at, tokens[i].length, by);
        return out;
    };
    // Indexes of the tokens of each kind.
    std::vector<size_t> counts, numbers, commands, references;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string w = word(i);
        if (w == "record" && i + 3 < tokens.size() && is_number(word(i + 3))) counts.push_back(i + 3);
        if (is_number(w)) numbers.push_back(i);
        if (w.size() == 10 && w.compare(0, 2, "0x") == 0 && i + 2 < tokens.size()) commands.push_back(i);
        if (w.size() > 1 && w[0] == '@') references.push_back(i);
    }
    switch (kind % 5) {
    case 0: // a record resized
        if (!counts.empty()) {
            const size_t i = counts[which % counts.size()];
            const long count = std::strtol(word(i).c_str(), nullptr, 0);
            const std::array<long, 5> sizes = {0, count - 1, count + 1, count * 2, 65536};
            return replace(i, std::to_string(sizes[with % sizes.size()]));
        }
        break;
    case 1: // a number at the edge of a range
        if (!numbers.empty()) return replace(numbers[which % numbers.size()], pick(kEdgeNumbers, with));
        break;
    case 2: // a command replaced by one the bounds must hold (its three words)
        if (!commands.empty()) {
            const size_t i = commands[which % commands.size()];
            std::string out = text;
            out.replace(tokens[i].at, tokens[i + 2].at + tokens[i + 2].length - tokens[i].at,
                        pick(kBoundedCommands, with));
            return out;
        }
        break;
    default: // a reference retargeted
        if (references.size() > 1) {
            std::string target = word(references[(which + with * 257u) % references.size()]);
            if (with % 4 == 0) target = target.substr(0, target.find('[')) + "[" + std::to_string(with % 5) + "]";
            return replace(references[which % references.size()], target);
        }
        break;
    }
    return numbers.empty() ? text : replace(numbers[which % numbers.size()], pick(kEdgeNumbers, with));
}

std::string data_file_input_text(const std::vector<std::string>& samples, const uint8_t* data, size_t size) {
    if (size == 0) return {};
    if (data[0] >= samples.size()) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text = samples[data[0]];
    size_t changes = 0;
    for (size_t i = 1; i + kDataFileChangeBytes <= size && changes < kDataFileChangesMost;
         i += kDataFileChangeBytes, ++changes)
        text = mutate_data_file(text, data[i], static_cast<uint16_t>(data[i + 1] | data[i + 2] << 8), data[i + 3]);
    return text;
}

std::vector<std::string> data_file_seeds(const std::string& town) {
    namespace fx = orv::fixtures;
    std::vector<std::string> seeds;
    // Each kind of command at segment 8 plus an offset, in a list of the fish's models.
    std::string through = town + "record through GfxCommand 8\n";
    for (size_t i = 0; i < kSegmentEightCommands; ++i) through += std::string(kBoundedCommands[i]) + "\n";
    through += "0xE7000000 0 -\n0xDF000000 0 -\n";
    seeds.push_back(through + "end\ntable fish_kind_models 0 1\n@through\nend\n");
    // A tile load from (2, 2) to (0, 0) of a 16-bit image two texels wide.
    seeds.push_back(town + "record img u8 64 hex\n" + std::string(128, '0') +
                    "\nend\nrecord tile GfxCommand 7\n0xFD100001 0 @img\n0xF5100000 0x07000000 -\n"
                    "0xF4008008 0x07000000 -\n0xF5100200 0 -\n0xF2000000 0x00004004 -\n0xD7000001 0x80008000 -\n"
                    "0xDF000000 0 -\nend\ntable fish_kind_models 0 1\n@tile\nend\n");
    // Records that share one long list.
    const std::string shared = fx::game_data_sharing_lists(fx::kSharedGoodsLists, 2000, 20000, true);
    seeds.push_back(town + shared.substr(shared.find('\n') + 1));
    return seeds;
}

} // namespace orv::fuzz
