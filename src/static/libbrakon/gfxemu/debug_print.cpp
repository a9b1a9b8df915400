/*
 * Diagnostic output and error counting for the interpreter. Messages all go through gfxemu_print,
 * which drops them unless pc_verbose is set, while the error and unsupported counts advance either
 * way. The panic dump only reads the state: it neither stops the walk nor counts an error.
 */
#include <cstdarg>
#include <cstdio>

#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

void gfxemu_print(const char* format, ...) {
    if (!pc_verbose) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void gfxemu_error(GfxEmuState* s) { ++s->error_count; }

void gfxemu_unsupported(GfxEmuState* s, const char* message) {
    gfxemu_print("%s", message);
    ++s->counters.unsupported;
}

void gfxemu_panic_dump(const GfxEmuState* s, const char* file, int line, const char* message) {
    if (file != nullptr)
        gfxemu_print("\033[41;37mgfxemu PANIC!! in %s line %d\033[m\n", file, line);
    else
        gfxemu_print("\033[41;37mgfxemu PANIC!!\033[m\n");
    gfxemu_print("%s\n", message);
    gfxemu_print("DLスタック表示 %d level\n", s->dl_depth);
    for (int i = 0; i < s->dl_depth; ++i) gfxemu_print("%d %p\n", i, static_cast<const void*>(s->dl_stack[i]));
    gfxemu_print("最終16DL表示\n");
    // Starts at recent_index and wraps modulo 16, so an index of 5 prints entries 5 to 15, then 0
    // to 4. Slots not yet filled are null and skipped.
    for (int i = 0; i < kGfxRecentCommands; ++i) {
        const GfxCommand* c = s->recent[(s->recent_index + i) % kGfxRecentCommands];
        if (c == nullptr) continue;
        gfxemu_print("%016llx ", static_cast<unsigned long long>(uint64_t{c->w0} << 32 | c->w1));
        gfxemu_print(" %08x\n", c->w1);
    }
    gfxemu_print("セグメントテーブル表示\n");
    for (int i = 0; i < kGfxSegmentCount; ++i)
        gfxemu_print("%2d %p\n", i, reinterpret_cast<const void*>(s->segments[i]));
}
