// Documents from markup, the element tree, selectors, cascade and custom properties.
#include "engine_fixture.h"

#include <functional>

namespace orv_test {
namespace {

using Rml::PropertyId;

// Adds nothing to EngineTest and only gives these tests their suite name. They load markup from
// memory or from the fixture's in-memory files, then read the element tree and the resolved
// styles.
class DocumentTest : public EngineTest {};

// Entities must be decoded, also inside the title, and the comment between the elements must not
// disturb the ones around it.
TEST_F(DocumentTest, LoadsMarkupWithHeadBodyEntitiesAndBreaks) {
    auto* doc = Load(R"(<rml><head><title>Settings &amp; more</title>
      <style>body { width: 100px; }</style></head>
      <body id="root" class="window open"><div id="a" data-x="1">A &lt;b&gt; &#x41;&nbsp;z<br/>next</div>
      <!-- comment --><p class="x y">para</p></body></rml>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Settings & more");
    EXPECT_EQ(doc->GetId(), "root");
    EXPECT_TRUE(doc->IsClassSet("open"));
    Rml::Element* a = doc->GetElementById("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAttribute<Rml::String>("data-x", ""), "1");
    // The br splits the content into three children: the text before it, the br itself and the
    // text after it.
    ASSERT_EQ(a->GetNumChildren(), 3);
    auto* text = dynamic_cast<Rml::ElementText*>(a->GetChild(0));
    ASSERT_NE(text, nullptr);
    // The no-break space is the two UTF-8 bytes C2 A0. The escape ends there only because z is not
    // a hexadecimal digit; a letter from a to f would be taken into it.
    EXPECT_EQ(text->GetText(), "A <b> A\xC2\xA0z");
    EXPECT_EQ(a->GetChild(1)->GetTagName(), "br");
    EXPECT_EQ(doc->QuerySelector("p.x.y")->GetInnerRML(), "para");
    EXPECT_EQ(system.Errors(), 0);
}

// The four inputs fail in different ways: a wrong closing tag, an unfinished tag, an unclosed
// attribute value and an unclosed comment. A parse failure still returns a document, but an empty
// one, so even the span that was read before the error must not remain.
TEST_F(DocumentTest, MalformedMarkupGivesAnErrorAndAnEmptyDocument) {
    for (const char* bad : {"<div><span></div>", "<div", "<div a=\"x>text</div>", "<!-- open"}) {
        system.log.clear();
        auto* doc = context->LoadDocumentFromMemory(bad);
        ASSERT_NE(doc, nullptr) << bad;
        EXPECT_EQ(doc->GetNumChildren(), 0) << bad;
        EXPECT_GE(system.Errors(), 1) << bad;
        doc->Close();
    }
    // Closed documents are removed from the context at its next update, so the count reaches zero
    // only after this call.
    context->Update();
    EXPECT_EQ(context->GetNumDocuments(), 0);
}

// The link's href is relative to the document's own folder, so menu.rcss is found as
// mem/ui/menu.rcss. The text menu.title passes through the system interface's translation before
// it enters the tree.
TEST_F(DocumentTest, DocumentsLoadFromFilesWithTranslatedText) {
    files.files["mem/ui/menu.rml"] =
        "<rml><head><link type='text/rcss' href='menu.rcss'/></head><body><p id='t'>menu.title</p></body></rml>";
    files.files["mem/ui/menu.rcss"] = "p { height: 7px; }";
    system.translations["menu.title"] = "Menu";
    Rml::ElementDocument* doc = context->LoadDocument("mem/ui/menu.rml");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetSourceURL(), "mem/ui/menu.rml");
    EXPECT_EQ(doc->GetElementById("t")->GetInnerRML(), "Menu");
    EXPECT_EQ(doc->GetElementById("t")->GetProperty<float>("height"), 7.f);
    // A file that cannot be read gives no document at all, unlike broken markup, which gives an
    // empty one.
    EXPECT_EQ(context->LoadDocument("mem/ui/missing.rml"), nullptr);
    EXPECT_GE(system.Errors(), 1);
}

// Parents own their children: AppendChild and InsertBefore take ownership and return a plain
// pointer, while RemoveChild hands ownership back. The list ends up as zero, one, two before the
// removals.
TEST_F(DocumentTest, TreeOperationsAndInnerRml) {
    auto* doc = Load("<body><div id='list'><p>one</p></div></body>");
    Rml::Element* list = doc->GetElementById("list");
    Rml::Element* two = list->AppendChild(doc->CreateElement("p"));
    two->AppendChild(doc->CreateTextNode("two"));
    Rml::Element* zero = list->InsertBefore(doc->CreateElement("p"), list->GetFirstChild());
    zero->SetInnerRML("zero &amp; <b>bold</b>");
    EXPECT_EQ(list->GetNumChildren(), 3);
    EXPECT_EQ(list->GetFirstChild(), zero);
    EXPECT_EQ(zero->GetNextSibling()->GetNextSibling(), two);
    // The ampersand is decoded when set and escaped again when read, so the markup survives the
    // round trip.
    EXPECT_EQ(zero->GetInnerRML(), "zero &amp; <b>bold</b>");
    EXPECT_EQ(two->Closest("#list"), list);
    EXPECT_EQ(two->GetOwnerDocument(), doc);
    // Holding the returned pointer keeps the element alive, so its cleared parent and document can
    // be checked.
    Rml::ElementPtr removed = list->RemoveChild(two);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetParentNode(), nullptr);
    EXPECT_EQ(removed->GetOwnerDocument(), nullptr);
    Rml::ElementList ps;
    doc->QuerySelectorAll(ps, "p");
    // The paragraphs left are zero and one.
    EXPECT_EQ(ps.size(), 2u);
    auto observer = zero->GetObserverPtr();
    EXPECT_TRUE(observer);
    // The returned owner is dropped here, which destroys the element at once; the observer notices
    // this without keeping it alive.
    list->RemoveChild(zero);
    EXPECT_FALSE(observer);
}

// The counts cover elements below the document only: div, ul, three li, span and em make the 7 for
// the universal selector, with neither the body nor text nodes among them.
TEST_F(DocumentTest, SelectorsPickTheRightElements) {
    auto* doc = Load(R"(<body><div id="top" class="pane"><ul><li class="a">1</li><li class="b" disabled>2</li>
      <li class="a b" data-k="left-side">3</li></ul><span><em>x</em></span></div></body>)");
    // Two rows that are easy to misread: ".a + .b" finds only the second item, since the third
    // follows one without class a, and ".a ~ li" finds the second and third because both come
    // after the first. "div > li" is empty as the ul stands in between.
    struct Case {
        const char* selector;
        int count;
    } cases[] = {{"li", 3},
                 {".a", 2},
                 {".a.b", 1},
                 {"#top li", 3},
                 {"div > li", 0},
                 {"ul > li", 3},
                 {"[disabled]", 1},
                 {"[data-k^=left]", 1},
                 {"[data-k$=side]", 1},
                 {"[data-k*=t-s]", 1},
                 {"li:first-child", 1},
                 {"li:last-child", 1},
                 {"li:nth-child(2)", 1},
                 {"li:not(.a)", 1},
                 {".a + .b", 1},
                 {".a ~ li", 2},
                 {"div em", 1},
                 {"span, em", 2},
                 {"*", 7}};
    for (const auto& c : cases) {
        Rml::ElementList found;
        doc->QuerySelectorAll(found, c.selector);
        EXPECT_EQ(int(found.size()), c.count) << c.selector;
    }
    EXPECT_EQ(doc->QuerySelector("li:nth-child(2)")->GetAttribute<Rml::String>("class", ""), "b");
    // An incomplete selector finds nothing; it must not be read as a plain "div".
    EXPECT_EQ(doc->QuerySelector("div >"), nullptr);
}

// The first div sets each kind of rule against another: the id beats the class for the colour, the
// inline style beats the sheet for the width, and !important beats the more specific #b.imp for
// the height. The second div has only the class, so it shows the order of the sheet.
TEST_F(DocumentTest, CascadeOrdersBySpecificityThenSheetOrder) {
    auto* doc = Load(R"(<rml><head><style>
      div { color: red; width: 10px; height: 5px; }
      .box { color: #00ff00; }
      div { width: 20px; }
      #b { color: blue; }
      .box:hover { height: 7px; }
      .imp { height: 9px !important; }
      #b.imp { height: 3px; }
    </style></head><body><div id="b" class="box imp" style="width: 30px"></div><div class="box"></div></body></rml>)");
    Rml::Element* b = doc->GetElementById("b");
    Rml::Element* other = b->GetNextSibling();
    EXPECT_EQ(b->GetComputedValues().color(), Rml::Colourb(0, 0, 255));
    EXPECT_EQ(other->GetComputedValues().color(), Rml::Colourb(0, 255, 0));
    EXPECT_EQ(b->GetProperty(PropertyId::Width)->Get<float>(), 30.f);     // inline wins
    EXPECT_EQ(other->GetProperty(PropertyId::Width)->Get<float>(), 20.f); // later rule, same specificity
    EXPECT_EQ(b->GetProperty(PropertyId::Height)->Get<float>(), 9.f);     // !important over the id rule
    // No context update runs between the change and the read, so the new style has to be resolved
    // on demand. Clearing the class must bring back 5 from the first div rule.
    other->SetPseudoClass("hover", true);
    EXPECT_EQ(other->GetProperty(PropertyId::Height)->Get<float>(), 7.f);
    other->SetPseudoClass("hover", false);
    EXPECT_EQ(other->GetProperty(PropertyId::Height)->Get<float>(), 5.f);
    // Local properties override and are removed again.
    other->SetProperty("color", "#123456");
    EXPECT_EQ(other->GetComputedValues().color(), Rml::Colourb(0x12, 0x34, 0x56));
    EXPECT_NE(other->GetLocalProperty("color"), nullptr);
    other->RemoveProperty("color");
    EXPECT_EQ(other->GetComputedValues().color(), Rml::Colourb(0, 255, 0));
    // A value the property cannot parse is reported by the return value.
    EXPECT_FALSE(other->SetProperty("width", "banana"));
}

// Colour and font size are set on the body and reach the span through the div, which sets neither.
TEST_F(DocumentTest, InheritanceAndShorthands) {
    auto* doc = Load(R"(<rml><head><style>
      body { color: #102030; font-size: 20px; }
      #p { margin: 1px 2px 3px; padding: 4px; border: 2px #ff0000; overflow: hidden; border-radius: 5px 6px; }
    </style></head><body><div id="p"><span id="c">t</span></div></body></rml>)");
    Rml::Element* p = doc->GetElementById("p");
    Rml::Element* c = doc->GetElementById("c");
    EXPECT_EQ(c->GetComputedValues().color(), Rml::Colourb(0x10, 0x20, 0x30));
    EXPECT_FLOAT_EQ(c->GetComputedValues().font_size(), 20.f);
    // Three margin values mean top, both sides, bottom, so left repeats the 2 of right.
    EXPECT_EQ(p->GetProperty("margin-top")->Get<float>(), 1.f);
    EXPECT_EQ(p->GetProperty("margin-right")->Get<float>(), 2.f);
    EXPECT_EQ(p->GetProperty("margin-bottom")->Get<float>(), 3.f);
    EXPECT_EQ(p->GetProperty("margin-left")->Get<float>(), 2.f);
    EXPECT_EQ(p->GetProperty("padding-left")->Get<float>(), 4.f);
    EXPECT_EQ(p->GetProperty("border-left-width")->Get<float>(), 2.f);
    EXPECT_EQ(p->GetProperty("border-bottom-color")->value.Get<Rml::Colourb>(), Rml::Colourb(255, 0, 0));
    EXPECT_EQ(p->GetComputedValues().overflow_y(), Rml::Style::Overflow::Hidden);
    // Two radii go to alternating corners, giving 5, 6, 5, 6 clockwise from the top left.
    EXPECT_EQ(p->GetComputedValues().border_radius(), Rml::Vector4f(5, 6, 5, 6));
    // Non-inherited properties do not reach children.
    EXPECT_EQ(c->GetComputedValues().overflow_y(), Rml::Style::Overflow::Visible);
}

// Custom properties are inherited, so var() takes the nearest definition: the accent comes from
// the context root above the document, the gap from the body, and the second tile replaces the gap
// for itself with 2px. The name --missing has no definition, so its fallback of 4px applies.
TEST_F(DocumentTest, CustomPropertiesResolveThroughVarFromTheRoot) {
    context->GetRootElement()->SetProperty("--accent", "#ff8000");
    auto* doc = Load(R"(<rml><head><style>
      body { --gap: 6px; }
      .tile { color: var(--accent); padding-left: var(--gap); margin-left: var(--missing, 4px); }
      .tile.alt { --gap: 2px; }
    </style></head><body><div class="tile" id="t"></div><div class="tile alt" id="u"></div></body></rml>)");
    Rml::Element* t = doc->GetElementById("t");
    Rml::Element* u = doc->GetElementById("u");
    EXPECT_EQ(t->GetComputedValues().color(), Rml::Colourb(255, 128, 0));
    EXPECT_EQ(t->GetProperty("padding-left")->Get<float>(), 6.f);
    EXPECT_EQ(u->GetProperty("padding-left")->Get<float>(), 2.f);
    EXPECT_EQ(t->GetProperty("margin-left")->Get<float>(), 4.f);
    // Changing the root's value restyles the documents.
    context->GetRootElement()->SetProperty("--accent", "#0000ff");
    context->Update();
    EXPECT_EQ(t->GetComputedValues().color(), Rml::Colourb(0, 0, 255));
}

// A declaration with var() must behave like any other local property: the later write wins, it can
// be listed, read back, copied and removed, and removal uncovers the sheet's value.
TEST_F(DocumentTest, InlineVarDeclarationsAndCustomPropertiesAreLocalProperties) {
    context->GetRootElement()->SetProperty("--accent", "#ff8000");
    auto* doc = Load(R"(<rml><head><style>div { color: #00ff00; }</style></head>
      <body><div id="t"></div></body></rml>)");
    Rml::Element* t = doc->GetElementById("t");
    const Rml::PropertyId color = Rml::StyleSheetSpecification::GetPropertyId("color");
    // Goes through the property id, as the local style map is keyed by it. The check for Invalid
    // covers names that have no id.
    auto listed = [&](const std::string& name) {
        const Rml::PropertyId id = Rml::StyleSheetSpecification::GetPropertyId(name);
        return id != Rml::PropertyId::Invalid && t->GetLocalStyleProperties().count(id) > 0;
    };
    // Steps run in order on one element, and each builds on the state the previous one left.
    struct Step {
        const char* what;
        std::function<void()> act;
        Rml::Colourb color;
        bool color_listed;
    };
    const Step steps[] = {
        {"inline var() applies and is listed", [&] { t->SetProperty("color", "var(--accent)"); }, {255, 128, 0}, true},
        {"a later plain write wins", [&] { t->SetProperty("color", "#0000ff"); }, {0, 0, 255}, true},
        {"a later var() write wins again", [&] { t->SetProperty("color", "var(--accent)"); }, {255, 128, 0}, true},
        {"removing it restores the sheet's value", [&] { t->RemoveProperty("color"); }, {0, 255, 0}, false},
        {"by id as well",
         [&] {
             t->SetProperty("color", "var(--accent)");
             t->RemoveProperty(color);
         },
         {0, 255, 0},
         false},
    };
    for (const Step& s : steps) {
        s.act();
        // The expected colour is read after an update, so the var() reference has been resolved by
        // then.
        context->Update();
        EXPECT_EQ(t->GetComputedValues().color(), s.color) << s.what;
        // Both ways of asking, the map of local styles and GetLocalProperty, must agree after
        // every step.
        EXPECT_EQ(listed("color"), s.color_listed) << s.what;
        EXPECT_EQ(t->GetLocalProperty("color") != nullptr, s.color_listed) << s.what;
    }
    t->SetProperty("color", "var(--accent)");
    ASSERT_NE(t->GetLocalProperty("color"), nullptr);
    // Reading back gives the reference and not the colour it resolves to, which is what lets a
    // copy follow the variable.
    EXPECT_EQ(t->GetLocalProperty("color")->ToString(), "var(--accent)") << "the declaration's own text";
    // Copying that local property to another element carries the declaration.
    auto* other = Load("<rml><body><div id='o'></div></body></rml>");
    Rml::Element* o = other->GetElementById("o");
    // The other document belongs to the same context, so the copied reference finds the accent on
    // the shared root.
    o->SetProperty(color, *t->GetLocalProperty("color"));
    context->Update();
    EXPECT_EQ(o->GetComputedValues().color(), Rml::Colourb(255, 128, 0));

    // Custom properties: listed, resolved through GetProperty, removed (and the style follows).
    t->SetProperty("--tone", "#102030");
    // One local property refers to another on the same element, so removing --tone later must also
    // change the background.
    t->SetProperty("background-color", "var(--tone)");
    context->Update();
    EXPECT_TRUE(listed("--tone"));
    ASSERT_NE(t->GetProperty("--tone"), nullptr);
    EXPECT_EQ(t->GetProperty("--tone")->Get<Rml::String>(), "#102030");
    ASSERT_NE(t->GetProperty("--accent"), nullptr) << "inherited from the root";
    // Only the value is inherited here; the property stays on the root and is not local to this
    // element.
    EXPECT_EQ(t->GetProperty("--accent")->Get<Rml::String>(), "#ff8000");
    EXPECT_EQ(t->GetProperty("--nothing"), nullptr);
    EXPECT_EQ(t->GetComputedValues().background_color(), Rml::Colourb(16, 32, 48));
    t->RemoveProperty("--tone");
    context->Update();
    EXPECT_FALSE(listed("--tone"));
    EXPECT_EQ(t->GetProperty("--tone"), nullptr);
    EXPECT_EQ(t->GetComputedValues().background_color().alpha, 0) << "var() without a value drops the declaration";
}

// A document from memory resolves its links under mem, so ui/base.rcss is found as
// mem/ui/base.rcss.
TEST_F(DocumentTest, StyleSheetsFromLinksStringsAndContainers) {
    files.files["mem/ui/base.rcss"] =
        "div { width: 11px; } @keyframes pulse { from { opacity: 0; } to { opacity: 1; } }";
    auto* doc = Load(R"(<rml><head><link type="text/rcss" href="ui/base.rcss"/></head>
      <body><div id="d"></div></body></rml>)");
    Rml::Element* d = doc->GetElementById("d");
    EXPECT_EQ(d->GetProperty("width")->Get<float>(), 11.f);
    auto extra = Rml::Factory::InstanceStyleSheetString("div { width: 12px; height: 1dp; }");
    ASSERT_TRUE(extra);
    // Combining puts the extra sheet after the existing one. Both rules have the same specificity,
    // so its 12px beats the 11px, while the pulse keyframes of the first sheet are carried over.
    doc->SetStyleSheetContainer(doc->GetStyleSheetContainer()->CombineStyleSheetContainer(*extra));
    EXPECT_EQ(d->GetProperty("width")->Get<float>(), 12.f);
    EXPECT_NE(doc->GetStyleSheet()->GetKeyframes("pulse"), nullptr);
    // A broken sheet is refused as a whole.
    system.log.clear();
    // The block is never closed, and the complete width declaration in it does not save the sheet.
    EXPECT_EQ(Rml::Factory::InstanceStyleSheetString("div { width: 1px; "), nullptr);
    EXPECT_GE(system.Errors(), 1);
    EXPECT_EQ(Rml::Factory::InstanceStyleSheetFile("mem/missing.rcss"), nullptr);
}

TEST_F(DocumentTest, NumericValuesResolveInEveryUnit) {
    context->SetDensityIndependentPixelRatio(2.f);
    auto* doc = Load("<body style='font-size: 10px'><div id='d' style='font-size: 16px'></div></body>");
    Rml::Element* d = doc->GetElementById("d");
    struct Case {
        Rml::NumericValue value;
        // Percentages are taken of the 100 passed as base; the vw and vh rows match a context of
        // 800 × 600.
        float expected;
    } cases[] = {{{5, Rml::Unit::PX}, 5},     {{5, Rml::Unit::DP}, 10},      {{2, Rml::Unit::EM}, 32},
                 {{2, Rml::Unit::REM}, 20},   {{10, Rml::Unit::VW}, 80},     {{10, Rml::Unit::VH}, 60},
                 {{1, Rml::Unit::INCH}, 192}, {{2.54f, Rml::Unit::CM}, 192}, {{25.4f, Rml::Unit::MM}, 192},
                 {{72, Rml::Unit::PT}, 192},  {{6, Rml::Unit::PC}, 192},     {{50, Rml::Unit::PERCENT}, 50}};
    for (const auto& c : cases)
        EXPECT_NEAR(d->ResolveNumericValue(c.value, 100.f), c.expected, 1e-3) << int(c.value.unit);
}

// Registration comes before the document is loaded, since the sheet can only use names that are
// known when it is parsed. The last argument decides inheritance, so tint-mode reaches the child
// paragraph.
TEST_F(DocumentTest, RegisteredPropertiesAndShorthands) {
    auto& def = Rml::StyleSheetSpecification::RegisterProperty("image-fade-start", "1", false);
    def.AddParser("number");
    // The keyword list gives hard an explicit value of 5, which is what the typed read below
    // returns.
    Rml::StyleSheetSpecification::RegisterProperty("tint-mode", "soft", true).AddParser("keyword", "soft, hard=5");
    // Fall-through hands each value to the next property that accepts it: 0.25 goes to the number
    // and hard to the keyword.
    Rml::StyleSheetSpecification::RegisterShorthand("fade", "image-fade-start, tint-mode",
                                                    Rml::ShorthandType::FallThrough);
    auto* doc = Load(R"(<rml><head><style> #a { fade: 0.25 hard; } </style></head>
      <body><div id="a"><p id="b"></p></div><div id="c"></div></body></rml>)");
    EXPECT_FLOAT_EQ(doc->GetElementById("a")->GetProperty<float>("image-fade-start"), 0.25f);
    EXPECT_EQ(doc->GetElementById("b")->GetProperty<int>("tint-mode"), 5); // inherited
    // No rule matches this element, so it shows the registered default of 1.
    EXPECT_FLOAT_EQ(doc->GetElementById("c")->GetProperty<float>("image-fade-start"), 1.f);
}

} // namespace
} // namespace orv_test
