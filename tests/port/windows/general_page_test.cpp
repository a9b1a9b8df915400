// The general page: the data-folder row with its dialog answered on another thread, the error
// messages, reset and the restart marker, and the open-URL confirmation.
#include "windows_fixture.h"

#include "framework/ui/button.h"
#include "framework/ui/modal.h"
#include "port/data/data_folders.h"
#include "port/ui/catalog.h"
#include "port/windows/general_page.h"
#include "port/windows/settings_window.h"
#include "support/test_paths.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using namespace orv_test;
using hmts::ui::SettingsWindow;
using hmts::ui::translate;
using hmts::ui::translate_format;
using nimbrel::data::Status;
using nimbrel::data::StatusCode;
using nimbrel::ui::SelectButton;

// Tests the general page with its three outside calls, the folder dialog, opening a URL and
// posting to the main thread, replaced by fakes that record into g_dialogs. Pressing the change
// button reaches fake_dialog, which answers from a second thread; the page's callback then posts
// through fake_post, and the choice takes effect only when the fixture's pump runs the queue. The
// queue is filled and emptied on different threads, so both sides hold the lock. SetUp installs
// the fakes and returns to the default folder before each test, while the temporary home directory
// is shared by the whole suite.
struct Dialogs {
    std::string answer;
    std::string default_location;
    int shown = 0;
    std::thread::id answered_on;
    std::vector<std::string> opened;
    std::mutex lock;
    std::vector<std::pair<void (*)(void*), void*>> posted;
    bool refuse_posts = false;
    bool modal_open_when_opened = false;
} g_dialogs;

// Answers from another thread, as a platform dialog may.
void fake_dialog(void (*callback)(void*, const char* const*, int), SDL_Window*, const char* location) {
    ++g_dialogs.shown;
    g_dialogs.default_location = location ? location : "";
    // The thread works on its own copy of the answer. The list points into that copy, so it is
    // valid only while the callback runs.
    std::string answer = g_dialogs.answer;
    // Joining at once means the callback has finished when the press returns, so tests can check
    // the result without waiting.
    std::thread([callback, answer] {
        const char* list[] = {answer.c_str(), nullptr};
        // An empty answer is handed over as a null list; otherwise the list holds the one path and
        // a closing null.
        callback(nullptr, answer.empty() ? nullptr : list, 0);
    }).join();
}

bool fake_post(void (*fn)(void*), void* data) {
    // A refusal queues nothing, so fn never runs and data stays with the caller.
    if (g_dialogs.refuse_posts) return false;
    std::lock_guard<std::mutex> hold(g_dialogs.lock);
    g_dialogs.posted.emplace_back(fn, data);
    return true;
}

// Notes whether a modal is on top at the very moment of the call. Checking after the press would
// not show whether the modal closed before or after the URL was opened.
bool fake_open_url(const char* url) {
    g_dialogs.opened.push_back(url);
    auto* top = nimbrel::ui::top_document();
    g_dialogs.modal_open_when_opened = top && dynamic_cast<nimbrel::ui::Modal*>(top);
    return true;
}

