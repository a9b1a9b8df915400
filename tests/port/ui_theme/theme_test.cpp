// The theme on fake clocks: the looks from the style sheet, the choice by setting and time of
// day, the wipe's timing (start, 15 s, settling, stalls, dropping) and its mask texts.
#include "port/core/globals.h"
#include "theme_fixture.h"

#include <cmath>

namespace orv_test {
namespace {

using hmts::InterfaceTheme;
namespace ui = hmts::ui;

class Theme : public ThemeTest {
protected:
    // Moves in ticks of 250 ms because a longer gap counts as a stall and would not advance the
    // wipe. A time that is not a multiple of 250 is rounded up: 7250 gives 29 ticks, while 3100
    // would give 13 and so 3250 ms.
    void Steps(std::uint64_t ms) {
        for (std::uint64_t done = 0; done < ms; done += 250) Tick(250);
    }
};

TEST_F(Theme, LooksAreReadFromTheSheetAndWrittenOnTheRoot) {
    At(12, 0);
    // Binding alone writes the look on the root; no tick is needed before the values below are
    // read.
    ui::bind_theme(context);
    EXPECT_FALSE(ui::theme_is_night());
    EXPECT_EQ(RootValue("--color-background"), "#102030");
    EXPECT_EQ(RootValue("--color-accent"), "#0a0b0c");
    EXPECT_EQ(ui::theme_colors(), (ui::ThemeColor{16, 32, 48, 255}));
    // Red sits in the highest byte and alpha in the lowest, so #102030 with full alpha becomes
    // 0x102030FF.
    EXPECT_EQ(ui::theme_background_rgba(), 0x102030FFu);
    Rml::ElementDocument* doc = ShowDocument("a");
    // Computed values are resolved in the context's update, so one has to run before the colour is
    // read.
    context->Update();
    EXPECT_EQ(doc->GetComputedValues().color(), Rml::Colourb(1, 2, 3)) << "the root's colour is var(--color-text)";
    int rows_read = 0;
    // Adds 1 for a row with day text. The fixture's sheet sets background, text and accent, hence
    // 3.
    for (const ui::ThemeProperty& row : ui::theme_properties()) rows_read += !row.day.empty();
    EXPECT_EQ(rows_read, 3) << "rows the sheet does not define keep empty text";
    setting = InterfaceTheme::night;
    Tick();
    EXPECT_EQ(RootValue("--color-background"), "#405060");
    EXPECT_EQ(ui::theme_colors(), (ui::ThemeColor{64, 80, 96, 255}));
}

TEST_F(Theme, TheTimeOfDayChoosesTheLook) {
    struct Case {
        int hour, minute;
        bool night, window;
    };
    // The cases sit on both sides of the limits. Day runs from minute 360 to 1199, and the switch
    // windows cover five minutes each: 06:04 is 364 and inside, 06:05 is 365 and outside.
    const Case cases[] = {{5, 59, true, false}, {6, 0, false, true},    {6, 4, false, true},
                          {6, 5, false, false}, {19, 59, false, false}, {20, 0, true, true},
                          {20, 4, true, true},  {20, 5, true, false},   {0, 0, true, false}};
    for (const Case& c : cases) {
        const int m = c.hour * 60 + c.minute;
        EXPECT_EQ(ui::is_night_time(m), c.night) << c.hour << ":" << c.minute;
        EXPECT_EQ(ui::in_theme_switch_window(m), c.window) << c.hour << ":" << c.minute;
    }
    At(5, 59);
    ui::bind_theme(context);
    EXPECT_TRUE(ui::theme_is_night()) << "05:59 is night";
}

TEST_F(Theme, TheTimeOfDayComesFromTheGameClockOrTheConsoleClockWithItsOverrides) {
    At(13, 14);
    EXPECT_EQ(ui::time_of_day_minutes(), 13 * 60 + 14) << "the game clock's time when it holds one";
    ui::ThemeHooks hooks;
    // An empty optional says that the game clock holds no time, which sends the query on to the
    // console clock.
    hooks.game_minutes = [] { return std::optional<int>(); };
    ui::set_theme_hooks(hooks); // the console OS clock of the defaults
    pc_override_hour = 7;
    pc_override_minute = 30;
    EXPECT_EQ(ui::time_of_day_minutes(), 7 * 60 + 30);
    pc_override_minute = -1;
    // Without a minute override the minutes come from the running clock and cannot be predicted,
    // so the division keeps just the hour.
    EXPECT_EQ(ui::time_of_day_minutes() / 60, 7) << "the hour override alone";
    // The overrides are globals that the fixture does not restore. Both must be back at -1,
    // meaning no override, before the next test.
    pc_override_hour = -1;
}

TEST_F(Theme, SixOClockWithADocumentShownWipesForFifteenSeconds) {
    At(5, 59);
    ui::bind_theme(context);
    Rml::ElementDocument* doc = ShowDocument("a");
    // A tick at 05:59 with a document shown starts nothing, because the target is still the night
    // look.
    Tick();
    EXPECT_TRUE(ui::theme_is_night());
    EXPECT_FALSE(ui::theme_wipe_progress());
    At(6, 0);
    Tick();
    // This has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(ui::theme_wipe_progress());
    EXPECT_FLOAT_EQ(*ui::theme_wipe_progress(), 0);
    EXPECT_TRUE(ui::theme_is_night()) << "the old look stays on the root during the wipe";
    Rml::ElementDocument* overlay = OverlayOf(doc);
    ASSERT_NE(overlay, nullptr);
    // The new look is set on the overlay itself, so it can differ from the root, which the
    // document below still inherits from.
    EXPECT_EQ(overlay->GetProperty("--color-background")->Get<Rml::String>(), "#102030") << "the new look";
    EXPECT_EQ(RootValue("--color-background"), "#405060");
    ASSERT_NE(doc->GetLocalProperty("mask-image"), nullptr) << "the document carries the wipe's mask";
    ASSERT_NE(overlay->GetLocalProperty("mask-image"), nullptr);
    Rml::Element* root = context->GetRootElement();
    for (int i = 0; i < root->GetNumChildren(); ++i)
        if (root->GetChild(i) == doc) EXPECT_EQ(root->GetChild(i + 1), overlay) << "the overlay lies directly above";

    // Clearing the log limits the counts to the one render that follows.
    render.ClearLog();
    context->Render();
    EXPECT_EQ(render.Count("SaveLayerAsMaskImage"), 2) << "both masks go through mask images";
    EXPECT_GE(render.Count("CompositeLayers"), 2);

    // 30 ticks of 250 ms make 7500 of 15000 ms, which is 0.5.
    Steps(7500);
    EXPECT_NEAR(*ui::theme_wipe_progress(), 0.5f, 1e-4);
    // 29 more ticks stop at 14750 ms, one tick short of the end, to show that the root has not
    // changed early.
    Steps(7250);
    EXPECT_NEAR(*ui::theme_wipe_progress(), 14750.0f / 15000, 1e-4);
    EXPECT_TRUE(ui::theme_is_night());
    Tick(250);
    EXPECT_FALSE(ui::theme_is_night()) << "15 s: the day look";
    EXPECT_FLOAT_EQ(*ui::theme_wipe_progress(), 1);
    EXPECT_EQ(RootValue("--color-background"), "#102030");
    Tick(250);
    EXPECT_FLOAT_EQ(*ui::theme_wipe_progress(), 1) << "held for 400 ms";
    EXPECT_NE(OverlayOf(doc), nullptr);
    // 250 + 150 ms reaches the 400 ms hold exactly, and the overlay and masks go in that tick.
    Tick(150);
    EXPECT_FALSE(ui::theme_wipe_progress()) << "settled";
    EXPECT_EQ(OverlayOf(doc), nullptr);
    EXPECT_EQ(doc->GetLocalProperty("mask-image"), nullptr) << "the mask is taken off";
}

TEST_F(Theme, WithoutAShownDocumentTheSwitchWaitsUntilTheWindowCloses) {
    At(5, 59);
    ui::bind_theme(context);
    // No document is opened here, so the fixture's shown field stays false and the wipe has
    // nothing to run over.
    for (int minute : {0, 2, 4}) {
        At(6, minute);
        Tick();
        EXPECT_TRUE(ui::theme_is_night()) << "06:0" << minute;
        EXPECT_FALSE(ui::theme_wipe_progress());
    }
    At(6, 5);
    Tick();
    EXPECT_FALSE(ui::theme_is_night()) << "06:05: day at once";
    EXPECT_FALSE(ui::theme_wipe_progress());
}

TEST_F(Theme, StartingAtTwentyPastTwoMinutesStartsInDayAndWipesOnceADocumentShows) {
    // 20:02 already counts as night, so the day look seen after binding comes from the switch
    // window and not from the time alone.
    At(20, 2);
    ui::bind_theme(context);
    EXPECT_FALSE(ui::theme_is_night()) << "a start inside the window shows the old look";
    Tick();
    EXPECT_FALSE(ui::theme_wipe_progress());
    ShowDocument("a");
    Tick();
    ASSERT_TRUE(ui::theme_wipe_progress());
    // 60 ticks reach 15000 ms exactly, and the root changes its look in the last of them.
    Steps(15000);
    EXPECT_TRUE(ui::theme_is_night());
}

TEST_F(Theme, FixedSettingsSwitchAtOnce) {
    setting = InterfaceTheme::day;
    // 20:00 with a document shown is a moment at which the dynamic setting would wipe, so the
    // missing wipe is due to the fixed setting.
    At(20, 0);
    ui::bind_theme(context);
    ShowDocument("a");
    Tick();
    EXPECT_FALSE(ui::theme_is_night());
    setting = InterfaceTheme::night;
    Tick();
    EXPECT_TRUE(ui::theme_is_night());
    EXPECT_FALSE(ui::theme_wipe_progress()) << "no wipe for the fixed settings";
}

TEST_F(Theme, AStallDoesNotAdvanceTheWipe) {
    At(5, 59);
    ui::bind_theme(context);
    ShowDocument("a");
    At(6, 0);
    Tick();
    // 12 ticks of 250 ms give 3000 / 15000 = 0.2.
    Steps(3000);
    const float before = *ui::theme_wipe_progress();
    EXPECT_NEAR(before, 0.2f, 1e-4);
    struct Case {
        std::uint64_t gap;
        float advance;
    };
    // A gap of 250 ms still counts and adds 1/60. At 251 ms the whole gap is discarded rather than
    // cut down to 250. Progress is compared with its value just before the tick, so the cases do
    // not depend on each other.
    for (const Case c : {Case{10000, 0}, Case{250, 250.0f / 15000}, Case{251, 0}}) {
        const float at = *ui::theme_wipe_progress();
        Tick(c.gap);
        EXPECT_NEAR(*ui::theme_wipe_progress() - at, c.advance, 1e-5) << "gap " << c.gap;
    }
}

TEST_F(Theme, ReturningToTheOldTargetDropsTheWipe) {
    At(5, 59);
    ui::bind_theme(context);
    Rml::ElementDocument* doc = ShowDocument("a");
    At(6, 1);
    Tick();
    Steps(1000);
    ASSERT_NE(OverlayOf(doc), nullptr);
    // Night is the look still on the root, so the target matches it again. The wipe ends in one
    // tick, without the hold that follows a finished one.
    setting = InterfaceTheme::night;
    Tick();
    EXPECT_TRUE(ui::theme_is_night());
    EXPECT_FALSE(ui::theme_wipe_progress());
    EXPECT_EQ(OverlayOf(doc), nullptr);
    EXPECT_EQ(doc->GetLocalProperty("mask-image"), nullptr);
}

TEST_F(Theme, MaskTexts) {
    struct Case {
        float position, width;
        bool keep;
        const char* text;
    };
    // The ramp runs from position to position + width, and keep decides which side is opaque. Ends
    // outside 0 to 100% are clamped and take the alpha the ramp has there: from 0.8 with width
    // 0.5, the alpha at 100% is 0.2 / 0.5 = 0.4, and 0.4 * 255 = 102, or 66 in hex.
    const Case cases[] = {
        {0.25f, 0.5f, true, "linear-gradient(315deg, #00000000 25.00%, #000000ff 75.00%)"},
        {0.25f, 0.5f, false, "linear-gradient(315deg, #000000ff 25.00%, #00000000 75.00%)"},
        {-0.5f, 0.5f, true, "linear-gradient(315deg, #000000ff 0.00%, #000000ff 0.00%)"},
        {1.0f, 0.5f, true, "linear-gradient(315deg, #00000000 100.00%, #00000000 100.00%)"},
        {0.8f, 0.5f, true, "linear-gradient(315deg, #00000000 80.00%, #00000066 100.00%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::theme_wipe_mask(c.position, c.width, c.keep), c.text);
    // The ramp starts wholly before the gradient, at -0.5 with width 0.5, and ends wholly past it
    // at 1.
    EXPECT_EQ(ui::theme_wipe_masks(0).document, "linear-gradient(315deg, #000000ff 0.00%, #000000ff 0.00%)")
        << "opaque at the start";
    EXPECT_EQ(ui::theme_wipe_masks(1).document, "linear-gradient(315deg, #00000000 100.00%, #00000000 100.00%)")
        << "transparent at the end";
    // Halfway, the position is midway between -0.5 and 1, which is 0.25. The overlay takes the
    // opposite side of the same ramp, so it appears where the document fades.
    EXPECT_EQ(ui::theme_wipe_masks(0.5f).overlay, ui::theme_wipe_mask(0.25f, 0.5f, false)) << "e(0.5) = 0.25";
}

} // namespace
} // namespace orv_test
