#include "static/Qsystem/qw_archives.h"

#include <new>

#include "console/os/compat.h"
#include "console/os/system_calls.h"
#include "static/Qsystem/QKernel/QKRArchive.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"

namespace {

constexpr const char* kNames[kDataResourceCount] = {"fgdata.bin",
                                                    "mail_data.bin",
                                                    "mail_data_table.bin",
                                                    "maila_data.bin",
                                                    "maila_data_table.bin",
                                                    "mailb_data.bin",
                                                    "mailb_data_table.bin",
                                                    "mailc_data.bin",
                                                    "mailc_data_table.bin",
                                                    "pallet_boy.bin",
                                                    "ps_data.bin",
                                                    "ps_data_table.bin",
                                                    "psz_data.bin",
                                                    "psz_data_table.bin",
                                                    "select_data.bin",
                                                    "select_data_table.bin",
                                                    "string_data.bin",
                                                    "string_data_table.bin",
                                                    "superz_data.bin",
                                                    "superz_data_table.bin",
                                                    "super_data.bin",
                                                    "super_data_table.bin",
                                                    "tex_boy.bin",
                                                    "face_boy.bin",
                                                    "fgnpcdata.bin",
                                                    "message_data.bin",
                                                    "message_data_table.bin",
                                                    "my_original.bin",
                                                    "needlework.bin",
                                                    "player_room_floor.bin",
                                                    "player_room_wall.bin",
                                                    "npc_name_str_table.bin",
                                                    "d_obj_npc_stock_sch.bin",
                                                    "d_obj_npc_stock_scl.bin",
                                                    "title.bti",
                                                    "riza_spring.bti",
                                                    "riza_summer.bti",
                                                    "riza_fall.bti",
                                                    "riza_winter.bti",
                                                    "odekake.bti",
                                                    "omake.bti",
                                                    "eki1.bti",
                                                    "eki1_2.bti",
                                                    "eki1_3.bti",
                                                    "eki1_4.bti",
                                                    "eki1_5.bti",
                                                    "eki2.bti",
                                                    "eki2_2.bti",
                                                    "eki2_3.bti",
                                                    "eki2_4.bti",
                                                    "eki2_5.bti",
                                                    "eki3.bti",
                                                    "eki3_2.bti",
                                                    "eki3_3.bti",
                                                    "eki3_4.bti",
                                                    "eki3_5.bti",
                                                    "tegami.bti",
                                                    "tegami2.bti",
                                                    "tovarin.bti",
                                                    "boy1.bti",
                                                    "boy2.bti",
                                                    "boy3.bti",
                                                    "boy4.bti",
                                                    "boy5.bti",
                                                    "boy6.bti",
                                                    "boy7.bti",
                                                    "boy8.bti",
                                                    "girl1.bti",
                                                    "girl2.bti",
                                                    "girl3.bti",
                                                    "girl4.bti",
                                                    "girl5.bti",
                                                    "girl6.bti",
                                                    "girl7.bti",
                                                    "girl8.bti",
                                                    "d_bg_island_sch.bin"};

constexpr uint32_t kArenaReserve = 0x10000;

QKRAramArchive* g_archives[2] = {};
void* g_arena = nullptr;
uint32_t g_arena_size = 0;

void mount(int which, const char* caller, const char* name) {
    if (g_archives[which] != nullptr) return;
    OSReport("[PC] %s: mounting %s...\n", caller, name);
    void* memory = qkr_heap_new(sizeof(QKRAramArchive), 4, nullptr);
    g_archives[which] = memory != nullptr ? ::new (memory) QKRAramArchive : nullptr;
    const bool mounted = g_archives[which] != nullptr && QKRAramArchive::mount_path(g_archives[which], name, 1);
    if (mounted) {
        OSReport("[PC] %s: %s mounted successfully!\n", caller, name);
    } else {
        OSReport("[PC] %s: %s mount FAILED (continuing anyway)\n", caller, name);
    }
}

QKRArcEntry* entry_of(int32_t n) {
    if (n < 0 || n >= kDataResourceCount) return nullptr;
    QKRAramArchive* archive = g_archives[n < 24 ? 0 : 1];
    return archive != nullptr ? archive->find_type_name(kDataResourceType, kNames[n]) : nullptr;
}

} // namespace

const char* qw_data_resource_name(int32_t n) { return n >= 0 && n < kDataResourceCount ? kNames[n] : nullptr; }
QKRAramArchive* qw_archive(int which) { return which == 0 || which == 1 ? g_archives[which] : nullptr; }
void* qw_malloc_arena(uint32_t* size) {
    if (size != nullptr) *size = g_arena_size;
    return g_arena;
}

extern "C" {

void QW_Init2(void) {
    QKRHeap* system = QKRHeap::system_heap;
    if (system == nullptr) return;
    system->set_group(3);
    mount(0, "QW_Init2", "brakon_1st.arc");
    // The game's malloc arena: everything but a reserve of the largest free block, taken once.
    if (g_arena == nullptr) {
        const uint32_t largest = system->largest_free();
        if (largest <= kArenaReserve) {
            OSReport("[PC] QW_Init2: no room for the malloc arena (largest free block %u bytes)\n", largest);
        } else {
            g_arena_size = largest - kArenaReserve;
            g_arena = system->alloc(g_arena_size, 32);
            if (g_arena == nullptr) g_arena_size = 0;
            malloc_arena_init(g_arena, g_arena_size);
        }
    }
    system->set_group(4);
}

void QW_Init3(void) { mount(1, "QW_Init3", "brakon_2nd.arc"); }

void QW_ShutdownArchives(void) {
    malloc_arena_cleanup();
    if (g_arena != nullptr && QKRHeap::system_heap != nullptr) QKRHeap::system_heap->free(g_arena);
    g_arena = nullptr;
    g_arena_size = 0;
    for (QKRAramArchive*& archive : g_archives) {
        if (archive == nullptr) continue;
        archive->unmount_cleanup();
        qkr_delete_object(archive);
        archive = nullptr;
    }
}

uint32_t QW_DataResourceAram(int32_t n) {
    if (n < 0 || n >= kDataResourceCount) return 0;
    QKRAramArchive* archive = g_archives[n < 24 ? 0 : 1];
    return archive != nullptr ? archive->aram_address_of(kDataResourceType, kNames[n]) : 0;
}

uint32_t QW_DataResourceSize(int32_t n) {
    const QKRArcEntry* e = entry_of(n);
    return e != nullptr ? e->size : 0;
}

} // extern "C"
