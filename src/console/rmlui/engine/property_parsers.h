// The named value parsers that property definitions use ("number", "length", "color", ...).
#pragma once

#include "console/rmlui/engine/property.h"

namespace Rml {

const PropertyParser* GetPropertyParser(const String& name);
// Installs a parser under a name (the decorator and filter parsers are added by the factory).
void RegisterPropertyParser(const String& name, UniquePtr<PropertyParser> parser);

bool ParseColour(const String& value, Colourb& out);
// A number with an optional unit suffix; unit NUMBER when there is none.
bool ParseNumericValue(const String& value, NumericValue& out);
bool ParseTween(const String& value, Tween& out);
// Comma-separated shadows: colour, offsets, blur and spread in any order of colour vs lengths.
bool ParseBoxShadows(const String& value, Vector<BoxShadow>& out);
// Seconds from "0.5s" or "500ms".
bool ParseTime(const String& value, float& out);

} // namespace Rml
