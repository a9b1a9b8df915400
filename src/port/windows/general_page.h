// The general page's pieces used beyond it: the data-folder dialog's hand-over to the main
// thread, the message of a refused folder and the two modals.
#pragma once

#include "framework/data/data_location.h"
#include "framework/ui/button.h"
#include "framework/ui/component.h"

#include <string>
#include <string_view>

struct SDL_Window;

namespace hmts::ui {

// The message for a data-folder status: its text, then the path and the system error folded in.
std::string data_error_text(const nimbrel::data::Status& status);
void show_data_folder_error_modal(std::string_view message);
// Asks before opening `url` (text that lives for the whole run) in the system browser.
void show_open_url_modal(const char* url);

// The folder dialog's completion (any thread) and its main-thread half, which owns `chosen`
// (a heap std::string).
void on_data_folder_chosen(void* user_data, const char* const* list, int filter);
void apply_chosen_data_folder(void* chosen);

// The configured folder and, while a restart is pending, the notice; rewritten only on change.
class DataFolderPathText : public nimbrel::ui::Component {
public:
    explicit DataFolderPathText(Rml::Element* parent);
    ~DataFolderPathText() override;
    void update() override;

private:
    std::string shown_;
};

// The system calls of the general page, replaceable by tests.
struct GeneralPageCalls {
    void (*show_folder_dialog)(void (*callback)(void*, const char* const*, int), SDL_Window* window,
                               const char* default_location) = nullptr;
    bool (*open_url)(const char* url) = nullptr;
    // Posts `fn(data)` to the main thread without waiting; false when it cannot be posted.
    bool (*run_on_main_thread)(void (*fn)(void*), void* data) = nullptr;
};
// Empty members restore SDL's.
void set_general_page_calls(GeneralPageCalls calls);

} // namespace hmts::ui
