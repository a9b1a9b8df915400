/*
 * Puts up a single loading page on the document stack and changes its text line as work moves on.
 * The stack owns the page; a global pointer here only finds it again, so repeated show calls reuse
 * it. Hiding or destroying the page clears that pointer, after which the next show builds a new
 * one.
 */
#include "port/prelaunch/loading_screen.h"

#include "framework/ui/document_stack.h"
#include "port/ui/catalog.h"

namespace hmts::ui {

namespace {

LoadingScreen* g_screen = nullptr;

} // namespace

std::string loading_markup() {
    return R"(<rml>
<head>
<link type="text/rcss" href="res/rml/theme.rcss"/>
<link type="text/rcss" href="res/rml/controls.rcss"/>
<link type="text/rcss" href="res/rml/scrolling_background.rcss"/>
<link type="text/rcss" href="res/rml/prelaunch.rcss"/>
</head>
<body class="loading">
<div class="background"><scrolling-pattern id="background-pattern"/></div>
<content id="root">
<menu><hero><img src="res/logos/windows.png"/></hero></menu>
<div id="loading-line"></div>
</content>
</body>
</rml>
)";
}

LoadingScreen::LoadingScreen() : nimbrel::ui::Document(loading_markup(), false, 0x10) {
    Rml::ElementDocument* root = element();
    background_ = std::make_unique<ScrollingBackground>(root ? root->GetElementById("background-pattern") : nullptr,
                                                        ScrollingBackground::kTexture);
    if (root) line_ = root->GetElementById("loading-line");
}

// The pattern is built on an element of this document, so it goes before the base class tears the
// document down.
LoadingScreen::~LoadingScreen() {
    if (g_screen == this) g_screen = nullptr;
    background_.reset();
}

void LoadingScreen::show() {
    nimbrel::ui::Document::show();
    if (Rml::ElementDocument* root = element()) {
        root->SetAttribute("open", "");
        if (Rml::Element* content = root->GetElementById("root")) content->SetAttribute("open", "");
    }
}

void LoadingScreen::update() {
    Rml::ElementDocument* root = element();
    if (background_) background_->rebuild(root ? root->GetContext() : nullptr);
    nimbrel::ui::Document::update();
}

// Escaped, so a file name with an ampersand or angle bracket shows as text.
void LoadingScreen::set_line(const std::string& text) {
    if (line_) line_->SetInnerRML(nimbrel::ui::escape_rml(text));
}

bool show_loading_screen(const std::string& text) {
    const bool pushed = g_screen == nullptr;
    if (pushed) {
        auto made = std::make_unique<LoadingScreen>();
        // Taken before the move, which leaves the unique_ptr empty.
        LoadingScreen* screen = made.get();
        nimbrel::ui::push_document(std::move(made), true, false);
        g_screen = screen;
    }
    g_screen->set_line(text);
    return pushed;
}

void hide_loading_screen() {
    if (!g_screen) return;
    LoadingScreen* screen = g_screen;
    // Cleared first, so nothing called during the close can reach the closing page through
    // loading_screen().
    g_screen = nullptr;
    screen->hide_now(true);
}

LoadingScreen* loading_screen() { return g_screen; }

} // namespace hmts::ui
