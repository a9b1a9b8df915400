/*
 * Shows one platform dialog at a time and reports its outcome through a callback. A request passes
 * its checks, claims the shared dialog_open flag and hands a heap-allocated Context to the backend
 * as a raw pointer. The completion takes that Context back, builds the Result, runs the export
 * copy for a save, clears the flag and has the Result delivered on the main thread. Requests must
 * start on the main thread, and one without a callback is dropped silently.
 */
#include "framework/file_select/file_select.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace nimbrel::file_select {

namespace {

std::atomic<bool> dialog_open{false};

Backend& backend_slot() {
    static Backend b = sdl_backend();
    return b;
}

enum class Kind { open_file, open_folder, save_file };

// Owned by the shown dialog; freed by its completion.
struct Context {
    Kind kind;
    Callback callback;
    std::vector<Filter> filters;
    std::vector<DialogFilter> dialog_filters;
    std::string default_location;
    ExportRequest export_request;
};

struct Delivery {
    Callback callback;
    Result result;
};

void deliver(Callback callback, Result result) {
    auto* package = new Delivery{std::move(callback), std::move(result)};
    auto run = [](void* data) {
        std::unique_ptr<Delivery> p(static_cast<Delivery*>(data));
        p->callback(std::move(p->result));
    };
    // A refused post means run was not queued, so the package is still ours: running it here
    // delivers the result and frees it, though on the calling thread.
    if (!backend_slot().run_on_main_thread(run, package)) run(package);
}

void complete(void* data, const char* const* files, int) {
    std::unique_ptr<Context> context(static_cast<Context*>(data));
    Result r;
    // A null list signals an error and must be ruled out before files[0] is read; a list whose
    // first entry is null means nothing was picked.
    if (!files) {
        std::string error = backend_slot().last_error();
        r = Result{Status::failed, {}, error.empty() ? "File dialog failed" : error};
    } else if (!files[0]) {
        r = Result{Status::canceled, {}, {}};
    } else {
        r.status = Status::selected;
        for (auto f = files; *f; ++f) r.paths.emplace_back(*f);
    }
    // A save dialog yields just a target path, so the copy happens here, on the completion's
    // thread and with dialog_open still set. The export's own Result, success or failure, replaces
    // the dialog's.
    if (context->kind == Kind::save_file && r.status == Status::selected)
        r = files::export_file(context->export_request.source, r.paths.front(), true);
    // Cleared before delivery so that the callback can open the next dialog instead of being
    // answered with busy.
    dialog_open.store(false, std::memory_order_release);
    deliver(std::move(context->callback), std::move(r));
}

// The checks every request passes before a dialog is shown; false: already answered.
bool admit(const Callback& callback, bool capable, const char* unsupported_text) {
    if (!backend_slot().is_main_thread()) {
        deliver(callback, Result{Status::failed, {}, "File selection must be started on SDL's main thread"});
        return false;
    }
    if (!capable) {
        deliver(callback, Result{Status::unsupported, {}, unsupported_text});
        return false;
    }
    return true;
}

// Claims the flag in one atomic step, so two requests cannot both see it free. It comes last among
// the checks because complete is what clears it: a refusal after the claim would leave later
// requests busy.
bool take_flag(const Callback& callback) {
    bool expected = false;
    if (dialog_open.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return true;
    deliver(callback, Result{Status::busy, {}, "Another file dialog is already open"});
    return false;
}

std::unique_ptr<Context> make_context(Kind kind, Callback callback, std::vector<Filter> filters) {
    auto c = std::make_unique<Context>();
    c->kind = kind;
    c->callback = std::move(callback);
    c->filters = std::move(filters);
    // These pointers refer to strings owned by c->filters, which therefore has to be in its final
    // place first and stay unchanged while the dialog is up.
    for (const auto& f : c->filters) c->dialog_filters.push_back({f.name.c_str(), f.pattern.c_str()});
    return c;
}

} // namespace

const Backend& sdl_backend() {
    static const Backend b{
        [] { return SDL_IsMainThread(); },
        [](Completion done, void* ctx, SDL_Window* w, const DialogFilter* f, int n, const char* loc, bool many) {
            SDL_ShowOpenFileDialog(done, ctx, w, reinterpret_cast<const SDL_DialogFileFilter*>(f), n, loc, many);
        },
        [](Completion done, void* ctx, SDL_Window* w, const char* loc) {
            SDL_ShowOpenFolderDialog(done, ctx, w, loc, false);
        },
        [](Completion done, void* ctx, SDL_Window* w, const DialogFilter* f, int n, const char* name) {
            SDL_ShowSaveFileDialog(done, ctx, w, reinterpret_cast<const SDL_DialogFileFilter*>(f), n, name);
        },
        [](void (*fn)(void*), void* data) { return SDL_RunOnMainThread(fn, data, false); },
        [] {
            const char* e = SDL_GetError();
            return std::string(e ? e : "");
        },
    };
    // The casts above pass our array off as SDL's, so the element sizes must agree. Member order
    // is not checked here: keep name before pattern.
    static_assert(sizeof(DialogFilter) == sizeof(SDL_DialogFileFilter));
    return b;
}

// is_main_thread alone decides whether a backend counts as empty, so a custom one has to set it.
void set_backend(Backend backend) { backend_slot() = backend.is_main_thread ? std::move(backend) : sdl_backend(); }

Capabilities capabilities() { return Capabilities{}; }

bool is_dialog_open() { return dialog_open.load(std::memory_order_acquire); }

void open_file(OpenFileRequest request, Callback callback) {
    if (!callback) return;
    if (!admit(callback, capabilities().open_file, "File selection is not supported on this platform")) return;
    if (!take_flag(callback)) return;
    auto c = make_context(Kind::open_file, std::move(callback), std::move(request.filters));
    c->default_location = std::move(request.default_location);
    // From here the Context belongs to complete. The location and filter pointers passed below
    // point into it and last until it is freed; raw must not be used after the call, which may
    // already have completed.
    Context* raw = c.release();
    backend_slot().show_open_file(
        complete, raw, request.window, raw->dialog_filters.empty() ? nullptr : raw->dialog_filters.data(),
        int(raw->dialog_filters.size()), raw->default_location.empty() ? nullptr : raw->default_location.c_str(),
        request.allow_many);
}

void open_folder(OpenFolderRequest request, Callback callback) {
    if (!callback) return;
    if (!admit(callback, capabilities().open_folder, "Folder selection is not supported on this platform")) return;
    if (!take_flag(callback)) return;
    auto c = make_context(Kind::open_folder, std::move(callback), {});
    c->default_location = std::move(request.default_location);
    Context* raw = c.release();
    backend_slot().show_open_folder(complete, raw, request.window,
                                    raw->default_location.empty() ? nullptr : raw->default_location.c_str());
}

void save_file(ExportRequest request, Callback callback) {
    if (!callback) return;
    if (!admit(callback, capabilities().export_file, "File export is not supported on this platform")) return;
    if (!fs::is_safe_file_name(request.suggested_name)) {
        deliver(callback, Result{Status::failed, {}, "Suggested name must be a safe file name"});
        return;
    }
    if (fs::location_status(request.source) != fs::Status::ok) {
        deliver(callback, Result{Status::failed, {}, "Export source is unavailable"});
        return;
    }
    if (!take_flag(callback)) return;
    auto c = make_context(Kind::save_file, std::move(callback), request.filters);
    c->export_request = std::move(request);
    Context* raw = c.release();
    backend_slot().show_save_file(complete, raw, raw->export_request.window,
                                  raw->dialog_filters.empty() ? nullptr : raw->dialog_filters.data(),
                                  int(raw->dialog_filters.size()), raw->export_request.suggested_name.c_str());
}

} // namespace nimbrel::file_select
