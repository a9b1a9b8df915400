/*
 * Keeps named style sheets per style group and pushes them to open documents. Registering or
 * unregistering changes the shared registry and then calls reapply_style_sheets, which hands the
 * group's full list to each matching document in the stack and the overlays. The same shared state
 * holds the base styles and the global sheet path; their setters only store the value and reapply
 * nothing. link_styles builds the markup lines that load sheets by path.
 */
#include "console/rmlui/engine/markup.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/stack_state.h"

#include <utility>

namespace nimbrel::ui {

bool register_style_sheet(uint8_t style_group, std::string name, const std::string& source) {
    std::shared_ptr<Rml::StyleSheetContainer> sheet = Rml::Factory::InstanceStyleSheetString(source);
    // A source that gives no sheet leaves the registry and the documents as they were.
    if (!sheet) return false;
    auto& registry = detail::stack_state().registry;
    bool replaced = false;
    for (auto& entry : registry)
        if (entry.style_group == style_group && entry.name == name) {
            // Replacing in place keeps the entry's position, so the sheet order of the group does
            // not change.
            entry.sheet = sheet;
            replaced = true;
            break;
        }
    if (!replaced) registry.push_back({style_group, std::move(name), std::move(sheet)});
    reapply_style_sheets(style_group);
    return true;
}

void unregister_style_sheet(uint8_t style_group, const std::string& name) {
    auto& registry = detail::stack_state().registry;
    for (auto it = registry.begin(); it != registry.end(); ++it)
        if (it->style_group == style_group && it->name == name) {
            registry.erase(it);
            reapply_style_sheets(style_group);
            return;
        }
}

// The pointers are borrowed from the registry entries, so don't keep them past a change to the
// registry.
std::vector<Rml::StyleSheetContainer*> style_sheets_for(uint8_t style_group) {
    std::vector<Rml::StyleSheetContainer*> sheets;
    for (auto& entry : detail::stack_state().registry)
        if (entry.style_group == style_group) sheets.push_back(entry.sheet.get());
    return sheets;
}

void reapply_style_sheets(uint8_t style_group) {
    auto& s = detail::stack_state();
    const std::vector<Rml::StyleSheetContainer*> sheets = style_sheets_for(style_group);
    for (auto* list : {&s.stack, &s.overlays})
        for (size_t i = 0; i < list->size(); ++i) {
            Document* document = (*list)[i].get();
            if (document && document->style_group() == style_group && !document->closed())
                document->apply_style_sheets(sheets);
        }
}

BaseStyles& base_styles() { return detail::stack_state().base; }
void set_base_styles(BaseStyles styles) { detail::stack_state().base = std::move(styles); }
std::string& global_style_sheet() { return detail::stack_state().global_sheet; }
void set_global_style_sheet(std::string path) { detail::stack_state().global_sheet = std::move(path); }

std::string link_styles(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths) {
        out += "    <link type=\"text/rcss\" href=\"";
        // Escaped because the path sits inside a quoted attribute.
        out += escape_rml(path);
        out += "\" />\n";
    }
    return out;
}

// The engine's own markup escaping: the four entities, every other byte unchanged.
std::string escape_rml(const std::string& text) { return Rml::markup::Escape(text); }

} // namespace nimbrel::ui
