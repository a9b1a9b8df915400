// Two villagers chatting (action 7): facing and walking up to each other, the topic the first one
// says and what it changes in their records, the chat poses, the clothing and umbrella changes and
// the end of the pair.
#include "actor/npc/npc_behaviour.h"

#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"
#include "game/m_lib.h"
#include "game/m_goods.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_record.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

#include <cstring>
#include <initializer_list>

namespace {

// Runs a chat as one state machine per villager, stepped by npc_action_chat, with the two linked
// through chat_partner. The first to start sets up the pair: for two town villagers it chooses the
// talker and the topic, and apply_topic writes the results into the records. Each then compares
// what it wears with its own record, and chat_mode 3 to 5 marks a difference to be played out
// after the pose. The two wait for each other in state 2, and npc_chat_end holds one back while
// the other still has a change to finish. This table is indexed by action state.
constexpr uint8_t kChatRows[11] = {13, 5, 15, 16, 17, 18, 19, 44, 44, 44, 15};
// Action states 3 to 6, indexed by villager kind: kind 4 poses in state 5. State 2 falls back to 3
// for a kind of 6 or more.
constexpr uint8_t kChatPose[6] = {4, 3, 4, 3, 5, 6};
// The eight weights add up to about 0.8, so roughly one draw in five gives no topic; the first
// four alone add up to 0.5.
constexpr float kTopicWeights[8] = {0.2f, 0.1f, 0.1f, 0.1f, 0.1f, 0.05f, 0.1f, 0.05f};
constexpr uint16_t kChatSound = 284;
constexpr float kChatWalkFrames = 300.0f;

// Callers read town_record straight after this test, so the null check belongs to it as much as
// the kind does.
bool town_villager(const npc_actor* npc) {
    return npc_id_kind(npc_base(npc)->name_id) == 0xE && npc->town_record != nullptr;
}

// Compares addresses, not contents, so a copy of a record or one kept outside the town list gives
// -1.
int32_t town_slot(const uint8_t* record) {
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_town_record(i) == record) return i;
    return -1;
}

// A's relation towards B moves by delta, clamped to 0-255.
void relation(npc_actor* a, const npc_actor* b, int32_t delta) {
    const int32_t slot = town_slot(b->town_record);
    if (a->town_record == nullptr || slot < 0) return;
    uint8_t& value = a->town_record[kVrRelations + slot];
    // Worked out in 32 bits so that the clamp sees the true sum: 250 + 8 is 258 and is stored as
    // 255, where a byte would wrap to 2; 3 - 8 becomes 0.
    const int32_t next = value + delta;
    value = static_cast<uint8_t>(next < 0 ? 0 : next > 255 ? 255 : next);
}

// The villagers whose home block touches the first one's block, in slot order.
template <typename Visit>
void each_neighbour(const uint8_t* first, Visit visit) {
    for (int32_t i = 0; i < kTownVillagers; i++) {
        uint8_t* record = npc_town_record(i);
        // Free slots and villagers without a home are passed over before their block numbers are
        // read.
        if (record == first || npc_record_is_free(record) || !npc_has_home(record)) continue;
        const int32_t dx = record[kVrHomeBlockX] - first[kVrHomeBlockX];
        const int32_t dz = record[kVrHomeBlockZ] - first[kVrHomeBlockZ];
        // Diagonal blocks and the same block count too. The visitor returns true to stop the walk,
        // which is how a topic changes one neighbour at most.
        if (dx >= -1 && dx <= 1 && dz >= -1 && dz <= 1 && visit(record)) return;
    }
}

bool same_catchphrase(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a + kVrCatchphrase, b + kVrCatchphrase, kCatchphraseChars) == 0;
}

void copy_catchphrase(uint8_t* to, const uint8_t* from) {
    std::memcpy(to + kVrCatchphrase, from + kVrCatchphrase, kCatchphraseChars);
}

bool in_scene(PlayState* play, uint16_t id) { return m_actor_find_name(&play->actors, id, kPartVillagers) != nullptr; }

uint16_t record_clothing(const uint8_t* record) { return u16_at(record + kVrClothing); }

