/*
 * Keeps a small bank of clothing textures and palettes that villagers wearing the same item share.
 * npc_clothing_setup must run first to give the entries memory; npc_clothing_request then claims
 * an entry for an item, and npc_clothing_drive carries out its copies. Once npc_clothing_loaded
 * agrees, npc_clothing_take counts a user and returns the index with which the texture and palette
 * are fetched, and npc_clothing_release gives the use back. The functions that look items up share
 * npc_clothing_active and find no entry while it is null. A villager's own design has no entry
 * here and bypasses the loading.
 */
#include "actor/npc/npc_clothing.h"

#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_actor.h"
#include "game/m_scene.h"
#include "game/play.h"
#include "game/svc_engine.h"

namespace {

constexpr int32_t kTextureResource = 22;
constexpr int32_t kPaletteResource = 9;
constexpr uint32_t kTextureBytes = kNpcClothingTextureBytes;
constexpr uint32_t kPaletteBytes = 32;

npc_clothing_bank* bank() { return npc_clothing_active; }

// 255 is set by npc_clothing_setup and stays when the entry got no memory; such an entry is not
// chosen for a request.
bool has_memory(const npc_clothing_bank& e) { return e.list_index != 255; }

// Anything but the own design and the clothing items becomes the first clothing item.
uint16_t in_range(uint16_t item) {
    if (item == kNpcOwnDesign || (item >= kNpcClothingFirst && item <= kNpcClothingLast)) return item;
    return kNpcClothingFirst;
}

void set_copies(npc_clothing_bank& e) {
    // The item's place in the resources follows from its distance to the first clothing item: the
    // third item has n = 2, so its palette lies 64 bytes in.
    const uint32_t n = e.item == kNpcOwnDesign ? 0 : e.item - kNpcClothingFirst;
    e.texture.source = data_resource_aram(kTextureResource) + n * kTextureBytes;
    e.texture.size = kTextureBytes;
    e.texture.pending = 1;
    e.palette.source = data_resource_aram(kPaletteResource) + n * kPaletteBytes;
    e.palette.size = kPaletteBytes;
    e.palette.pending = 1;
}

// The palette's sixteen colours come big-endian from the disc.
void palette_to_native(npc_clothing_bank& e) {
    // The swap works in place, so it must run just once for each copy; a second one would undo the
    // first.
    if (e.palette.destination != nullptr) mem_bswap16_array(static_cast<uint16_t*>(e.palette.destination), 16);
}

// The item forced into range; a changed item copies from its own place. The own design has no
// texture in the resources: nothing is copied for it.
void force_range(npc_clothing_bank& e) {
    const uint16_t item = in_range(e.item);
    if (item != e.item) {
        e.item = item;
        set_copies(e);
    }
    if (e.item == kNpcOwnDesign) e.texture.pending = e.palette.pending = 0;
}

npc_clothing_bank* entry_of(uint16_t item) {
    npc_clothing_bank* b = bank();
    // Item 0 marks a free entry, so searching for it would wrongly match one.
    if (b == nullptr || item == 0) return nullptr;
    for (int32_t i = 0; i < kNpcClothingEntries; i++)
        if (b[i].item == item) return &b[i];
    return nullptr;
}

// Both copies advance (a copy from auxiliary memory ends in the step that starts it); once done,
// the palette turns native and the load is over.
void advance(npc_clothing_bank& e) {
    force_range(e);
    // Noted before the steps below clear the pending marks, so that only a fresh copy has its
    // palette swapped.
    const bool copied = e.texture.pending || e.palette.pending;
    clothing_copy_step(&e.texture);
    clothing_copy_step(&e.palette);
    if (e.texture.pending || e.palette.pending) return;
    if (copied) palette_to_native(e);
    e.load_pending = 0;
}

} // namespace

void clothing_copy_step(NpcCopyRequest* request) {
    if (request == nullptr || !request->pending) return;
    if (request->destination != nullptr && request->size != 0)
        engine_services().QC_QKRAram_copyToMain(request->source, request->destination, request->size);
    // A request without a destination or size is marked done too; otherwise the entry would stay
    // pending for good.
    request->pending = 0;
}

npc_clothing_bank* npc_clothing_active = nullptr;

