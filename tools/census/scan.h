// Reads one parsed translation unit into Facts: the uses of every tracked field and variable,
// the initialisers that write them, the type-wide writes (game data schema, raw byte loads), the
// program's pointer flows and casts, and the virtual functions with their calls and overriders.
#pragma once

#include "census/facts.h"

#include <clang/AST/ASTContext.h>

#include <string>

namespace orv::census {

// ROOT is the source tree's absolute path ending in '/'.
void scan_unit(clang::ASTContext& context, const std::string& root, Facts& out);

} // namespace orv::census
