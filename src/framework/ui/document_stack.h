// The document stack and overlay list, the per-frame update, style-sheet registry and base sheets,
// the interface scale, the window safe area, the sound hook and small element utilities.
#pragma once

#include "console/rmlui/engine/core.h"
#include "framework/ui/nav_command.h"

#include <SDL3/SDL_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

class Document;

struct Insets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Insets&) const = default;
};

struct BaseStyles {
    std::vector<std::string> window{"res/rml/theme.rcss", "res/rml/controls.rcss"};
    std::vector<std::string> window_small{"res/rml/theme.rcss", "res/rml/controls.rcss"};
    std::vector<std::string> menu_bar{"res/rml/theme.rcss"};
};

// Document stack.
Document* push_document(std::unique_ptr<Document> document, bool show, bool overlay);
Document* top_document();
void refocus_top();
bool any_document_visible();
bool owns_element(Rml::Element* element);
bool menu_blocked_below(Document* document);
Document* find_document(uint8_t style_group);
Document* open_document(bool (*predicate)(Document*), const std::function<std::unique_ptr<Document>()>& create,
                        const std::function<void(Document*)>& configure);
void raise_document(Document* document);
void update_documents();
void close_all_documents();
void destroy_documents();
bool init_input();
// Counts of the two sequences, closed documents included (for the host and tests).
size_t stack_size();
size_t overlay_size();

// Style sheets.
bool register_style_sheet(uint8_t style_group, std::string name, const std::string& source);
void unregister_style_sheet(uint8_t style_group, const std::string& name);
std::vector<Rml::StyleSheetContainer*> style_sheets_for(uint8_t style_group);
void reapply_style_sheets(uint8_t style_group);
BaseStyles& base_styles();
void set_base_styles(BaseStyles styles);
std::string& global_style_sheet();
void set_global_style_sheet(std::string path);
std::string link_styles(const std::vector<std::string>& paths);
std::string escape_rml(const std::string& text);

// Interface scale, window and sound.
void set_ui_scale_percent(int percent);
int ui_scale_percent();
void ui_scale();
// The scale pushed to the backend for a percent and a display scale (0: automatic).
float effective_ui_scale(int percent, float display_scale);
void handle_layer_event(const SDL_Event& event);
Insets safe_area(Rml::Context* context);
// The insets of a safe rectangle (x, y, w, h) in a window of w_width × w_height, in context pixels.
Insets safe_area_insets(int x, int y, int w, int h, int w_width, int w_height, float c_width, float c_height);
void set_sound_callback(void (*callback)(int));
void play_sound(int id);

// Element utilities.
Rml::Element* append_element(Rml::Element* parent, const std::string& tag);
Rml::Element* append_text(Rml::Element* parent, const std::string& text);
Rml::Element* append_element_with_text(Rml::Element* parent, const std::string& tag, const std::string& text);
void set_element_text(Rml::Element* element, const std::string& text);
void clear_children(Rml::Element* element);
void set_display(Rml::Element* element, const std::string& display);
NavCommand nav_command_of(const Rml::Event& event);
std::string resource_path(const std::string& relative);
bool load_font_face(const std::string& relative, bool fallback);

} // namespace nimbrel::ui
