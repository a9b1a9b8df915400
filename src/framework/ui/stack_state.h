// The module state behind the document stack (internal).
#pragma once

#include "framework/ui/document_stack.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui::detail {

// One registered sheet. Group and name together form the key, so the same name may appear once in
// each group.
struct StyleSheetEntry {
    uint8_t style_group = 0;
    std::string name;
    std::shared_ptr<Rml::StyleSheetContainer> sheet;
};

struct StackState {
    std::vector<std::unique_ptr<Document>> stack;
    std::vector<std::unique_ptr<Document>> overlays;
    // Kept in order of first registration, which is the order style_sheets_for returns.
    std::vector<StyleSheetEntry> registry;
    BaseStyles base;
    std::string global_sheet = "res/rml/global.rcss";
    int ui_scale_percent = 0;
    void (*sound)(int) = nullptr;
    bool input_started = false;
};

StackState& stack_state();

} // namespace nimbrel::ui::detail
