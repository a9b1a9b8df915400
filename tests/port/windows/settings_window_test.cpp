// The settings window: pages built on entry, saving on close only when something changed, rows
// disabled by overrides, and the window-size editor's presets, fields, apply and pending mark.
#include "windows_fixture.h"

#include "framework/config/var_base.h"
#include "framework/ui/bool_button.h"
#include "framework/ui/dropdown_button.h"
#include "framework/ui/pane.h"
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/config/settings_test_support.h"
#include "port/ui/catalog.h"
#include "port/windows/resolution_editor.h"
#include "port/windows/settings_window.h"

namespace {

using namespace orv_test;
using hmts::ui::ResolutionPreset;
using hmts::ui::SettingsWindow;
using hmts::ui::translate;
using nimbrel::ui::NavActivate;
using nimbrel::ui::NavLeft;
using nimbrel::ui::NavRight;
using nimbrel::ui::SelectButton;

// Tests the settings window itself: when its pages are built, when closing writes the file, how an
// overridden row behaves and how the window-size editor works. The desktop size comes from
// g_desktop through a replaceable source, so the preset list does not depend on the machine
// running the tests. SetUp makes it 1920 x 1080, and PresetsFollowTheDesktop changes it for each
// case. The editor keeps a draft size apart from the settings: rows show the draft as pending,
// apply copies it into the settings, and closing the window drops it.
std::optional<hmts::ui::DesktopMode> g_desktop;
std::optional<hmts::ui::DesktopMode> fake_desktop() { return g_desktop; }

class SettingsWindowTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        g_desktop = hmts::ui::DesktopMode{1920, 1080};
        hmts::ui::set_desktop_mode_source(&fake_desktop);
    }
    void TearDown() override {
        // Takes the fake out before the base fixture is torn down, so later tests do not read this
        // desktop size.
        hmts::ui::set_desktop_mode_source(nullptr);
        WindowsTest::TearDown();
    }
    hmts::config::Settings& settings() { return hmts::config::settings(); }
};

TEST_F(SettingsWindowTest, PagesAreBuiltWhenTheirTabIsEntered) {
    SettingsWindow* w = open<SettingsWindow>();
    ASSERT_EQ(w->tab_bar()->tabs().size(), 4u);
    EXPECT_NE(row(w, "settings.data.folder"), nullptr);
    // The row helper gives null for a row that is not built, so null here means that the page does
    // not exist yet.
    EXPECT_EQ(row(w, "settings.video.renderer"), nullptr) << "the video page waits for its tab";
    EXPECT_EQ(row(w, "settings.audio.master_volume"), nullptr);

    ASSERT_TRUE(w->select_tab(1));
    frame();
    EXPECT_EQ(row(w, "settings.data.folder"), nullptr);
    SelectButton* renderer = row(w, "settings.video.renderer");
    ASSERT_NE(renderer, nullptr);
    // The same tab again touches nothing: the same rows, the focus where it was.
    focus(renderer);
    // Remembers the element itself, since a rebuilt pane could show the same content and still
    // have lost the rows and the focus.
    Rml::Element* first_pane = w->pages().front()->element();
    // Choosing the current tab returns false, which tells the caller that nothing was rebuilt.
    EXPECT_FALSE(w->select_tab(1));
    frame();
    EXPECT_EQ(w->pages().front()->element(), first_pane);
    EXPECT_EQ(row(w, "settings.video.renderer"), renderer);
    EXPECT_TRUE(renderer->element()->IsPseudoClassSet("focus"));

    // Goes through the other pages and back to the first, so the general page has been left and
    // must be built a second time.
    for (int tab : {2, 3, 0}) {
        ASSERT_TRUE(w->select_tab(tab));
        frame();
    }
    EXPECT_NE(row(w, "settings.data.folder"), nullptr) << "the general page is rebuilt on entry";
    EXPECT_EQ(w->pages().size(), 2u) << "control pane and detail pane";
}

TEST_F(SettingsWindowTest, ClosingSavesOnlyWhatChanged) {
    // Saves once up front, so there is a file whose contents and write time can be compared
    // afterwards.
    ASSERT_TRUE(hmts::config::save_settings());
    const std::string before = orv::test::read_text(config_file());
    ASSERT_FALSE(before.empty());
    const auto stamp = std::filesystem::last_write_time(config_file());

    SettingsWindow* w = open<SettingsWindow>();
    // Visits each remaining tab, because building a page's rows must not count as a change to the
    // settings.
    for (int tab : {1, 2, 3}) {
        ASSERT_TRUE(w->select_tab(tab));
        frame();
    }
    close(w);
    EXPECT_EQ(orv::test::read_text(config_file()), before);
    // Equal text would not reveal a file rewritten with the same contents; the write time does.
    EXPECT_EQ(std::filesystem::last_write_time(config_file()), stamp) << "an untouched window writes nothing";

    w = open<SettingsWindow>();
    SelectButton* skip = row(w, "settings.startup.skip_prelaunch");
    ASSERT_NE(skip, nullptr);
    press(skip);
    // The setting changes with the press, while the file is only checked after the window has
    // closed.
    EXPECT_TRUE(settings().backend.skipPrelaunch.get()) << "the row writes at once";
    EXPECT_TRUE(marked(skip));
    close(w);
    EXPECT_TRUE(orv::test::read_json(config_file()).at("backend.skipPrelaunch").get<bool>());
}