class GeneralPageTest : public WindowsTest {
protected:
    static void SetUpTestSuite() {
        home_ = new orv::test::TempDir("home");
        // Both variables must be set before init_data_folders runs, so that the folders it works
        // out lie in the temporary home and not in the user's own; the 1 replaces a value already
        // set.
        setenv("HOME", home_->path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home_->path() / "xdg").c_str(), 1);
        auto [active, system] = hmts::data::init_data_folders({});
        ASSERT_FALSE(active.empty());
    }
    static void TearDownTestSuite() { delete home_; }
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the fakes are installed and
        // removed while it is in place.
        WindowsTest::SetUp();
        g_dialogs.answer.clear();
        g_dialogs.shown = 0;
        g_dialogs.opened.clear();
        g_dialogs.posted.clear();
        g_dialogs.refuse_posts = false;
        hmts::ui::set_general_page_calls({&fake_dialog, &fake_open_url, &fake_post});
        hmts::data::reset_folder();
    }
    void TearDown() override {
        // Empty calls take the fakes out again, so later tests do not reach them.
        hmts::ui::set_general_page_calls({});
        hmts::data::reset_folder();
        WindowsTest::TearDown();
    }
    // Runs the calls posted to the main thread.
    void pump() {
        std::vector<std::pair<void (*)(void*), void*>> posted;
        {
            std::lock_guard<std::mutex> hold(g_dialogs.lock);
            // Takes the whole queue under the lock and runs it after the lock is released. A
            // posted call may thus post again without deadlocking; its new entry waits for the
            // next pump.
            posted.swap(g_dialogs.posted);
        }
        for (auto& [fn, data] : posted) fn(data);
        frame();
    }
    static inline orv::test::TempDir* home_ = nullptr;
};

TEST_F(GeneralPageTest, DataErrorTexts) {
    const std::string not_writable = translate("settings.data.error.not_writable");
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    struct Case {
        Status status;
        std::string expected;
    };
    // The message is built from the inside out: the code's text, then the path around it, then the
    // system error around both. A part that is empty adds no wrapper, so create_failed without a
    // path gets only the system error. An ok status has no text of its own and gives the fallback.
    const Case cases[] = {
        {{StatusCode::not_writable, "/x/y", {}},
         translate_format("settings.data.error.with_path", not_writable, "/x/y")},
        {{StatusCode::ok, {}, {}}, translate("settings.data.error_fallback")},
        {{StatusCode::open_failed, {}, {}}, translate("settings.data.error.open_failed")},
        {{StatusCode::create_failed, {}, denied},
         translate_format("settings.data.error.with_system_error", translate("settings.data.error.create_failed"),
                          denied.message())},
        // A code outside the table starts empty and still takes the path and the system error.
        {{StatusCode(42), "/p", denied},
         translate_format("settings.data.error.with_system_error",
                          translate_format("settings.data.error.with_path", std::string(), "/p"), denied.message())},
    };
    for (const Case& c : cases) EXPECT_EQ(hmts::ui::data_error_text(c.status), c.expected) << int(c.status.code);
}

