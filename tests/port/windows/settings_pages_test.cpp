// The settings pages: video rows (renderer, fullscreen, scale, frame limit, texture pack), the
// general page's data folder and modals, and the audio and gameplay rows.
#include "windows_fixture.h"

#include "framework/ui/bool_button.h"
#include "framework/ui/button.h"
#include "framework/ui/context_menu.h"
#include "framework/ui/nav_group.h"
#include "framework/ui/dropdown_button.h"
#include "framework/ui/modal.h"
#include "framework/ui/number_button.h"
#include "port/config/settings.h"
#include "port/config/settings_test_support.h"
#include "port/core/globals.h"
#include "port/data/data_folders.h"
#include "port/ui/catalog.h"
#include "port/windows/general_page.h"
#include "port/windows/settings_window.h"
#include "support/test_paths.h"

#include <SDL3/SDL.h>

#include <thread>

namespace {

using namespace orv_test;
using hmts::ui::SettingsWindow;
using hmts::ui::translate;
using nimbrel::ui::NavLeft;
using nimbrel::ui::NavRight;
using nimbrel::ui::SelectButton;

// Runs the video, audio and gameplay pages of the settings window against real settings. The usual
// path is to open the window at a tab, find a row by its catalogue key, focus it to fill the
// detail pane or press it, and then compare the stored setting with the text shown. Changing tabs
// replaces the rows, so row pointers are taken after the tab is chosen. A bullet in front of a
// shown value means that it differs from the default. Two tests shut the settings down, write
// their own file and load it again, to check how stored values come through loading.
class SettingsPagesTest : public WindowsTest {
protected:
    SettingsWindow* open_at(int tab) {
        SettingsWindow* w = open<SettingsWindow>();
        if (tab != 0) {
            EXPECT_TRUE(w->select_tab(tab));
            frame();
        }
        return w;
    }
    // The detail pane: the second page component.
    nimbrel::ui::Component& detail(SettingsWindow* w) { return *w->pages().at(1); }
    hmts::config::Settings& settings() { return hmts::config::settings(); }
};

TEST_F(SettingsPagesTest, RendererChoices) {
    // A renderer this platform does not offer reads back as automatic.
    hmts::config::shutdown_settings();
    // Written after the shutdown and before the load, so the unavailable renderer arrives through
    // the loader and not through a setter.
    orv::test::write_text(config_file(), R"({"version": 2, "video.renderer": "metal"})");
    hmts::config::load_settings(data_folder(), {});
    EXPECT_EQ(settings().video.renderer.get(), VANTOR_BACKEND_AUTO);

    // Tabs are chosen by index: 1 is video, 2 is audio and 3 is gameplay.
    SettingsWindow* w = open_at(1);
    SelectButton* renderer = row(w, "settings.video.renderer");
    EXPECT_EQ(shown_value(renderer), translate("settings.video.renderer.automatic"));
    // The choices are in the detail pane, which is filled when the row gets the focus.
    focus(renderer);
    // The layer's list D3D12, Vulkan, D3D11, Null on this platform: automatic, then Vulkan; the
    // Null backend (which would show as a second "automatic") is not a choice.
    const std::vector<std::string> expected = {translate("settings.video.renderer.automatic"), "Vulkan"};
    EXPECT_EQ(button_labels(detail(w)), expected);

    auto* vulkan = find_row<nimbrel::ui::ControlledButton>(*w, "Vulkan");
    ASSERT_NE(vulkan, nullptr);
    press(vulkan);
    EXPECT_EQ(settings().video.renderer.get(), VANTOR_BACKEND_VULKAN);
    // The press changes the setting in memory and marks the settings as unsaved.
    EXPECT_TRUE(settings().dirty());
    EXPECT_EQ(shown_value(renderer), kBullet + "Vulkan");
    vulkan->update();
    EXPECT_TRUE(vulkan->selected());

    struct Name {
        int value;
        std::string text;
    };
    // Names are given even for renderers this platform does not offer. Values 0 and 8 and the
    // unknown 42 read as automatic, so a number outside the table still yields a usable text.
    for (const Name& n :
         {Name{0, translate("settings.video.renderer.automatic")}, Name{1, "Direct3D 11"}, Name{2, "Direct3D 12"},
          Name{3, "Metal"}, Name{4, "Vulkan"}, Name{5, "OpenGL"}, Name{6, "OpenGL ES"}, Name{7, "WebGPU"},
          Name{8, translate("settings.video.renderer.automatic")},
          Name{42, translate("settings.video.renderer.automatic")}})
        EXPECT_EQ(hmts::ui::renderer_name(VantorBackend(n.value)), n.text) << n.value;
}

TEST_F(SettingsPagesTest, FullscreenAndTheWindowSizeRow) {
    auto& video = settings().video;
    SettingsWindow* w = open_at(1);
    SelectButton* fullscreen = row(w, "settings.video.fullscreen");
    SelectButton* size = row(w, "settings.video.window_size");
    press(fullscreen);
    EXPECT_EQ(video.windowMode.get(), 1);
    EXPECT_TRUE(marked(fullscreen));
    press(fullscreen);
    EXPECT_EQ(video.windowMode.get(), 0);

    // Any mode other than 0 must count as fullscreen: 2 shows as on, and the press at the end has
    // to store 0.
    video.windowMode.set(2, false);
    EXPECT_EQ(shown_value(fullscreen), kBullet + translate("common.on"));
    // Disabled in fullscreen: focusing or hovering it leaves the detail pane as it was.
    size->update();
    EXPECT_TRUE(size->disabled());
    // Focusing another row first gives the detail pane known contents to compare with after the
    // hover and the focus.
    focus(row(w, "settings.video.vsync"));
    const std::string before = text_of(detail(w).element());
    // Tries both ways of entering a row, the mouse and the focus, then runs a frame so that a
    // wrong change would have time to show.
    size->element()->DispatchEvent(Rml::EventId::Mouseover, {});
    size->element()->Focus();
    frame();
    EXPECT_EQ(text_of(detail(w).element()), before);
    press(fullscreen);
    EXPECT_EQ(video.windowMode.get(), 0) << "switching off stores 0";
}

TEST_F(SettingsPagesTest, InterfaceScaleAndFrameLimit) {
    auto& video = settings().video;
    SettingsWindow* w = open_at(1);
    SelectButton* scale = row(w, "settings.video.ui_scale.label");
    EXPECT_EQ(shown_value(scale), translate("settings.video.ui_scale.automatic"));
    focus(scale);
    const std::string automatic = translate("settings.video.ui_scale.automatic");
    // Automatic stands between 75% and 125%, in the place where 100% would be.
    EXPECT_EQ(button_labels(detail(w)),
              (std::vector<std::string>{"50%", "75%", automatic, "125%", "150%", "175%", "200%"}));
    auto* chosen = find_row<nimbrel::ui::ControlledButton>(*w, automatic);
    chosen->update();
    EXPECT_TRUE(chosen->selected());
    // The press stores the number itself, 125, and the row then shows it with the mark.
    press(find_row<nimbrel::ui::ControlledButton>(*w, "125%"));
    EXPECT_EQ(video.uiScale.get(), 125);
    EXPECT_EQ(shown_value(scale), kBullet + "125%");

    auto* limit = find_row<nimbrel::ui::NumberButton>(*w, translate("settings.video.frame_limit"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(shown_value(limit), "60 FPS");
    // One step is 5, so 60 becomes 65.
    nav(limit->element(), NavRight);
    EXPECT_EQ(video.maxFrameRate.get(), 65);
    // The limiter reads its own global, so storing the setting alone would not change the frame
    // rate.
    EXPECT_EQ(pc_frame_limit, 65) << "handed to the limiter at once";
    // Typed values are held to the maximum: 1500 becomes 1000, and a further step right stays
    // there.
    limit->commit_text("1500");
    EXPECT_EQ(video.maxFrameRate.get(), 1000);
    nav(limit->element(), NavRight);
    EXPECT_EQ(video.maxFrameRate.get(), 1000);
    // A step of 5 down from 3 would fall below zero, so it stops at 0.
    limit->commit_text("3");
    nav(limit->element(), NavLeft);
    EXPECT_EQ(video.maxFrameRate.get(), 0);
    EXPECT_EQ(shown_value(limit), kBullet + "0 FPS");
}

TEST_F(SettingsPagesTest, TexturePackReloadShowsTheCountNextFrame) {
    std::filesystem::create_directories(dir_.path() / "texture_pack");
    // Starts from a copy of the installed services and replaces only the two texture functions, so
    // the other services stay as they were.
    hmts::Services s = hmts::services();
    int loads = 0;
    // The counter is captured by reference, so this function must not be called once the test body
    // has ended. It reports three empty entries, and that is the count the row has to show.
    s.texture_load_pack = [&loads](const std::filesystem::path&, std::vector<hmts::TextureReplacement>& entries) {
        ++loads;
        entries.assign(3, hmts::TextureReplacement{});
    };
    s.texture_release = [](std::vector<hmts::TextureReplacement>& entries) { entries.clear(); };
    hmts::install_services(std::move(s));
    SettingsWindow* w = open_at(1);
    SelectButton* pack = row(w, "settings.video.texture_pack");
    EXPECT_EQ(shown_value(pack), hmts::ui::translate_format("settings.video.texture_pack_loaded", 0));
    focus(pack);
    press(find_row<nimbrel::ui::Button>(*w, translate("settings.video.texture_pack_reload")));
    // The pack is loaded during the press itself; only the text on the row waits for the next
    // frame.
    EXPECT_EQ(loads, 1);
    frame();
    // Reads the text straight from the element, so it is the frame that must have brought it up to
    // date.
    EXPECT_EQ(text_of(pack->value_element()), hmts::ui::translate_format("settings.video.texture_pack_loaded", 3));
}

TEST_F(SettingsPagesTest, VolumeAndGameplayRows) {
    auto& audio = settings().audio;
    auto& gameplay = settings().gameplay;
    SettingsWindow* w = open_at(2);
    auto* volume = find_row<nimbrel::ui::NumberButton>(*w, translate("settings.audio.master_volume"));
    ASSERT_NE(volume, nullptr);
    // The volume starts at its maximum of 100, so a step right changes nothing and the value stays
    // unmarked.
    nav(volume->element(), NavRight);
    EXPECT_EQ(audio.masterVolume.get(), 100);
    EXPECT_EQ(shown_value(volume), "100%") << "no mark at the default";
    nav(volume->element(), NavLeft);
    EXPECT_EQ(audio.masterVolume.get(), 95);
    EXPECT_EQ(shown_value(volume), kBullet + "95%");
    // A step left from 3 ends at 0 and not below, and a second step stays there.
    volume->commit_text("3");
    nav(volume->element(), NavLeft);
    EXPECT_EQ(audio.masterVolume.get(), 0);
    nav(volume->element(), NavLeft);
    EXPECT_EQ(audio.masterVolume.get(), 0);

    ASSERT_TRUE(w->select_tab(3));
    frame();
    // The setting is stored the other way round from how the row reads: disableGorbel true shows
    // as off, and the press that shows on stores false.
    gameplay.disableGorbel.set(true, false);
    SelectButton* gorbel = row(w, "settings.gameplay.gorbel");
    EXPECT_EQ(shown_value(gorbel), kBullet + translate("common.off"));
    press(gorbel);
    EXPECT_FALSE(gameplay.disableGorbel.get());
    EXPECT_EQ(shown_value(gorbel), translate("common.on"));

    gameplay.travelMoveOutChance.set(hmts::TravelMoveOutChance::ten, false);
    auto* move_out = find_row<nimbrel::ui::DropdownButton>(*w, translate("settings.gameplay.travel_move_out"));
    ASSERT_NE(move_out, nullptr);
    EXPECT_EQ(shown_value(move_out), kBullet + "10%");
    // The options exist only in the open menu, so it is opened before its items are read.
    move_out->toggle_menu();
    ASSERT_NE(move_out->menu(), nullptr);
    std::vector<std::string> options;
    for (const auto& item : move_out->menu()->group()->items()) options.push_back(text_of(item->element()));
    const std::vector<std::string> labels{"10%", "50%", translate("settings.gameplay.travel_move_out.default")};
    // Stops the test on a different count, since the loop below indexes both lists together.
    ASSERT_EQ(options.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_TRUE(options[i].ends_with(labels[i])) << options[i]; // the current one has a check icon
    // Index 2 is the third option, the default one, so the mark disappears after it is chosen.
    choose(move_out, 2);
    EXPECT_EQ(gameplay.travelMoveOutChance.get(), hmts::TravelMoveOutChance::standard);
    EXPECT_FALSE(marked(move_out));
}

// The 8-bit console's picture switch has no effect in this program: its row is disabled, takes no
// focus and does not change on a click or an activate, and the line under it tells why. The stored value
// stays, and the settings file keeps it when the window saves.
TEST_F(SettingsPagesTest, TheEightBitPictureSwitchIsDisabledWithItsReason) {
    hmts::config::shutdown_settings();
    orv::test::write_text(config_file(),
                          R"({"$version": 2, "gameplay.pillarboxQvn": false, "gameplay.fastText": false})");
    // Both switches are loaded as false: the first to show a stored value that differs from the
    // default, the second so that the press near the end turns it on.
    hmts::config::load_settings(data_folder(), {});
    ASSERT_FALSE(settings().gameplay.pillarboxQvn.get());

    SettingsWindow* w = open_at(3);
    SelectButton* qvn = row(w, "settings.gameplay.qvn_aspect");
    ASSERT_NE(qvn, nullptr);
    qvn->update();
    EXPECT_TRUE(qvn->disabled());
    EXPECT_TRUE(qvn->element()->IsPseudoClassSet("disabled"));
    EXPECT_EQ(shown_value(qvn), kBullet + translate("common.off")) << "the stored value, marked as changed";
    EXPECT_FALSE(qvn->focus()) << "the navigation passes it by";
    // Sends a real click event as well as the press helper, so both ways of working the row are
    // tried.
    qvn->element()->DispatchEvent(Rml::EventId::Click, {{"button", Rml::Variant(0)}});
    press(qvn);
    EXPECT_FALSE(settings().gameplay.pillarboxQvn.get()) << "a click or an activate changes nothing";
    // The settings must still count as unchanged here, or closing the window would write the file
    // because of a disabled row.
    EXPECT_FALSE(settings().dirty());

    // The reason: the next element in the row's pane, in the catalogue's words.
    Rml::Element* note = qvn->element()->GetNextSibling();
    ASSERT_NE(note, nullptr);
    const std::string reason = translate("settings.gameplay.qvn_aspect_unavailable");
    // Guards the comparison below: if the lookup only gave back the key, the note and the reason
    // could match without any real text.
    EXPECT_NE(reason, "settings.gameplay.qvn_aspect_unavailable") << "the English catalogue has the text";
    EXPECT_EQ(text_of(note), reason);

    // Another change saves the file; the switch's key is written as it was read.
    press(row(w, "settings.gameplay.fast_text"));
    // Closing writes the file because the fast text row changed. The disabled switch must come out
    // as false, neither dropped nor returned to its default.
    close(w);
    const auto saved = orv::test::read_json(config_file());
    EXPECT_FALSE(saved.at("gameplay.pillarboxQvn").get<bool>());
    EXPECT_TRUE(saved.at("gameplay.fastText").get<bool>());
}

} // namespace