TEST_F(SettingsWindowTest, OverriddenSettingRowIsDisabled) {
    nimbrel::config::OverrideSource command_line("command line", 100, false);
    // The override holds the value at false, so the press below would show as true if the disabled
    // row let it through.
    settings().gameplay.fastText.override_from(command_line, false);
    SettingsWindow* w = open<SettingsWindow>();
    ASSERT_TRUE(w->select_tab(3));
    frame();
    SelectButton* fast = row(w, "settings.gameplay.fast_text");
    SelectButton* acres = row(w, "settings.gameplay.borderless_acres");
    ASSERT_NE(fast, nullptr);
    fast->update();
    // The neighbouring row has no override and serves as the control: only the overridden row may
    // be disabled, not the whole page.
    acres->update();
    EXPECT_TRUE(fast->element()->IsPseudoClassSet("disabled"));
    EXPECT_FALSE(acres->element()->IsPseudoClassSet("disabled"));
    press(fast);
    EXPECT_FALSE(settings().gameplay.fastText.get()) << "a disabled row changes nothing";
    // The override source is a local of this test, so it is unlinked before it goes out of scope
    // and the settings are left without it.
    settings().gameplay.fastText.unlink(command_line);
}

TEST_F(SettingsWindowTest, PresetsFollowTheDesktop) {
    using P = std::vector<ResolutionPreset>;
    struct Case {
        std::optional<hmts::ui::DesktopMode> desktop;
        P expected;
    };
    // A table size is kept only if both its width and its height fit the desktop. At 1366 x 768,
    // 1280 x 720 stays but 1152 x 864 goes because 864 is more than 768. At 1000 x 700, 960 x 720
    // goes because of its height, and the desktop's own size is added at the end. With no known
    // desktop the full table of 14 is offered and none is marked.
    const Case cases[] = {
        {hmts::ui::DesktopMode{1920, 1080}, P{{640, 480},
                                              {800, 600},
                                              {960, 720},
                                              {1024, 768},
                                              {1152, 864},
                                              {1280, 720},
                                              {1280, 960},
                                              {1366, 768},
                                              {1400, 1050},
                                              {1600, 900},
                                              {1920, 1080, true}}},
        {hmts::ui::DesktopMode{1366, 768},
         P{{640, 480}, {800, 600}, {960, 720}, {1024, 768}, {1280, 720}, {1366, 768, true}}},
        // A desktop size that is no table entry is added once, marked.
        {hmts::ui::DesktopMode{1000, 700}, P{{640, 480}, {800, 600}, {1000, 700, true}}},
        {std::nullopt, P{{640, 480},
                         {800, 600},
                         {960, 720},
                         {1024, 768},
                         {1152, 864},
                         {1280, 720},
                         {1280, 960},
                         {1366, 768},
                         {1400, 1050},
                         {1600, 900},
                         {1600, 1200},
                         {1920, 1080},
                         {2560, 1440},
                         {3840, 2160}}},
    };
    for (const Case& c : cases) {
        // The presets are worked out from the source on each call, so setting the global is enough
        // to switch cases.
        g_desktop = c.desktop;
        EXPECT_EQ(hmts::ui::resolution_presets(), c.expected) << (c.desktop ? c.desktop->width : 0);
    }
    // The third member marks the desktop's own size, and only then does the label get the suffix.
    EXPECT_EQ(hmts::ui::preset_label({1920, 1080, true}),
              "1920 x 1080" + translate("settings.video.resolution.desktop_suffix"));
    EXPECT_EQ(hmts::ui::preset_label({800, 600, false}), "800 x 600");
}