// A town design is its clothing code with a design index: both make the clothing.
bool record_wears(const uint8_t* record, const npc_actor* v) {
    return record_clothing(record) == v->clothing &&
           (v->clothing != kNpcOwnDesign || record[kVrClothingStyle] == v->design_index);
}
bool wears_same(const npc_actor* a, const npc_actor* b) {
    return a->clothing == b->clothing && (a->clothing != kNpcOwnDesign || a->design_index == b->design_index);
}
void give_clothing(uint8_t* record, const npc_actor* from) {
    set_u16(record + kVrClothing, from->clothing);
    // For other clothing the style byte keeps its old value; the comparisons ignore it unless the
    // code is kNpcOwnDesign.
    if (from->clothing == kNpcOwnDesign) record[kVrClothingStyle] = from->design_index;
}

// What the first villager's topic changes (first, second).
void apply_topic(npc_actor* first, npc_actor* second, PlayState* play) {
    // Both records must exist: set_up calls this only after town_villager has held for both. New
    // clothing and umbrellas go into the records here, and the actors take them over later, in
    // states 7 to 9.
    uint8_t* a = first->town_record;
    uint8_t* b = second->town_record;
    switch (first->chat_topic) {
    case 0:
        for (npc_actor* v : {first, second}) {
            npc_actor* other = v == first ? second : first;
            // Each of the two draws for itself, so one may lose 8 points towards the other while
            // the other loses 4 or nothing.
            switch (random_below(3)) {
            case 0:
                npc_set_status(v, 2, 1);
                relation(v, other, -8);
                break;
            case 1:
                npc_set_status(v, 3, 1);
                relation(v, other, -4);
                break;
            default: break;
            }
        }
        break;
    case 1:
        if (npc_kind_group(a[kVidKind]) == npc_kind_group(b[kVidKind])) {
            if (!same_catchphrase(a, b)) {
                copy_catchphrase(b, a);
            } else {
                // The second villager already has the phrase, so it spreads instead to the first
                // neighbour in slot order that has a different one.
                each_neighbour(a, [&](uint8_t* n) {
                    if (same_catchphrase(n, a)) return false;
                    copy_catchphrase(n, a);
                    return true;
                });
            }
        }
        relation(first, second, 8);
        relation(second, first, 8);
        npc_set_status(first, 1, 1);
        npc_set_status(second, 1, 1);
        break;
    case 2:
        npc_actor_set_catchphrase(npc_base(second));
        relation(first, second, -8);
        npc_set_status(first, 2, 1);
        break;
    case 3: {
        // Draws 32 to 35. The loop below redraws while the result equals the umbrella in use, so a
        // villager with 33 ends up with 32, 34 or 35.
        uint8_t index = static_cast<uint8_t>(32 + random_below(4));
        if (first->umbrella_index >= 32 && first->umbrella_index <= 39)
            while (index == first->umbrella_index) index = static_cast<uint8_t>(32 + random_below(4));
        // An umbrella that is out (state 1) keeps its record entry, so set_up finds no difference
        // from this topic and no umbrella change follows.
        if (first->umbrella_state != 1) a[kVrAccessory] = index;
        break;
    }
    case 4:
        if (wears_same(second, first)) {
            each_neighbour(a, [&](uint8_t* n) {
                // Skips neighbours that already wear this and those present in the scene:
                // give_clothing writes the record alone, and an actor standing there would no
                // longer match it.
                if (record_wears(n, first) || in_scene(play, npc_record_id(n))) return false;
                give_clothing(n, first);
                return true;
            });
        } else {
            give_clothing(b, first);
        }
        relation(first, second, 8);
        relation(second, first, 8);
        npc_set_status(first, 1, 1);
        npc_set_status(second, 1, 1);
        break;
    case 5: {
        // Stays 0 when nothing is picked, and the record then keeps its clothing.
        uint16_t item = 0;
        shop_pick_items(&item, 1, nullptr, 0, 2, kGoodsRandomRarity, 0);
        if (item != 0) set_u16(a + kVrClothing, item);
        relation(first, second, -4);
        npc_set_status(first, 3, 1);
        break;
    }
    case 6: {
        // One of four designs, redrawn while it equals the one being worn, so an own design is
        // always replaced by a different one.
        uint8_t design = static_cast<uint8_t>(random_below(4));
        if (first->clothing == kNpcOwnDesign)
            while (design == first->design_index) design = static_cast<uint8_t>(random_below(4));
        set_u16(a + kVrClothing, kNpcOwnDesign);
        a[kVrClothingStyle] = design;
        relation(first, second, 8);
        npc_set_status(first, 1, 1);
        break;
    }
    case 7: {
        // The record's own lists: the villager's default clothing and umbrella come back.
        uint8_t fresh[kVillagerRecordBytes] = {};
        // Filled in a scratch record, because only the clothing and the umbrella may go back;
        // relations and the rest of the real record must stay.
        npc_record_fill(fresh, npc_record_id(a));
        set_u16(a + kVrClothing, record_clothing(fresh));
        if (first->umbrella_state != 1) a[kVrAccessory] = fresh[kVrAccessory];
        relation(first, second, -4);
        npc_set_status(first, 3, 1);
        break;
    }
    default: break;
    }
}

