// Messages of the engine, delivered to the system interface.
#pragma once

#include "console/rmlui/engine/types.h"

namespace Rml {

class Log {
public:
    enum Type : int { LT_ALWAYS = 0, LT_ERROR, LT_ASSERT, LT_WARNING, LT_INFO, LT_DEBUG, LT_MAX };
    static void Message(Type type, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    static void ParseError(const String& filename, int line_number, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
};

// Reports a failed assertion through the log; never aborts by itself.
bool Assert(const char* message, const char* file, int line);

} // namespace Rml

#define RMLUI_ASSERT(x) ((x) ? true : ::Rml::Assert(#x, __FILE__, __LINE__))