TEST_F(SettingsWindowTest, WindowSizeEditor) {
    auto& video = settings().video;
    // The accessor gives a reference to a shared flag. It is cleared here so that finding it set
    // later can only come from this test.
    hmts::config::window_size_pending() = false;
    // 1366 x 768 is one of the presets for this desktop but not the default size, so the editor
    // starts on a preset while the row carries the mark.
    video.windowWidth.set(1366, false);
    video.windowHeight.set(768, false);
    SettingsWindow* w = open<SettingsWindow>();
    ASSERT_TRUE(w->select_tab(1));
    frame();
    SelectButton* size = row(w, "settings.video.window_size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(shown_value(size), kBullet + "1366 x 768") << "modified: not the default size";
    focus(size);
    auto* presets = all_of<hmts::ui::ResolutionDropdown>(*w).at(0);
    auto fields = all_of<hmts::ui::ConditionalNumberButton>(*w);
    ASSERT_EQ(fields.size(), 2u);
    // A configured preset: selected, the fields hidden.
    presets->update();
    EXPECT_EQ(presets->props().value, "1366 x 768");
    // The number fields exist from the start and are only hidden, so the pointers can be used
    // again once custom is chosen.
    EXPECT_FALSE(fields[0]->shown());

    // Custom shows the fields with the last size; the width steps by 16 without snapping.
    const int custom = 11;
    // The 1920 x 1080 desktop gives eleven presets at indices 0 to 10, so custom comes last at 11
    // and there are twelve options.
    nimbrel::ui::DropdownButton::Props props =
        hmts::ui::ResolutionDropdown::make_props(hmts::ui::resolution_presets(), nullptr);
    ASSERT_EQ(props.options.size(), size_t(custom + 1));
    EXPECT_EQ(props.options.back().label, translate("settings.video.resolution.custom"));
    // Whether a state starts as custom depends on the size being in the list: 1366 x 768 is, 1300
    // x 768 is not.
    auto state = hmts::ui::make_resolution_state(hmts::ui::resolution_presets(), 1366, 768);
    EXPECT_FALSE(state->custom);
    EXPECT_TRUE(hmts::ui::make_resolution_state(hmts::ui::resolution_presets(), 1300, 768)->custom);
    // These props work on a state of their own, so calling the setter here leaves the open window
    // alone.
    auto picks = hmts::ui::ResolutionDropdown::make_props(hmts::ui::resolution_presets(), state);
    picks.setter(custom);
    EXPECT_TRUE(state->custom);
    EXPECT_EQ(picks.getter(), custom);
    picks.setter(custom + 1);
    EXPECT_TRUE(state->custom) << "an index past custom changes nothing";
    // Picking a preset copies its size into the state and leaves custom: index 0 is 640 x 480.
    picks.setter(0);
    EXPECT_EQ(state->width, 640);
    EXPECT_FALSE(state->custom);

    // The window's own dropdown: custom shows the fields with the last size.
    choose(presets, custom);
    frame();
    EXPECT_TRUE(fields[0]->shown());
    EXPECT_FALSE(fields[0]->disabled());
    EXPECT_EQ(shown_value(fields[0]), "1366 px");
    nav(fields[0]->element(), NavRight);
    // 1366 plus 16 is 1382, and the next step gives 1398. Snapping to multiples of 16 would have
    // given 1376 first. The mark appears because the draft now differs from the configured width.
    EXPECT_EQ(shown_value(fields[0]), kBullet + "1382 px");
    nav(fields[0]->element(), NavRight);
    EXPECT_EQ(shown_value(fields[0]), kBullet + "1398 px");
    EXPECT_EQ(video.windowWidth.get(), 1366) << "only apply writes the settings";
    // The row shows the draft, not the stored size, and the suffix tells that it has not been
    // applied.
    EXPECT_EQ(shown_value(size), kBullet + "1398 x 768" + translate("settings.video.resolution.pending_suffix"));

    // Kept across tabs.
    ASSERT_TRUE(w->select_tab(2));
    frame();
    ASSERT_TRUE(w->select_tab(1));
    frame();
    // Leaving the tab replaced the page, so the row and, further down, the fields are looked up
    // again; only the draft itself is carried over.
    size = row(w, "settings.video.window_size");
    EXPECT_EQ(shown_value(size), kBullet + "1398 x 768" + translate("settings.video.resolution.pending_suffix"));
    focus(size);
    fields = all_of<hmts::ui::ConditionalNumberButton>(*w);
    EXPECT_TRUE(fields[0]->shown()) << "custom survives the tab switch";
    // 7680 is the largest width, so a further step of 16 has no effect.
    fields[0]->commit_text("7680");
    nav(fields[0]->element(), NavRight);
    EXPECT_EQ(shown_value(fields[0]), kBullet + "7680 px") << "the maximum stays";
    // Goes back to the earlier draft, which is the size that apply is expected to store.
    fields[0]->commit_text("1398");

    // Apply writes both and raises the resize flag; the pending mark goes.
    auto* apply = find_row<nimbrel::ui::Button>(*w, translate("common.apply"));
    ASSERT_NE(apply, nullptr);
    apply->element()->DispatchEvent(Rml::EventId::Click, {{"button", Rml::Variant(0)}});
    // Only the width was edited, yet apply stores the height of the draft too, here the unchanged
    // 768.
    EXPECT_EQ(video.windowWidth.get(), 1398);
    EXPECT_EQ(video.windowHeight.get(), 768);
    EXPECT_TRUE(hmts::config::window_size_pending());
    // The suffix goes because draft and settings agree again; the bullet stays because the size
    // still is not the default.
    EXPECT_EQ(shown_value(size), kBullet + "1398 x 768");

    // A reopened window starts from the configured size again.
    fields[0]->commit_text("2000");
    // Closes with 2000 typed but not applied, so the new window must show 1398 and not the dropped
    // draft.
    close(w);
    w = open<SettingsWindow>();
    ASSERT_TRUE(w->select_tab(1));
    frame();
    EXPECT_EQ(shown_value(row(w, "settings.video.window_size")), kBullet + "1398 x 768");
}

} // namespace
