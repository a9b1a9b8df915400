// The theme bound to the engine test context with a synthetic "res/rml/theme.rcss" (day
// background #102030, night #405060), a fake clock, a fake setting and a fake game clock.
#pragma once

#include "engine_fixture.h"
#include "port/ui_theme/theme.h"
#include "port/ui_theme/theme_wipe.h"

namespace orv_test {

class ThemeTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void At(int hour, int minute) { minutes = hour * 60 + minute; }
    // A shown document with a frame, a label, a list and a select box.
    Rml::ElementDocument* ShowDocument(const std::string& id);
    // Advances the clock by `ms`, then updates the context and ticks the theme.
    void Tick(std::uint64_t ms = 16);
    Rml::ElementDocument* OverlayOf(Rml::ElementDocument* document);
    std::string RootValue(const char* name);

    std::uint64_t now = 1000;
    int minutes = 12 * 60;
    hmts::InterfaceTheme setting = hmts::InterfaceTheme::dynamic;
    bool shown = false; // what the document stack answers
};

} // namespace orv_test
