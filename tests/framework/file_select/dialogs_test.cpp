/*
 * Runs the file dialog functions against a fake backend, so that no window is needed and the test
 * decides how each dialog ends. A request is recorded in FakeDialogs::shown, answer() calls its
 * completion, and that queues a delivery which pump() runs, handing a Result to the Outcomes
 * callback. Results are therefore missing until the queue is pumped, unless the backend refuses to
 * queue. The backend and the open-dialog flag are shared by the whole process, so each dialog
 * shown has to be answered before the next can open.
 */
#include "framework/file_select/file_select.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace {

using namespace nimbrel::file_select;

// A dialog backend that records what was shown and lets the test answer it.
struct FakeDialogs {
    struct Shown {
        std::string kind;
        Completion done;
        void* context;
        std::vector<std::string> filters;
        // The start folder for the open dialogs, but the suggested file name for a save dialog.
        std::string location;
        bool allow_many = false;
    };
    std::vector<Shown> shown;
    std::deque<std::pair<void (*)(void*), void*>> main_queue;
    bool main_thread = true;
    bool refuse_main_thread_calls = false;
    std::string error;

    // The functions capture this, so the object must stay in place while it is the backend. The
    // destructor takes it out again.
    FakeDialogs() {
        Backend b;
        b.is_main_thread = [this] { return main_thread; };
        b.show_open_file = [this](Completion done, void* ctx, SDL_Window*, const DialogFilter* f, int n,
                                  const char* loc, bool many) {
            Shown s{"open_file", done, ctx, {}, loc ? loc : "", many};
            // Copied into strings as "name|pattern", for example "Disc images|iso;rvz", so the
            // record doesn't depend on the filter array after the call.
            for (int i = 0; i < n; ++i) s.filters.push_back(std::string(f[i].name) + "|" + f[i].pattern);
            shown.push_back(s);
        };
        b.show_open_folder = [this](Completion done, void* ctx, SDL_Window*, const char* loc) {
            shown.push_back({"open_folder", done, ctx, {}, loc ? loc : ""});
        };
        b.show_save_file = [this](Completion done, void* ctx, SDL_Window*, const DialogFilter*, int n,
                                  const char* name) {
            shown.push_back({"save_file", done, ctx, {}, name});
        };
        b.run_on_main_thread = [this](void (*fn)(void*), void* data) {
            // False means the call was not queued, and the code under test then delivers the
            // result itself, within the completion.
            if (refuse_main_thread_calls) return false;
            main_queue.emplace_back(fn, data);
            return true;
        };
        b.last_error = [this] { return error; };
        set_backend(b);
    }
    ~FakeDialogs() {
        // Deliveries still queued run before the backend is removed, so none of them is dropped.
        pump();
        set_backend({});
    }
    // Plays the backend's side of a finished dialog, following SDL's convention: a null list is an
    // error, an empty list a cancel, and otherwise the paths end with a null pointer. The index
    // counts the dialogs shown so far, and at() throws if there was no such dialog.
    void answer(std::size_t i, std::vector<const char*> files, bool null_list = false) {
        files.push_back(nullptr);
        shown.at(i).done(shown[i].context, null_list ? nullptr : files.data(), -1);
    }
    void pump() {
        while (!main_queue.empty()) {
            auto [fn, data] = main_queue.front();
            // The entry is taken off before it runs, so a delivery that queues another leaves the
            // queue in order and the loop picks up the new one as well.
            main_queue.pop_front();
            fn(data);
        }
    }
};

struct Outcomes {
    std::vector<Result> results;
    Callback callback() {
        // Holds a pointer to this object, so the Outcomes has to live until the last delivery has
        // run.
        return [this](Result r) { results.push_back(std::move(r)); };
    }
};

