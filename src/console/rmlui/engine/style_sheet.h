// Style sheets: selectors, rules, keyframes, and containers combining several sheets.
#pragma once

#include "console/rmlui/engine/property.h"

namespace Rml {

class Element;

struct AttributeSelector {
    enum Op { Exists, Equals, Contains, BeginsWith, EndsWith, WordIn } op = Exists;
    String name, value;
};

struct CompoundSelector {
    String tag; // empty or "*" for any
    String id;
    StringList classes;
    StringList pseudo_classes;
    Vector<AttributeSelector> attributes;
    // Structural pseudo-classes: a*n + b child index, counted from the end when from_end is set.
    struct Nth {
        int a = 0, b = 1;
        bool from_end = false;
        bool only = false;
    };
    Vector<Nth> nth;
    Vector<CompoundSelector> negations;
    bool Matches(const Element* element) const;
};

struct ComplexSelector {
    enum Combinator { Descendant, Child, NextSibling, SubsequentSibling };
    // Compounds from left to right; combinators[i] joins compounds[i] and compounds[i + 1].
    Vector<CompoundSelector> compounds;
    Vector<Combinator> combinators;
    int specificity = 0;
    bool Matches(const Element* element) const;
};

// Parses a comma-separated selector list; false when any selector is malformed.
bool ParseSelectorList(const String& text, Vector<ComplexSelector>& out);

struct StyleSheetRule {
    ComplexSelector selector;
    PropertyDictionary properties;
    int order = 0;
};

struct Keyframe {
    float position = 0; // 0..1
    PropertyDictionary properties;
};
struct Keyframes {
    Vector<Keyframe> blocks;
};

class StyleSheet {
public:
    StyleSheet();
    ~StyleSheet();
    // Parses RCSS text; false (leaving the sheet unchanged) when the text is malformed.
    bool LoadStyleSheet(const String& source, const String& source_path = "");
    void Append(const StyleSheet& other);
    const Vector<StyleSheetRule>& GetRules() const { return rules_; }
    const Keyframes* GetKeyframes(const String& name) const;
    // Properties of every matching rule, cascaded by specificity then order.
    void GetElementDefinition(const Element* element, PropertyDictionary& out) const;
    const String& GetSourcePath() const { return source_path_; }

private:
    Vector<StyleSheetRule> rules_;
    UnorderedMap<String, Keyframes> keyframes_;
    String source_path_;
};

class StyleSheetContainer {
public:
    StyleSheetContainer();
    ~StyleSheetContainer();
    bool LoadStyleSheetContainer(const String& source, const String& source_path = "");
    // A new container holding this one's rules followed by the other's.
    SharedPtr<StyleSheetContainer> CombineStyleSheetContainer(const StyleSheetContainer& container) const;
    void MergeStyleSheetContainer(const StyleSheetContainer& container);
    StyleSheet* GetCompiledStyleSheet() { return &sheet_; }
    const StyleSheet* GetCompiledStyleSheet() const { return &sheet_; }

private:
    StyleSheet sheet_;
};

namespace rcss {
// Parses a declaration block body ("a: b; c: d") into the dictionary with the given specificity.
// Returns false on malformed syntax; unknown properties are reported and skipped.
bool ParseDeclarations(const String& body, PropertyDictionary& out, int specificity, const String& source_path = "",
                       int line = 0);
// Removes /* */ comments.
String StripComments(const String& text);
} // namespace rcss

} // namespace Rml
