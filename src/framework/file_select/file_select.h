// Platform file dialogs (open files, open a folder, export through a save dialog) whose
// outcome reaches a callback on the main thread, and the staged export copy.
#pragma once

#include "framework/fs/location.h"

#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace nimbrel::file_select {

struct Filter {
    std::string name;
    std::string pattern; // extensions separated by ';'
};

enum class Status : int32_t { selected = 0, canceled = 1, unsupported = 2, busy = 3, failed = 4 };

struct Result {
    Status status = Status::failed;
    std::vector<std::string> paths;
    std::string error;
};

using Callback = std::function<void(Result)>;

struct OpenFileRequest {
    SDL_Window* window = nullptr;
    std::vector<Filter> filters;
    std::string default_location;
    bool allow_many = false;
};

struct OpenFolderRequest {
    SDL_Window* window = nullptr;
    std::string default_location;
};

struct ExportRequest {
    SDL_Window* window = nullptr;
    fs::Location source;
    std::string suggested_name;
    std::vector<Filter> filters;
};

struct Capabilities {
    bool open_file = true;
    bool open_folder = true;
    bool export_file = true;
};

// What the dialogs need of the platform; SDL's by default, replaceable for tests.
struct DialogFilter {
    const char* name;
    const char* pattern;
};
using Completion = void (*)(void* context, const char* const* files, int filter);
struct Backend {
    std::function<bool()> is_main_thread;
    std::function<void(Completion, void*, SDL_Window*, const DialogFilter*, int, const char* default_location,
                       bool allow_many)>
        show_open_file;
    std::function<void(Completion, void*, SDL_Window*, const char* default_location)> show_open_folder;
    std::function<void(Completion, void*, SDL_Window*, const DialogFilter*, int, const char* name)> show_save_file;
    // Runs fn(data) on the main thread without waiting; false when that is refused.
    std::function<bool(void (*)(void*), void*)> run_on_main_thread;
    std::function<std::string()> last_error;
};
const Backend& sdl_backend();
// Installs a backend (empty restores SDL's); returns nothing. Not thread-safe: set it
// before any dialog is shown.
void set_backend(Backend backend);

Capabilities capabilities();
void open_file(OpenFileRequest request, Callback callback);
void open_folder(OpenFolderRequest request, Callback callback);
void save_file(ExportRequest request, Callback callback);
bool is_dialog_open();

} // namespace nimbrel::file_select

namespace nimbrel::files {

// Copies source to destination; staged: through a hidden sibling and one replacing move,
// so the destination is either untouched or complete. Never writes to the source itself.
file_select::Result export_file(const fs::Location& source, const fs::Location& destination, bool staged);
file_select::Result copy_file(const fs::Location& source, const fs::Location& destination);

} // namespace nimbrel::files