TEST(FileDialogs, SelectedCancelledAndFailedDialogs) {
    FakeDialogs fake;
    Outcomes out;
    open_file({nullptr, {{"Disc images", "iso;rvz"}}, "/games", true}, out.callback());
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].filters, (std::vector<std::string>{"Disc images|iso;rvz"}));
    EXPECT_EQ(fake.shown[0].location, "/games");
    EXPECT_TRUE(fake.shown[0].allow_many);
    EXPECT_TRUE(is_dialog_open());
    // The paths are deliberately out of alphabetical order, to show that the result keeps the
    // order of the dialog.
    fake.answer(0, {"/games/b.iso", "/games/a.iso"});
    // The completion itself clears the flag, so a new dialog may open before the previous result
    // has been delivered.
    EXPECT_FALSE(is_dialog_open());
    EXPECT_TRUE(out.results.empty()); // delivered on the main thread, not in the completion
    fake.pump();
    ASSERT_EQ(out.results.size(), 1u);
    EXPECT_EQ(out.results[0].status, Status::selected);
    EXPECT_EQ(out.results[0].paths, (std::vector<std::string>{"/games/b.iso", "/games/a.iso"}));
    EXPECT_TRUE(out.results[0].error.empty());

    open_folder({nullptr, ""}, out.callback());
    fake.answer(1, {});
    open_file({}, out.callback());
    fake.error = "portal unavailable";
    fake.answer(2, {}, true);
    open_file({}, out.callback());
    // The error is cleared while the previous failure is still queued. That result carries "portal
    // unavailable" all the same, so the text is picked up in the completion and not at delivery.
    fake.error.clear();
    fake.refuse_main_thread_calls = true; // delivery then runs at once
    fake.answer(3, {}, true);
    // The fourth dialog's result overtakes the cancel and the failure still waiting in the queue.
    // That is why it sits at index 1, and those two follow at 2 and 3 after the pump.
    EXPECT_EQ(out.results.size(), 2u);
    EXPECT_EQ(out.results[1].status, Status::failed);
    EXPECT_EQ(out.results[1].error, "File dialog failed");
    fake.pump();
    ASSERT_EQ(out.results.size(), 4u);
    EXPECT_EQ(out.results[2].status, Status::canceled);
    EXPECT_TRUE(out.results[2].paths.empty());
    EXPECT_TRUE(out.results[2].error.empty());
    EXPECT_EQ(out.results[3].status, Status::failed);
    EXPECT_EQ(out.results[3].error, "portal unavailable");
    EXPECT_EQ(fake.shown[1].kind, "open_folder");
    EXPECT_TRUE(fake.shown[1].location.empty());
}

TEST(FileDialogs, BusyWhileADialogIsOpenAndRefusals) {
    FakeDialogs fake;
    Outcomes out;
    open_file({}, nullptr); // an empty callback shows nothing and takes no flag
    EXPECT_TRUE(fake.shown.empty());
    EXPECT_FALSE(is_dialog_open());

    open_file({}, out.callback());
    open_file({}, out.callback());
    open_folder({}, out.callback());
    fake.pump();
    // The two refused calls report through their callbacks, while the first dialog is still open
    // and has no result yet.
    ASSERT_EQ(out.results.size(), 2u);
    for (const auto& r : out.results) {
        EXPECT_EQ(r.status, Status::busy);
        EXPECT_EQ(r.error, "Another file dialog is already open");
    }
    EXPECT_EQ(fake.shown.size(), 1u);
    fake.answer(0, {});
    open_file({}, out.callback());
    EXPECT_EQ(fake.shown.size(), 2u); // accepted again after the first one completed
    fake.answer(1, {});

    fake.main_thread = false;
    open_file({}, out.callback());
    fake.pump();
    // The pump also delivers the cancels of the two answered dialogs. The refusal was queued last,
    // so it is the one at the back.
    EXPECT_EQ(out.results.back().status, Status::failed);
    EXPECT_EQ(out.results.back().error, "File selection must be started on SDL's main thread");
    EXPECT_FALSE(is_dialog_open());
    EXPECT_EQ(fake.shown.size(), 2u);
}

TEST(FileDialogs, SaveDialogExportsTheSource) {
    orv::test::TempDir dir("dialog");
    std::ofstream(dir / "town.sav", std::ios::binary) << "town data";
    FakeDialogs fake;
    Outcomes out;
    std::string source = (dir / "town.sav").string();

    // One name contains a separator and the next is the parent folder. Both are refused before a
    // dialog is shown, as is the missing source after them.
    save_file({nullptr, source, "a/b", {}}, out.callback());
    save_file({nullptr, source, "..", {}}, out.callback());
    save_file({nullptr, (dir / "missing").string(), "x.sav", {}}, out.callback());
    fake.pump();
    ASSERT_EQ(out.results.size(), 3u);
    EXPECT_EQ(out.results[0].error, "Suggested name must be a safe file name");
    EXPECT_EQ(out.results[1].error, "Suggested name must be a safe file name");
    EXPECT_EQ(out.results[2].error, "Export source is unavailable");
    EXPECT_TRUE(fake.shown.empty());

    save_file({nullptr, source, "copy.sav", {{"Saves", "sav"}}}, out.callback());
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].location, "copy.sav");
    std::string chosen = (dir / "exported.sav").string();
    fake.answer(0, {chosen.c_str()});
    fake.pump();
    // By the time the callback reports success the copy is complete, as the content read back
    // below shows.
    EXPECT_EQ(out.results.back().status, Status::selected);
    EXPECT_EQ(out.results.back().paths, (std::vector<std::string>{chosen}));
    std::ifstream in(chosen);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "town data");

    save_file({nullptr, source, "copy.sav", {}}, out.callback());
    fake.answer(1, {});
    fake.pump();
    EXPECT_EQ(out.results.back().status, Status::canceled);

    Capabilities caps = capabilities();
    EXPECT_TRUE(caps.open_file && caps.open_folder && caps.export_file);
}

} // namespace