void set_up(npc_actor* npc, PlayState* play) {
    npc_actor* partner = npc->chat_partner;
    Actor* a = npc_base(npc);
    const uint8_t pm = partner->chat_mode;
    // These modes show that the partner has already set up the pair. Doing it again would draw a
    // second topic and apply its changes on top of the first.
    if (pm == 1 || (pm >= 3 && pm <= 5)) {
        npc->chat_mode = 2;
    } else {
        // Walk targets are given to both at once, since the later villager skips this block when
        // it finds the pair set up.
        for (npc_actor* v : {npc, partner}) {
            npc_actor* other = v == npc ? partner : npc;
            v->target_actor = npc_base(other);
            npc_set_walk_target(npc_base(v), npc_base(other)->world.pos.x, npc_base(other)->world.pos.z);
            v->arrival_sq = 2500.0f;
        }
        npc->chat_mode = 2;
        if (town_villager(npc) && town_villager(partner)) {
            const int32_t mine = npc_friendship(npc), theirs = npc_friendship(partner);
            // The one with the higher friendship talks, so 120 against 90 makes this villager
            // first; a tie is settled by a coin toss.
            const bool first = mine != theirs ? mine > theirs : random_below(2) == 0;
            npc_actor* talker = first ? npc : partner;
            // Island villagers keep their clothing and umbrella: only the first four topics.
            const bool limited = npc_record_holds_island_villager(npc->town_record) ||
                                 npc_record_holds_island_villager(partner->town_record);
            talker->chat_first = 1;
            (first ? partner : npc)->chat_first = 0;
            talker->chat_topic = npc_chat_topic(random_float01(), limited);
            apply_topic(talker, talker == npc ? partner : npc, play);
            // Tells the partner's own set_up that the topic is done. The checks at the end may
            // raise it to 3, 4 or 5, which the partner accepts as well.
            npc->chat_mode = 1;
        }
    }
    // Both sets of flags must be saved before they are changed below; end_one puts them back.
    npc->chat_saved_flags = npc->flags;
    npc->flags = 0x83E3;
    if (a->collision.weight < 253) a->collision.weight = 253;
    npc->chat_saved_actor_flags = a->flags;
    a->flags |= 0x10;
    if (town_villager(npc)) {
        const uint8_t* record = npc->town_record;
        // The topic may have changed the record while the actor still wears the old clothing. Mode
        // 3 means clothing differs, 4 the umbrella and 5 both.
        const bool clothing = npc->clothing != record_clothing(record) ||
                              (npc->clothing == kNpcOwnDesign && npc->design_index != record[kVrClothingStyle]);
        if (npc->umbrella_index != record[kVrAccessory])
            npc->chat_mode = clothing ? 5 : 4;
        else if (clothing)
            npc->chat_mode = 3;
    }
}

// Releases one side only and leaves the partner untouched, so npc_chat_end calls it for each of
// the two.
void end_one(npc_actor* npc) {
    Actor* a = npc_base(npc);
    npc->chat_partner = nullptr;
    npc->chat_cooldown = 600.0f;
    npc->chat_mode = 0;
    npc->chat_topic = kNpcNone;
    npc->chat_first = 0;
    if (town_villager(npc)) npc->umbrella_exempt = 0;
    npc->flags = npc->chat_saved_flags;
    a->flags = npc->chat_saved_actor_flags;
    // A weight of 254 or more was not set by the chat, which raises it to 253 at most, and is
    // therefore kept.
    if (a->collision.weight < 254) a->collision.weight = 50;
    npc->action_state = kNpcNone;
}

