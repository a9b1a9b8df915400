// The port's menu bar: its entries in the current language, windows opened over it through the
// windows' makers, and the quit confirmation through to the program's quit call and the next
// frame's refusal.
#include "port_ui_fixture.h"

#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/frame_hooks.h"
#include "port/ui/catalog.h"
#include "port/ui/menu_bar.h"
#include "support/log_capture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace hmts::ui;
using nimbrel::ui::Modal;
using orv::test::LogCapture;

// Stands in for a port window: closing it hands the focus back to the top of the stack.
class FakeWindow : public nimbrel::ui::Document {
public:
    explicit FakeWindow(std::vector<FakeWindow*>* made) : Document("<rml><body><p>window</p></body></rml>", false, 1) {
        // Records a borrowed pointer so that a test can count and reach the windows; the document
        // itself is handed over as a unique_ptr.
        made->push_back(this);
    }
    void close() {
        // Hiding comes before refocusing, so that the top of the stack is looked for without this
        // window and the bar beneath gets the focus.
        hide(true);
        nimbrel::ui::refocus_top();
    }
};

// Written by the services that the fixture installs and reset in SetUp, so the counts belong to
// one test.
struct Recorded {
    int quits = 0;
    int frames_begun = 0;
} g_recorded;

// Runs a real menu bar against recording services and fake windows. The bar starts hidden and
// belongs to the document stack; bar_ only points to it.
class PortMenuBar : public orv_test::PortUiTest {
protected:
    void SetUp() override {
        PortUiTest::SetUp();
        load_catalogs();
        g_recorded = {};
        // The quit test leaves this at 0, which would make begin_frame refuse, so both SetUp and
        // TearDown put it back to 1.
        pc_running = 1;
        hmts::Services s = hmts::standin_services();
        s.request_quit = [] {
            ++g_recorded.quits;
            pc_running = 0; // as the program's quit does
        };
        // Always agrees to a frame, so a refusal seen by a test can only have been made before
        // this call was reached.
        s.begin_frame = [] {
            ++g_recorded.frames_begun;
            return true;
        };
        hmts::install_services(std::move(s));
        set_port_windows({[this] { return std::make_unique<FakeWindow>(&settings_); },
                          [this] { return std::make_unique<FakeWindow>(&controls_); }});
        // The plain pointer is taken before the move, after which `made` is empty.
        auto made = std::make_unique<MenuBar>();
        bar_ = made.get();
        nimbrel::ui::push_document(std::move(made), false, false);
        frame();
    }
    void TearDown() override {
        // The makers capture this fixture, so they are dropped before it is destroyed.
        set_port_windows({});
        hmts::install_services(hmts::standin_services());
        pc_running = 1;
        PortUiTest::TearDown();
    }
    // Entry 0 is settings, 1 controls and 2 quit. The button is looked up on each call, so no
    // element is kept across a rebuild of the bar.
    Rml::Element* entry(int i) { return bar_->tab_bar()->tabs()[size_t(i)].button->element(); }
    static void click(Rml::Element* at) { at->DispatchEvent(Rml::EventId::Click, {{"button", Rml::Variant(0)}}); }
    static void nav(Rml::Element* at, int command) {
        at->DispatchEvent("navcommand", {{"command", Rml::Variant(command)}}, true, true);
    }
    // Opens the bar and activates its quit entry; the modal on top of the stack.
    Modal* open_quit() {
        bar_->show();
        click(entry(2));
        frame();
        // Gives null if another document is on top. The check below does not stop the test, so
        // callers have to assert the result before using it.
        auto* modal = dynamic_cast<Modal*>(nimbrel::ui::top_document());
        EXPECT_TRUE(modal);
        return modal;
    }
    // Runs the modal's action and lets its close finish.
    void settle() {
        // Closing takes real time, so frames run back to back would not finish it. Four frames
        // with 100 ms after each allow about 400 ms.
        for (int i = 0; i < 4; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // One more frame, so that the time slept last is acted on too.
        frame();
    }

    MenuBar* bar_ = nullptr;
    // Borrowed pointers in the order the windows were made; their number tells how often each
    // maker ran.
    std::vector<FakeWindow*> settings_, controls_;
};

TEST_F(PortMenuBar, EntriesAreTranslatedAndRebuiltInTheNewLanguage) {
    ASSERT_EQ(bar_->tab_bar()->tabs().size(), 3u);
    EXPECT_TRUE(bar_->persistent());
    EXPECT_FALSE(bar_->visible());
    const char* english[] = {"Settings", "Controls", "Quit"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bar_->tab_bar()->tabs()[size_t(i)].label, english[i]);

    // Only two of the three labels get a German text, so "Controls" has to stay English after the
    // rebuild.
    current_catalog()["common.settings"] = "Einstellungen";
    current_catalog()["common.quit"] = "Beenden";
    nimbrel::ui::rebuild_menu_bar();
    const char* german[] = {"Einstellungen", "Controls", "Beenden"};
    // Still three: a rebuild that added to the old entries would give six.
    ASSERT_EQ(bar_->tab_bar()->tabs().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bar_->tab_bar()->tabs()[size_t(i)].label, german[i]);
}

TEST_F(PortMenuBar, EachActivationOpensANewWindowAndItsCloseBringsTheBarBack) {
    // The second round shows that an entry works again after its window was closed, and that it
    // makes a new window.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bar_->show();
        click(entry(0));
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_EQ(settings_.size(), size_t(round + 1));
        EXPECT_EQ(nimbrel::ui::top_document(), settings_.back());
        EXPECT_TRUE(settings_.back()->visible());
        EXPECT_FALSE(bar_->visible()) << "suspended under the window";
        settings_.back()->close();
        EXPECT_TRUE(bar_->visible());
        frame();
    }
    // The addresses are only compared; the closed windows are not accessed through them.
    EXPECT_NE(settings_[0], settings_[1]);
    bar_->show();
    click(entry(1));
    ASSERT_EQ(controls_.size(), 1u);
    EXPECT_TRUE(settings_.size() == 2u);
    controls_[0]->close();
    EXPECT_TRUE(bar_->visible());
}