TEST_F(GeneralPageTest, ChangingTheFolderMarksARestart) {
    SettingsWindow* w = open<SettingsWindow>();
    SelectButton* folder = find_row<SelectButton>(*w, translate("settings.data.folder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(marked(folder));
    // Focusing the folder row fills the detail pane, where the reset and change buttons looked up
    // below are found.
    folder->element()->Focus();
    frame();
    auto* reset = find_row<nimbrel::ui::ControlledButton>(*w, translate("settings.data.reset"));
    ASSERT_NE(reset, nullptr);
    reset->update();
    EXPECT_TRUE(reset->disabled()) << "the default folder is configured";

    // The dialog answers on its own thread; the choice is applied when the main thread runs.
    ASSERT_FALSE(hmts::data::restart_pending());
    orv::test::TempDir chosen("chosen");
    g_dialogs.answer = chosen.path().string();
    press(find_row<nimbrel::ui::Button>(*w, translate("settings.data.change")));
    EXPECT_EQ(g_dialogs.shown, 1);
    EXPECT_FALSE(g_dialogs.default_location.empty());
    // The dialog thread has already been joined here, so this shows that its callback only queued
    // the choice.
    EXPECT_FALSE(hmts::data::restart_pending()) << "nothing happens off the main thread";
    pump();
    EXPECT_EQ(hmts::data::configured_folder(), chosen.path());
    EXPECT_TRUE(hmts::data::restart_pending());
    EXPECT_TRUE(marked(folder));
    // The bullet marks a value that differs from the default; the path is shown relative to the
    // home directory.
    EXPECT_EQ(shown_value(folder), kBullet + hmts::data::home_relative(chosen.path()));
    reset->update();
    EXPECT_FALSE(reset->disabled());
    auto texts = all_of<hmts::ui::DataFolderPathText>(*w);
    ASSERT_EQ(texts.size(), 1u);
    // The text is brought up to date by hand before it is read, here and again after the reset.
    texts[0]->update();
    EXPECT_NE(text_of(texts[0]->element()).find(translate("settings.data.restart_pending")), std::string::npos);

    // Reset while the default folder is active ends the pending restart.
    press(reset);
    frame();
    EXPECT_FALSE(hmts::data::restart_pending());
    EXPECT_FALSE(marked(folder));
    texts[0]->update();
    EXPECT_EQ(text_of(texts[0]->element()).find(translate("settings.data.restart_pending")), std::string::npos);

    // A cancelled dialog changes nothing and shows nothing.
    g_dialogs.answer.clear();
    press(find_row<nimbrel::ui::Button>(*w, translate("settings.data.change")));
    pump();
    EXPECT_FALSE(hmts::data::restart_pending());
    // The settings window still being on top shows that no error modal was opened.
    EXPECT_EQ(nimbrel::ui::top_document(), w);

    // A choice that cannot be posted is dropped (its copy freed).
    g_dialogs.answer = chosen.path().string();
    // The dialog does return a valid folder this time, but the queue stays empty, so pump has
    // nothing to apply.
    g_dialogs.refuse_posts = true;
    press(find_row<nimbrel::ui::Button>(*w, translate("settings.data.change")));
    pump();
    EXPECT_FALSE(hmts::data::restart_pending());
}

TEST_F(GeneralPageTest, RefusedFolderShowsTheMessage) {
    SettingsWindow* w = open<SettingsWindow>();
    write_file("plain.txt", "not a folder");
    const std::filesystem::path file = std::filesystem::current_path() / "plain.txt";
    // Calls the function directly, without a dialog or a post in between. The string is made on
    // the heap and handed over; the test does not keep or delete it.
    hmts::ui::apply_chosen_data_folder(new std::string(file.string()));
    frame();
    auto* modal = dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document());
    ASSERT_NE(modal, nullptr);
    // Makes sure the document on top is a new one and not the settings window itself.
    EXPECT_NE(modal, static_cast<nimbrel::ui::Document*>(w));
    const std::string body = text_of(modal->element());
    EXPECT_NE(body.find(translate("settings.data.error_title")), std::string::npos);
    EXPECT_NE(body.find(file.string()), std::string::npos) << body;
    EXPECT_FALSE(hmts::data::restart_pending());
}

TEST_F(GeneralPageTest, OpenUrlAsksFirstAndClosesBeforeOpening) {
    open<SettingsWindow>();
    hmts::ui::show_open_url_modal("https://example.invalid/pack");
    frame();
    auto* modal = dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document());
    ASSERT_NE(modal, nullptr);
    EXPECT_NE(text_of(modal->element()).find("https://example.invalid/pack"), std::string::npos);
    // The two actions are told apart by index: 0 cancels and 1 confirms. The size is checked
    // before either is used.
    ASSERT_EQ(modal->actions().size(), 2u);
    press(modal->actions()[0].get()); // cancel
    frame();
    EXPECT_TRUE(g_dialogs.opened.empty());

    hmts::ui::show_open_url_modal("https://example.invalid/pack");
    frame();
    // The modal is fetched again, because the earlier pointer belongs to the one that was
    // cancelled.
    modal = dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document());
    ASSERT_NE(modal, nullptr);
    press(modal->actions()[1].get());
    // Exactly one entry is expected, so this also shows that the cancelled request never reached
    // the opener.
    ASSERT_EQ(g_dialogs.opened, std::vector<std::string>{"https://example.invalid/pack"});
    EXPECT_FALSE(g_dialogs.modal_open_when_opened) << "the modal is closed before the browser is asked";
}

} // namespace
