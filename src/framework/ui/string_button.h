// Rows that edit their value in place: activating one puts a text field into the row; Return
// commits, Escape cancels, losing focus commits. Editing ends only inside update.
#pragma once

#include "framework/ui/select_button.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::ui {

// Holds the editing state; subclasses provide value_text to read and commit_text to write. A set
// editor_ is what marks the row as being edited.
class BaseStringButton : public BaseControlledSelectButton {
public:
    struct Props {
        std::string label;
        std::string input_type;
        // Negative means no maxlength attribute is set; zero is passed on as a limit.
        int max_length = -1;
        // Commits on each change instead of once at the end; cancelling then commits the starting
        // text.
        bool live = false;
    };

    BaseStringButton(Rml::Element* parent, Props props);
    ~BaseStringButton() override;

    void update() override;
    bool handle_nav(NavCommand command) override;
    virtual void commit_text(const std::string& text) = 0;
    // Text the editor opens with; override it when that differs from the text shown in the row.
    virtual std::string edit_text() { return value_text(); }

    bool editing() const { return editor_ != nullptr; }
    Rml::Element* editor() const { return editor_; }

protected:
    void start_editing();
    void finish_editing(bool commit, bool refocus);
    void request_finish(bool commit, bool refocus);

private:
    std::vector<std::unique_ptr<ScopedEventListener>> editor_listeners_;
    // Not owned: the row's element owns it as a child. Null whenever no edit is running.
    Rml::Element* editor_ = nullptr;
    std::string input_type_;
    int max_length_;
    int focus_countdown_ = 0;
    // Set by request_finish and cleared by finish_editing; the two flags below count only while it
    // is true.
    bool finish_pending_ = false;
    bool finish_commit_ = true;
    bool finish_refocus_ = false;
    bool live_;
    std::string start_text_;
};

class StringButton : public BaseStringButton {
public:
    struct Props {
        std::string label;
        std::function<std::string()> getter;
        std::function<void(std::string)> setter;
        std::function<bool()> disabled;
        std::function<bool()> modified;
        int max_length = -1;
        bool live = false;
    };

    StringButton(Rml::Element* parent, Props props);
    ~StringButton() override;

    bool disabled() override;
    bool modified() override;
    std::string value_text() override;
    void commit_text(const std::string& text) override;

private:
    std::function<std::string()> getter_;
    std::function<void(std::string)> setter_;
    std::function<bool()> disabled_fn_;
    std::function<bool()> modified_fn_;
};

} // namespace nimbrel::ui
