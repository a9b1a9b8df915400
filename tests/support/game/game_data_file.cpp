/*
 * Turns test-written data file text into loaded game tables, and composes the record text that
 * such files need. The constructor clears earlier data, declares the tables, adds a header if the
 * text has none and applies the text; the destructor unloads the file and clears the tables again.
 * The free functions return plain text, so a test joins their results into one file before it
 * builds the object. The marker of a data_list record comes back through called_markers, which
 * shows which lists a draw called.
 */
#include "support/game/game_data_file.h"

#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

namespace orv::game_test {

GameDataFile::GameDataFile(const std::string& given) {
    data_file_unload();
    data_tables_clear();
    game_data_declare_all();
    if (data_declarations_refused() != 0) {
        error_ = "0: the program's declarations were refused";
        return;
    }
    // A whole file opens with its header line, after any comment lines.
    size_t header = 0;
    // Steps over whole lines that begin with '#', so that the header is looked for on the first
    // other line. A comment with no line end takes the position to the end of the text, where the
    // compare below finds no header.
    while (header < given.size() && given[header] == '#') {
        const size_t end = given.find('\n', header);
        header = end == std::string::npos ? given.size() : end + 1;
    }
    const std::string magic = "orvelan-game-data ";
    const std::string text = given.compare(header, magic.size(), magic) == 0 ? given : "orvelan-game-data 1\n" + given;
    DataFileError error;
    // A refusal's line refers to the text handed over here, which is one line longer than the
    // test's own when the header was added.
    applied_ = data_file_apply(text.data(), text.size(), &error, nullptr);
    if (!applied_) error_ = std::to_string(error.line) + ": " + error.reason;
}

GameDataFile::~GameDataFile() {
    data_file_unload();
    data_tables_clear();
}

// The size counts the ending 0: "Hi" gives a record of 3 values, 72 105 0.
std::string game_data_record(const std::string& name, const std::string& text) {
    std::string out = "record " + name + " u8 " + std::to_string(text.size() + 1) + "\n ";
    for (unsigned char c : text) out += " " + std::to_string(c);
    return out + " 0\nend\n";
}

std::string data_list(const std::string& name, uint32_t marker) {
    return "record " + name + " GfxCommand 1\n  0xDF000000 " + std::to_string(marker) + " -\nend\n";
}

std::string data_commands(const std::string& name, const std::vector<std::string>& commands) {
    std::string text = "record " + name + " GfxCommand " + std::to_string(commands.size()) + "\n";
    for (const std::string& c : commands) text += "  " + c + "\n";
    return text + "end\n";
}

// The number after the part reference is 1 for each joint but the last, so three joints get 1, 1,
// 0 and form one chain.
std::string data_skeleton(const std::string& name, int joints) {
    std::string text = data_list(name + "_part", 0);
    text += "record " + name + "_joints SkeletonJoint " + std::to_string(joints) + "\n";
    for (int j = 0; j < joints; j++) text += "  @" + name + "_part " + (j + 1 < joints ? "1" : "0") + " 0 0 0 0\n";
    text += "end\nrecord " + name + " Skeleton 1\n  " + std::to_string(joints) + " 0 @" + name + "_joints\nend\n";
    return text;
}

// The pose holds three values per joint and three more: two joints give nine zeros.
std::string data_animation(const std::string& name, int joints, int frames) {
    std::string text = "record " + name + "_flags u8 " + std::to_string(joints) + "\n  " + data_repeat("0", joints);
    text += "\nend\nrecord " + name + "_pose i16 " + std::to_string((joints + 1) * 3) + "\n  ";
    text += data_repeat("0", (joints + 1) * 3) + "\nend\n";
    text += "record " + name + " KeyAnimation 1\n  @" + name + "_flags - - @" + name + "_pose 0 " +
            std::to_string(frames) + "\nend\n";
    return text;
}

// Looks one call deep and takes a target only if its first command is already the end of the list.
// A marker of 0 is left out, so lists made by data_skeleton do not show up.
std::vector<uint32_t> called_markers(const GfxCommand* from, const GfxCommand* to) {
    std::vector<uint32_t> markers;
    for (const GfxCommand* c = from; c < to; ++c) {
        const auto* target = reinterpret_cast<const GfxCommand*>(c->ptr);
        if (c->w0 == kGfxCallList && target != nullptr && target->w0 == kGfxEndList && target->w1 != 0)
            markers.push_back(target->w1);
    }
    return markers;
}

std::vector<uint32_t> called_markers(const std::vector<GfxCommand>& commands) {
    return called_markers(commands.data(), commands.data() + commands.size());
}

std::string data_repeat(const std::string& value, int count) {
    std::string text;
    for (int i = 0; i < count; i++) text += (i ? " " : "") + value;
    return text;
}

// Gives 'x' and 128 digits whatever the name's length; "AB" becomes x4142 followed by 124 zeros.
std::string data_name_hex(const std::string& name) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex = "x";
    for (size_t i = 0; i < 64; i++) {
        const unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace orv::game_test
