/*
 * Keeps a list of timed messages and draws them over the frame. printf formats through vprintf
 * into add, which copies the text into a heap entry, so the caller's string need not outlive the
 * call. draw walks the list once per call, showing, ageing and freeing entries. The heap chosen at
 * construction serves both allocation and release.
 */
#include "static/Qsystem/QDraw/OverlayPrinter.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "static/Qsystem/QKernel/QKRDisposer.h"
#include "static/Qsystem/QKernel/QKRHeap.h"

namespace {
OverlayPrinter* g_overlay = nullptr;
constexpr int32_t kMaxLength = 255;
} // namespace

OverlayPrinter* OverlayPrinter::create(QUTFont* font, QKRHeap* heap) {
    if (g_overlay == nullptr) {
        void* memory = qkr_heap_new(sizeof(OverlayPrinter), 4, nullptr);
        if (memory != nullptr) g_overlay = new (memory) OverlayPrinter(font, heap);
    }
    return g_overlay;
}

OverlayPrinter* OverlayPrinter::instance() { return g_overlay; }
void OverlayPrinter::reset_for_testing() { g_overlay = nullptr; }

OverlayPrinter::OverlayPrinter(QUTFont* font, QKRHeap* heap)
    : font_(font), heap_(heap != nullptr ? heap : QKRHeap::current_heap) {}

QUTFont* OverlayPrinter::set_font(QUTFont* font) {
    QUTFont* old = font_;
    if (font != nullptr) font_ = font;
    return old;
}

void OverlayPrinter::add(int32_t x, int32_t y, int32_t frames, const char* text, int32_t length) {
    if (text == nullptr || length < 0) return;
    if (length > kMaxLength) length = kMaxLength;
    // The text is stored inside the entry: five characters need the offset of text plus 6 bytes,
    // including the terminator.
    const uint32_t size = uint32_t(offsetof(Entry, text) + size_t(length) + 1);
    void* memory = heap_ != nullptr ? QKRHeap::alloc_from(size, -4, heap_) : nullptr;
    // A failed allocation drops the message, and vprintf still returns 0.
    if (memory == nullptr) return;
    auto* entry = static_cast<Entry*>(memory);
    // New entries go to the head, so the latest message is drawn first.
    entry->next = entries_;
    entry->x = int16_t(x), entry->y = int16_t(y);
    entry->frames = int16_t(frames);
    entry->length = int16_t(length);
    std::memcpy(entry->text, text, size_t(length));
    entry->text[length] = 0;
    entries_ = entry;
}

int32_t OverlayPrinter::printf(int32_t x, int32_t y, int32_t frames, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = vprintf(x, y, frames, format, args);
    va_end(args);
    return result;
}

int32_t OverlayPrinter::vprintf(int32_t x, int32_t y, int32_t frames, const char* format, va_list args) {
    char text[256];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) return -1;
    add(x, y, frames, text, n < kMaxLength ? n : kMaxLength);
    return 0;
}

void OverlayPrinter::draw() {
    // Without a font, entries also stop ageing.
    if (font_ == nullptr || entries_ == nullptr) return;
    Q2DOrthoGraph graph(0.0f, 0.0f, 640.0f, 480.0f, -1.0f, 1.0f);
    graph.apply_viewport();
    font_->apply_gx_state();
    font_->set_color(color_);
    Entry** link = &entries_;
    while (Entry* entry = *link) {
        if (visible_) font_->draw_string(entry->x, entry->y, entry->text, entry->length, true);
        // Hidden entries age as well. A count of 3 lasts three draws; 0 or less still gets one.
        if (--entry->frames < 1) {
            *link = entry->next;
            // The entry is unlinked first, because its next pointer may not be read after the
            // release. Going through link treats the head and later entries alike.
            QKRHeap::free_to(entry, heap_);
        } else {
            link = &entry->next;
        }
    }
}