void npc_clothing_setup(npc_clothing_bank* entries, PlayState* play) {
    for (int32_t i = 0; i < kNpcClothingEntries; i++) {
        npc_clothing_bank& e = entries[i];
        e = npc_clothing_bank{};
        e.list_index = 255;
        if (play == nullptr) continue;
        SceneBankList* list = &play->bank_list;
        // The count before the addition is the index of the slot being added, so it has to be read
        // first.
        const int32_t index = list->count;
        if (scene_ftr_add(list, 0, kNpcClothingBytes) == nullptr) continue;
        auto* memory = list->slots[index].data;
        e.list_index = static_cast<uint8_t>(index);
        e.texture.destination = memory;
        // Texture and palette share one block, the palette directly behind the texture.
        e.palette.destination = memory + kTextureBytes;
    }
}

void npc_clothing_drive(npc_clothing_bank* entries) {
    for (int32_t i = 0; i < kNpcClothingEntries; i++)
        if (entries[i].item != 0 && entries[i].load_pending) advance(entries[i]);
}

// Claims an entry but copies nothing itself. An item that already has an entry, loaded or not, is
// not requested twice.
void npc_clothing_request(uint16_t item) {
    npc_clothing_bank* b = bank();
    if (b == nullptr || item == kNpcOwnDesign || entry_of(item) != nullptr) return;
    npc_clothing_bank* chosen = nullptr;
    // Free entries go first, so loaded clothing nobody wears stays available as long as possible.
    for (int32_t i = 0; i < kNpcClothingEntries && chosen == nullptr; i++)
        if (has_memory(b[i]) && b[i].item == 0) chosen = &b[i];
    // An entry may be replaced only if it is loaded, has no users and is not fresh.
    for (int32_t i = 0; i < kNpcClothingEntries && chosen == nullptr; i++)
        if (has_memory(b[i]) && !b[i].load_pending && !b[i].fresh && b[i].users == 0) chosen = &b[i];
    // With no entry to spare the request is dropped, and the item has to be requested again later.
    if (chosen == nullptr) return;
    chosen->load_pending = 1;
    // Protects the entry between its request and the first npc_clothing_take, while its user count
    // is still 0.
    chosen->fresh = 1;
    chosen->users = 0;
    chosen->item = item;
    set_copies(*chosen);
}

bool npc_clothing_loaded(uint16_t item) {
    if (item == kNpcOwnDesign) return true;
    const npc_clothing_bank* e = entry_of(item);
    return e != nullptr && !e->load_pending;
}

// Returns 0 when the item has no entry and 255 for an own design without a town record. The index
// is not stored in the villager here, yet npc_clothing_release reads it from clothing_index, so
// the caller has to put it there.
uint8_t npc_clothing_take(uint16_t item, npc_actor* npc) {
    if (item == kNpcOwnDesign) return npc->town_record != nullptr ? kNpcClothingOwnIndex : 255;
    npc_clothing_bank* e = entry_of(item);
    if (e == nullptr) return 0;
    e->users++;
    e->fresh = 0;
    // Counted from one, because 0 means no clothing: the fourth entry gives 4.
    return static_cast<uint8_t>(e - bank() + 1);
}

void npc_clothing_release(npc_actor* npc) {
    npc_clothing_bank* b = bank();
    const uint8_t index = npc->clothing_index;
    // Indices outside the bank, such as the own design's, hold no user count.
    if (b == nullptr || index < 1 || index > kNpcClothingEntries) return;
    // The item stays loaded at zero users, so it can be taken again without a copy until a request
    // replaces it.
    if (b[index - 1].users > 0) b[index - 1].users--;
}

void npc_clothing_load_all(void) {
    if (npc_clothing_active != nullptr) npc_clothing_drive(npc_clothing_active);
}

// Loads every item in the bank again from the resources and finishes within this call. Users and
// fresh marks are kept for entries with memory, so indices the villagers hold remain valid.
void npc_sync_for_submenu(void) {
    npc_clothing_bank* b = bank();
    if (b == nullptr) return;
    for (int32_t i = 0; i < kNpcClothingEntries; i++) {
        npc_clothing_bank& e = b[i];
        if (!has_memory(e)) {
            e.item = 0;
            e.users = 0;
            continue;
        }
        if (e.item == 0) continue;
        e.load_pending = 1;
        set_copies(e);
    }
    npc_clothing_load_all();
}

// Gives the entry's memory even while its load is pending; npc_clothing_loaded tells whether the
// contents are ready.
const void* npc_clothing_texture(uint8_t index) {
    npc_clothing_bank* b = bank();
    return b != nullptr && index >= 1 && index <= kNpcClothingEntries ? b[index - 1].texture.destination : nullptr;
}

const void* npc_clothing_palette(uint8_t index) {
    npc_clothing_bank* b = bank();
    return b != nullptr && index >= 1 && index <= kNpcClothingEntries ? b[index - 1].palette.destination : nullptr;
}