// Counts the pose states 3 to 6 as well, because a villager with chat_mode 3 to 5 still has its
// change ahead of it then. The waiting state 10 lies outside, so two villagers can't wait for each
// other.
bool changing(const npc_actor* npc) {
    return npc->chat_mode >= 3 && npc->chat_mode <= 5 && npc->action_kind == kNpcActChat && npc->action_state >= 3 &&
           npc->action_state <= 9;
}

} // namespace

uint8_t npc_chat_topic(float value, bool limited) {
    float sum = 0.0f;
    const int32_t topics = limited ? 4 : 8;
    for (int32_t t = 0; t < topics; t++) {
        sum += kTopicWeights[t];
        // Walks the running sum: 0.35 is not below 0.2 or 0.3 but is below 0.4, which gives topic
        // 2. A value past the last sum gives kNpcNone, and apply_topic then changes nothing.
        if (value < sum) return static_cast<uint8_t>(t);
    }
    return kNpcNone;
}

void npc_chat_end(npc_actor* npc) {
    npc_actor* partner = npc->chat_partner;
    if (partner != nullptr && partner->chat_partner == npc) {
        // Ending the partner now would cut off its change, so this villager waits in state 10. The
        // partner's own call ends both once it has finished.
        if (changing(partner)) {
            npc_action_row(npc, kChatRows, 10);
            return;
        }
        end_one(partner);
    }
    end_one(npc);
}

void npc_action_chat(npc_actor* npc, PlayState* play, int32_t mode) {
    if (mode == 1) return;
    npc_actor* partner = npc->chat_partner;
    if (mode == 0) {
        // Keeps npc_umbrella_wish from taking the umbrella out or putting it away during the chat.
        npc->umbrella_exempt = 1;
        npc->umbrella_at_once = 0;
        if (partner == nullptr) {
            npc->action_state = kNpcNone;
            return;
        }
        set_up(npc, play);
        npc_action_row(npc, kChatRows, 0);
        return;
    }
    // The link must hold both ways. If the partner has gone or is paired with another, only this
    // side is ended, so that other chat goes on undisturbed.
    if (partner == nullptr || partner->chat_partner != npc) {
        npc->chat_partner = partner;
        end_one(npc);
        return;
    }
    Actor* a = npc_base(npc);
    const Actor* b = npc_base(partner);
    const uint8_t state = npc->action_state;
    switch (state) {
    case 0: {
        npc->target_facing = vec3_angle_y_to(&a->world.pos, &b->world.pos);
        if (a->shape_angle.y != npc->target_facing) break;
        // Closer than 50 units (2500 is the square), or too heavy to be walked about: the walk in
        // state 1 is skipped.
        const bool near = npc_distance_sq(npc, b->world.pos.x, b->world.pos.z) < 2500.0f || a->collision.weight > 253;
        npc->walk_timer = 0.0f;
        npc_action_row(npc, kChatRows, near ? 2 : 1);
        break;
    }
    case 1:
        // Aimed anew each frame, since the partner may be walking as well.
        npc_set_walk_target(a, b->world.pos.x, b->world.pos.z);
        // A blocked path or a used-up allowance also leads on to state 2, so an obstacle can't
        // hold up the chat.
        if (npc_distance_sq(npc, b->world.pos.x, b->world.pos.z) < npc->arrival_sq || npc->blocked != 0 ||
            npc->allowance_timer >= kChatWalkFrames)
            npc_action_row(npc, kChatRows, 2);
        npc->allowance_timer += math_frame_factor();
        break;
    case 2:
        npc->target_facing = vec3_angle_y_to(&a->world.pos, &b->world.pos);
        // Whoever sees both in state 2 moves both on, so the poses start together.
        if (partner->action_kind == kNpcActChat && partner->action_state == 2) {
            for (npc_actor* v : {npc, partner}) {
                const uint8_t kind = npc_villager_kind(v);
                npc_action_row(v, kChatRows, kind < 6 ? kChatPose[kind] : 3);
            }
        }
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        if (!npc_loop_ended(npc)) break;
        if (npc->chat_mode >= 3 && npc->chat_mode <= 5) {
            sound_source_se_start(kChatSound, &a->world.pos);
            // The step functions report done at 3, so a value left from an earlier change would
            // skip this one.
            npc->clothing_step = npc->umbrella_step = 0;
            npc->new_clothing = u16_at(npc->town_record + kVrClothing);
            npc->new_design = npc->town_record[kVrClothingStyle];
            npc->new_umbrella = npc->town_record[kVrAccessory];
            // Mode 3 leads to state 7, 4 to 8 and 5 to 9.
            npc_action_row(npc, kChatRows, static_cast<uint8_t>(npc->chat_mode + 4));
        } else {
            npc_chat_end(npc);
        }
        break;
    case 7:
        if (npc_clothing_change_step(npc, play) && npc_loop_ended(npc)) npc_chat_end(npc);
        break;
    case 8:
        if (npc_umbrella_change_step(npc, play) && npc_loop_ended(npc)) npc_chat_end(npc);
        break;
    case 9: {
        // Both steps are called before either result is tested; joined by && directly, the
        // umbrella would wait for the clothing.
        const bool clothes = npc_clothing_change_step(npc, play);
        const bool umbrella = npc_umbrella_change_step(npc, play);
        if (clothes && umbrella && npc_loop_ended(npc)) npc_chat_end(npc);
        break;
    }
    default:
        if (!changing(partner)) npc_chat_end(npc);
        break;
    }
    // Uses the state from before the switch, so the walk allowance is also zero on the frame that
    // moves on to state 1.
    if (state == 0) npc->allowance_timer = 0.0f;
}

