/*
 * Turns icon names into UTF-8 glyph strings and shows them in a button without visible text. The
 * glyph strings are computed at compile time from the name table and looked up by name at run
 * time. The button keeps its label and its explicit tooltip apart, so that the label can stand in
 * when no tooltip is set.
 */
#include "framework/ui/icon_button.h"

#include <array>
#include <utility>

namespace nimbrel::ui {

namespace {

struct IconEntry {
    std::string_view name;
    char32_t code_point;
};

constexpr IconEntry kIcons[] = {
    {"play_arrow", 0xE037},
    {"pause", 0xE034},
    {"stop", 0xE047},
    {"replay", 0xE042},
    {"skip_next", 0xE044},
    {"skip_previous", 0xE045},
    {"note_add", 0xE89C},
    {"create_new_folder", 0xE2CC},
    {"delete", 0xE872},
    {"add", 0xE145},
    {"remove", 0xE15B},
    {"close", 0xE5CD},
    {"check", 0xE5CA},
    {"refresh", 0xE5D5},
    {"file_download", 0xE2C4},
    {"download", 0xF090},
    {"sim_card_download", 0xF068},
    {"indeterminate_question_box", 0xF56D},
    {"schedule", 0xE8B5},
    {"warning", 0xE002},
    {"check_circle", 0xE86C},
    {"favorite", 0xE87D},
    {"arrow_back", 0xE5C4},
    {"arrow_forward", 0xE5C8},
    {"expand_less", 0xE5CE},
    {"expand_more", 0xE5CF},
    {"open_in_new", 0xE89E},
    {"settings", 0xE8B8},
    {"folder_open", 0xE2C8},
    {"history", 0xE889},
    {"queue_music", 0xE03D},
    {"volume_up", 0xE050},
    {"volume_off", 0xE04F},
    {"shuffle", 0xE043},
    {"repeat", 0xE040},
    {"search", 0xE8B6},
    {"info", 0xE88E},
    {"description", 0xE873},
    {"notes", 0xE26C},
    {"resume", 0xF7D0},
};

constexpr size_t kIconCount = sizeof(kIcons) / sizeof(kIcons[0]);

// Every code point of the table lies in the Basic Multilingual Plane: three UTF-8 bytes.
constexpr std::array<char, 4> encode(char32_t c) {
    // For 0xE037 the parts are 0xE, 0x00 and 0x37, giving the bytes EE 80 B7. The closing zero
    // lets the array serve as a C string. A code point below 0x800 or above 0xFFFF would be
    // encoded wrongly.
    return {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)), '\0'};
}

// Entry i belongs to kIcons[i], so both arrays share one index and a new icon needs only a row in
// kIcons.
struct GlyphTable {
    std::array<std::array<char, 4>, kIconCount> glyphs{};
    constexpr GlyphTable() {
        for (size_t i = 0; i < kIconCount; ++i) glyphs[i] = encode(kIcons[i].code_point);
    }
};

constexpr GlyphTable kGlyphs{};

} // namespace

// The pointer refers to static storage and stays valid for the whole run. An unknown name gives an
// empty string, never null.
const char* icon_glyph(std::string_view name) {
    for (size_t i = 0; i < kIconCount; ++i)
        if (kIcons[i].name == name) return kGlyphs.glyphs[i].data();
    return "";
}

// The base gets an empty label so that no text is shown; set_label then stores the real one as an
// attribute and tooltip. The icon element must exist before set_icon writes into it.
IconButton::IconButton(Rml::Element* parent, Props props)
    : ControlledButton(parent, {std::string(), std::move(props.selected), std::move(props.disabled)}, "button") {
    if (element_) element_->SetClass("icon-button", true);
    set_label(props.label);
    icon_element_ = append_element(element_, "icon");
    if (icon_element_) icon_element_->SetAttribute("aria-hidden", std::string("true"));
    set_icon(props.icon);
}

IconButton::~IconButton() = default;

void IconButton::set_icon(std::string_view name) {
    // An unknown name is remembered too and leaves the button without a glyph.
    if (name == icon_name_) return;
    icon_name_ = std::string(name);
    set_element_text(icon_element_, icon_glyph(name));
}

void IconButton::set_label(const std::string& label) {
    if (label == accessible_label_) return;
    if (element_) element_->SetAttribute("aria-label", label);
    accessible_label_ = label;
    // The tooltip follows the label only while no explicit tooltip is set.
    if (tooltip_text_.empty()) Component::set_tooltip(label);
}

// With the label "Close", setting "Close tab" shows that text, and setting an empty text brings
// "Close" back.
void IconButton::set_tooltip(const std::string& text) {
    tooltip_text_ = text;
    Component::set_tooltip(text.empty() ? accessible_label_ : text);
}

} // namespace nimbrel::ui
