// Small text helpers shared by the parsers.
#pragma once

#include "console/rmlui/engine/types.h"

namespace Rml {
namespace StringUtilities {

String StripWhitespace(const String& s);
String ToLower(String s);
bool IsWhitespace(char c);
// Splits on the delimiter, ignoring delimiters inside parentheses or quotes; parts are trimmed
// and empty parts dropped.
void ExpandString(StringList& out, const String& s, char delimiter = ',');
// Splits on runs of whitespace outside parentheses and quotes.
void SplitWhitespace(StringList& out, const String& s);
String JoinString(const StringList& list, const String& delimiter);
// Appends the UTF-8 encoding of a code point.
void AppendUTF8(String& out, Character c);
// Decodes one code point at i (advancing it); invalid bytes yield U+FFFD.
Character DecodeUTF8(const String& s, size_t& i);
size_t LengthUTF8(const String& s);
// Byte offset of the code point boundary before/after the given byte offset.
size_t PrevUTF8(const String& s, size_t i);
size_t NextUTF8(const String& s, size_t i);
// Case change for text-transform: 1 capitalize, 2 upper case, 3 lower case (Latin, Greek, Cyrillic).
String TransformCase(const String& s, int mode);

} // namespace StringUtilities
} // namespace Rml
