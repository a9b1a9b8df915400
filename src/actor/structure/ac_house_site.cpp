// The construction site (profile 63, items 0x5810-0x5824 and 0x5852): offers a short talk to a
// player standing in front of it; its message follows its kind.
#include "actor/structure/event_structures.h"

#include <cstdlib>

#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_player_lib.h"
#include "game/m_string.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr uint32_t kSiteTalkColour = demo_window_rgba(145, 60, 40, 255);
// An eighth of a full turn of 0x10000, that is 45 degrees to either side.
constexpr int16_t kTalkArc = 0x2000;
constexpr uint16_t kShopKeeperId = 0xD008;

StructureActor* site(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

// Runs on each move. The talk is queued only when the player is not behind the site, an equal z
// still being accepted, and within the arc. The arc's end is excluded: 0x1FFF is offered a talk
// and 0x2000 is not.
void site_offer_talk(StructureActor* s, PlayState* play) {
    // While the talk with this site runs, no second request is queued.
    if (demo_is_running(7, &s->actor)) return;
    const Actor* player = structure_player(play);
    if (player == nullptr || player->world.pos.z < s->actor.world.pos.z) return;
    if (std::abs(static_cast<int32_t>(s->actor.angle_to_player)) >= kTalkArc) return;
    demo_queue_request(7, &s->actor, &site_talk_start);
}

constexpr StructureAction kSiteActions[] = {{0.0f, 0.0f, 0.0f, 0.0f, &site_offer_talk}};

void site_ct(Actor* actor, PlayState*) {
    StructureActor* s = site(actor);
    s->season = game_clock().season;
    // The kind is the item's distance from the first one, so kSiteFirstItem + 6 becomes kind 6.
    // The message, the model and the shadow are all chosen from it.
    site_kind(s) = actor->name_id - kSiteFirstItem;
    s->action = 0;
    s->action_proc = kSiteActions[0].proc;
}

void site_move(Actor* actor, PlayState* play) {
    StructureActor* s = site(actor);
    if (s->action_proc != nullptr) s->action_proc(s, play);
}

void site_first_move(Actor* actor, PlayState* play) {
    structure_first_move(site(actor), play, kSiteMarker, &site_move);
}

void site_draw(Actor* actor, PlayState* play) {
    StructureActor* s = site(actor);
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    // Without a matrix nothing is drawn, the shadow included.
    if (matrix == nullptr) return;
    const bool big = site_kind(s) == kSiteBigKind;
    const EventStructureData& data = event_structure_data[kMemberSite];
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    structure_set_palette(play, kSitePalette);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    // The first index tells the big site from the others, the second is 1 only in season 3. The
    // palette and the matrix are put into the list before this call because the model's commands
    // run after them.
    event_structure_call(opaque, data.lists[big ? 1 : 0][s->season == 3 ? 1 : 0]);
    event_structure_shadow(play, data.shadow[big ? 1 : 0], big ? 1 : 0);
}

} // namespace

void site_talk_start(Actor* actor, PlayState* play) {
    const int32_t kind = site_kind(site(actor));
    message_window* window = mMsg_get_window();
    // Only messages 11059 to 11061, those of kinds 6 to 8, get insert words: the town's native
    // fruit with its article as word 0 and the shopkeeper's name as word 1. Without a window the
    // words are skipped but the talk still starts.
    if (kind >= 6 && kind <= 8 && window != nullptr) {
        const uint16_t fruit = common_data.save.native_fruit;
        uint8_t name[16];
        item_name_get(name, fruit);
        mMsg_set_insert_word_article(window, 0, name, 16, item_name_article(fruit));
        // The size must match the 8 passed as the word's length below, as the name is handed over
        // by length.
        uint8_t keeper[8];
        npc_copy_name_by_id(keeper, kShopKeeperId);
        mMsg_set_insert_word(window, 1, keeper, 8);
    }
    // The messages follow the kinds in a row, so kind 0 gives 11053 and kind 7 gives 11060. The
    // big kind lies outside that row and has a number of its own.
    demo_set_talk_message(kind == kSiteBigKind ? 11074 : 11053 + kind);
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kSiteTalkColour);
}

const ActorProfile site_profile = {
    kSiteProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kSiteFirstItem),
    3,
    kBuildingInstanceBytes,
    &site_ct,
    &structure_proc_empty,
    &site_first_move,
    &site_draw,
    nullptr,
};