TEST_F(PortMenuBar, AnEntryWithoutAWindowDoesNothingAndLogsOnce) {
    // Covers both ways to have no window: no maker for settings, and a controls maker that returns
    // null.
    set_port_windows({nullptr, [] { return std::unique_ptr<nimbrel::ui::Document>(); }});
    LogCapture log;
    bar_->show();
    // Taken after the bar is shown, so any growth would come from the clicks.
    const size_t before = nimbrel::ui::stack_size();
    // The second round repeats both failures to show that each is logged only once.
    for (int i = 0; i < 2; ++i) {
        click(entry(0));
        click(entry(1));
    }
    EXPECT_EQ(nimbrel::ui::stack_size(), before);
    EXPECT_TRUE(bar_->visible());
    EXPECT_EQ(bar_->tab_bar()->selected_index(), -1);
    const std::vector<std::string> texts = log.texts();
    for (const char* text : {"The settings window is not available", "The controls window is not available"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
}

TEST_F(PortMenuBar, QuitModalAsksAndOnlyQuitEndsTheProgram) {
    Modal* modal = open_quit();
    ASSERT_TRUE(modal);
    EXPECT_EQ(bar_->tab_bar()->selected_index(), -1) << "the quit entry is not left selected";
    EXPECT_FALSE(bar_->visible());
    // The tests below reach the actions by index: 0 cancels and 1 quits.
    ASSERT_EQ(modal->actions().size(), 2u);
    EXPECT_TRUE(modal->window_element()->IsClassSet("light"));

    // Cancel, back and the menu command: the modal closes and the bar returns; nothing quits.
    const std::function<void(Modal*)> dismissals[] = {
        [this](Modal* m) { click(m->actions()[0]->element()); },
        [this](Modal* m) { nav(m->actions()[0]->element(), nimbrel::ui::NavBack); },
        [this](Modal* m) { nav(m->actions()[1]->element(), nimbrel::ui::NavMenu); },
    };
    for (const auto& dismiss : dismissals) {
        // The first pass uses the modal opened above. Each pass sets the pointer to null at its
        // end, since that modal is closed, and the next pass opens another.
        if (!modal) modal = open_quit();
        ASSERT_TRUE(modal);
        dismiss(modal);
        settle();
        EXPECT_TRUE(bar_->visible());
        EXPECT_EQ(nimbrel::ui::top_document(), bar_);
        EXPECT_EQ(g_recorded.quits, 0);
        EXPECT_EQ(pc_running, 1);
        modal = nullptr;
    }

    // Quit: the program's quit call once, the run flag cleared; the next frame is refused.
    modal = open_quit();
    ASSERT_TRUE(modal);
    click(modal->actions()[1]->element());
    // The count is read after this because the action and the close need frames to run.
    settle();
    EXPECT_EQ(g_recorded.quits, 1);
    EXPECT_EQ(pc_running, 0);
    // The run flag is tested before the installed service is called, so the frame is refused and
    // frames_begun stays 0.
    EXPECT_FALSE(hmts::begin_frame());
    EXPECT_EQ(g_recorded.frames_begun, 0);
}

} // namespace
