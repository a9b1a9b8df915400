// RML markup: a forgiving XML-like parser that builds elements.
#pragma once

#include "console/rmlui/engine/element.h"

namespace Rml::markup {

struct DocumentHead {
    String title;
    StringList style_sheet_paths;   // <link type="text/rcss" href>
    StringList inline_style_sheets; // <style> contents
};

// Parses a whole document: head into `head`, the body's attributes and children into `body`.
// Returns false (with a logged error) when the markup is malformed; the body may then be partly
// filled but is always a valid tree.
bool ParseDocument(Element* body, const String& rml, const String& source_url, DocumentHead& head);
// Parses a fragment and appends its nodes to the parent.
bool ParseInto(Element* parent, const String& rml, const String& source_url);
String Escape(const String& text);
// Decodes entities (&amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;).
String DecodeEntities(const String& text);

} // namespace Rml::markup
