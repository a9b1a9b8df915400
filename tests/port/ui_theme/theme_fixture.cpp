/*
 * Connects the theme's hooks to plain fields of the fixture, so a test steers the theme by writing
 * a field and calling Tick. SetUp puts the style sheet in place but leaves binding to the test,
 * which can set the time first. ShowDocument and Tick then drive the documents, the context and
 * the theme together.
 */
#include "theme_fixture.h"

namespace orv_test {

void ThemeTest::SetUp() {
    EngineTest::SetUp();
    files.files["res/rml/theme.rcss"] = R"(
        .theme-day { --color-background: #102030; --color-text: #010203; --color-accent: #0a0b0c; }
        .theme-night { --color-background: #405060; --color-text: #f1f2f3; --color-accent: #a0b0c0; }
        .frame { opacity: 1; }
    )";
    // Theme state is global and would otherwise carry over from an earlier test.
    hmts::ui::reset_theme();
    hmts::ui::ThemeHooks hooks;
    hooks.ticks_ms = [this] { return now; };
    hooks.setting = [this] { return setting; };
    hooks.game_minutes = [this] { return std::optional<int>(minutes); };
    hooks.any_document_shown = [this] { return shown; };
    hmts::ui::set_theme_hooks(hooks);
}

void ThemeTest::TearDown() {
    hmts::ui::reset_theme();
    // The hooks capture this, so they are dropped before the fixture is destroyed.
    hmts::ui::set_theme_hooks({});
    EngineTest::TearDown();
}

Rml::ElementDocument* ThemeTest::ShowDocument(const std::string& id) {
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory(
        "<rml><head><style>body { display: block; } div, p { display: block; }</style></head><body id='" + id +
            "'><div class='frame' id='frame' open=''><p id='label'>Settings</p><div id='list'><p>one</p><p>two</p>"
            "</div><select id='choice'><option value='a'>A</option><option value='b'>B</option></select></div>"
            "</body></rml>",
        "mem/" + id + ".rml");
    if (doc) doc->Show();
    shown = true;
    return doc;
}

void ThemeTest::Tick(std::uint64_t ms) {
    now += ms;
    // The context goes first, so the theme works on documents that are already updated for this
    // frame.
    context->Update();
    hmts::ui::tick_theme();
}

Rml::ElementDocument* ThemeTest::OverlayOf(Rml::ElementDocument* document) {
    hmts::ui::ThemeWipeLayer* layer = hmts::ui::find_wipe_layer(document);
    return layer ? layer->overlay : nullptr;
}

std::string ThemeTest::RootValue(const char* name) {
    const Rml::Property* p = context->GetRootElement()->GetProperty(name);
    return p ? p->Get<Rml::String>() : std::string();
}

} // namespace orv_test
