/*
 * Keeps one shared mount of tovarin.arc and the card reader callback, both null until set.
 * Mounting again while mounted does nothing, and a failed mount leaves the pointer null, so a
 * later call tries again.
 */
#include "console/os/system_calls.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Tovarin/tovarin.h"

namespace {

QKRArchive* g_archive = nullptr;
TovarinCardReader g_card_reader = nullptr;

} // namespace

extern "C" {

void tovarin_mount_archive(void) {
    if (g_archive != nullptr) return;
    g_archive = QKRArchive::mount_by_path("tovarin.arc", QKRArchive::kComposite, QKRHeap::current_heap, 1);
    if (g_archive == nullptr) OSReport("[TOVARIN] tovarin.arc mount failed\n");
}

void tovarin_set_card_reader(TovarinCardReader reader) { g_card_reader = reader; }
TovarinCardReader tovarin_card_reader(void) { return g_card_reader; }
}

QKRArchive* tovarin_archive(void) { return g_archive; }

void tovarin_unmount_archive(void) {
    if (g_archive == nullptr) return;
    g_archive->release_mount();
    // Clearing the pointer keeps tovarin_archive from handing out the released mount.
    g_archive = nullptr;
}