// At frame 26 the old clothing is given up and the new one loaded and taken at once.
bool npc_clothing_change_step(npc_actor* npc, PlayState*) {
    // Goes on returning true once done, so callers can wait for the animation to end as well.
    if (npc->clothing_step >= 3) return true;
    if (npc->frame < 26) {
        npc->clothing_step = 1;
        return false;
    }
    // Comes before npc->clothing is overwritten, while the villager's fields still describe the
    // old clothing.
    npc_clothing_release(npc);
    npc->clothing = npc->new_clothing;
    npc->design_index = npc->new_clothing == kNpcOwnDesign ? npc->new_design : 255;
    npc_clothing_request(npc->clothing);
    npc_clothing_load_all();
    npc->clothing_index = npc_clothing_take(npc->clothing, npc);
    // In a chat the record already holds this value; after a hand-over, where it came from the
    // pocket item, this is what stores it.
    if (uint8_t* record = npc->town_record) {
        set_u16(record + kVrClothing, npc->clothing);
        if (npc->clothing == kNpcOwnDesign) record[kVrClothingStyle] = npc->new_design;
    }
    npc->saved_clothing = npc->clothing;
    npc->clothing_step = 3;
    return true;
}

// At frame 26 the new umbrella is made (when one is out); the old one goes once the tool service
// takes it away, and the record keeps the new index.
bool npc_umbrella_change_step(npc_actor* npc, PlayState* play) {
    if (npc->umbrella_step >= 3) return true;
    if (npc->umbrella_step < 2) {
        if (npc->frame < 26) {
            npc->umbrella_step = 1;
            return false;
        }
        // Kept apart because umbrella_actor is replaced next. Step 2 then keeps later frames from
        // making another umbrella while the old one is being taken away.
        npc->previous_umbrella_actor = npc->umbrella_actor;
        if (npc->umbrella_actor != nullptr)
            if (tool_service_table* tools = service_table_pointers().tool)
                npc->umbrella_actor = tools->make_tool(npc->new_umbrella, 4, npc_base(npc), play, -1, nullptr);
        npc->umbrella_step = 2;
    }
    // Skipped when no umbrella was out, or when there was no tool service and the actor stayed the
    // same; only the index changes then.
    if (Actor* old = npc->previous_umbrella_actor; old != nullptr && old != npc->umbrella_actor) {
        tool_service_table* tools = service_table_pointers().tool;
        if (tools == nullptr || tools->set_tool_state(npc_base(npc), old, 3) != 1) return false;
    }
    npc->previous_umbrella_actor = nullptr;
    npc->umbrella_index = npc->new_umbrella;
    if (npc->town_record != nullptr) npc->town_record[kVrAccessory] = npc->new_umbrella;
    npc->umbrella_step = 3;
    return true;
}
