// The villager controller's construction, destruction and per-frame step, the table's
// installation, the tokens, attention events, chat pairing and the conversation circle.
#include "actor/npc/ac_npc_ctrl.h"

#include "actor/npc/npc_actor.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/svc_npc.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/m_npc_fields.h"
#include "game/play.h"
#include "game/villager_record.h"

#include <cmath>
#include <cstring>

// Keeps the state the villagers share and advances it once per controller step. The constructor
// publishes the static table and storage through the service pointer, and the destructor withdraws
// them, but only for the controller recorded in npc_controller_instance. In between, each step
// drives the clothing, pairs chatters, hands on the attention event and runs the token cool-downs.
// Villagers call the token and conversation functions themselves; these find the shared state
// through the instance pointer and do nothing when it is null.
npc_controller* npc_controller_instance = nullptr;

const ActorProfile npc_controller_profile = {
    kNpcControllerProfile, kPartControllers,     0x30,    0,       3, sizeof(npc_controller), &npc_controller_ct,
    &npc_controller_dt,    &npc_controller_move, nullptr, nullptr,
};

namespace {

npc_service_table g_table;
// The stride of 3584 bytes is 224 * 16, so every slot keeps the array's 16-byte alignment.
alignas(16) uint8_t g_slots[kNpcSlots][kNpcSlotStride];
alignas(16) uint8_t g_bank_a[1][2048];
alignas(16) uint8_t g_bank_b[2][8192];
alignas(16) uint8_t g_bank_c[3][12288];
alignas(16) uint8_t g_bank_d[2][10240];

template <size_t N, size_t M>
void point_bank(npc_bank_entry (&entries)[N], uint8_t (&buffers)[N][M]) {
    for (size_t i = 0; i < N; i++) entries[i] = {buffers[i], 0};
}

template <size_t N>
void clear_bank(npc_bank_entry (&entries)[N]) {
    for (npc_bank_entry& e : entries) e.buffer = nullptr;
}

// Villager list actors.
Actor* villagers(PlayState* play) { return play->actors.lists[kPartVillagers].head; }

// The count stops at exactly 0, the value npc_free_to_chat compares with; 0.5 less a frame factor
// of 1 becomes 0, not -0.5.
void chat_countdown(PlayState* play) {
    const float f = math_frame_factor();
    for (Actor* a = villagers(play); a != nullptr; a = a->next) {
        npc_actor* npc = npc_of(a);
        // A negative cool-down means never: it is not counted.
        if (npc->chat_cooldown > 0.0f)
            npc->chat_cooldown = npc->chat_cooldown - f > 0.0f ? npc->chat_cooldown - f : 0.0f;
    }
}

// While its cool-down lies strictly between 0 and the limit a token counts down; otherwise it
// is reset.
void step_token(npc_controller* c, NpcToken& token, float limit, void (*reset)(npc_controller*)) {
    // A token that has reached 0 can be taken until the next step, which comes to the reset
    // branch, clears any holder and draws a new wait. The limit itself is excluded too: a door
    // wait of 180 is drawn again, while 120 counts down.
    if (token.cooldown > 0.0f && token.cooldown < limit) {
        const float left = token.cooldown - math_frame_factor();
        token.cooldown = left > 0.0f ? left : 0.0f;
    } else {
        reset(c);
    }
}

bool token_free(const NpcToken& token) { return token.holder == nullptr && token.cooldown <= 0.0f; }

void give_up(NpcToken& token, Actor* actor, void (*reset)(npc_controller*)) {
    if (npc_controller_instance != nullptr && token.holder == actor) reset(npc_controller_instance);
}

} // namespace

bool npc_table_install(void) {
    ServiceTablePointers& pointers = service_table_pointers();
    if (pointers.npc != nullptr) return false;
    pointers.npc = &g_table;
    // Clearing has to come before npc_table_fill and the pointers below, or it would wipe them
    // out.
    std::memset(&g_table, 0, sizeof g_table);
    npc_table_fill(&g_table);
    for (int32_t i = 0; i < kNpcSlots; i++) g_table.slots[i] = g_slots[i];
    point_bank(g_table.bank_a, g_bank_a);
    point_bank(g_table.bank_b, g_bank_b);
    point_bank(g_table.bank_c, g_bank_c);
    point_bank(g_table.bank_d, g_bank_d);
    return true;
}

void npc_controller_ct(Actor* actor, PlayState* play) {
    auto* c = reinterpret_cast<npc_controller*>(actor);
    npc_clothing_setup(c->clothing, play);
    // A second controller leaves the table, and the villagers, to the one that installed it.
    if (!npc_table_install()) return;
    npc_controller_instance = c;
    npc_clothing_active = c->clothing;
    if (play != nullptr && play->player_block_z == 8) npc_place_extra_villager(play);
}

void npc_controller_dt(Actor* actor, PlayState*) {
    // Only the controller that installed the table may take it down; another one being destroyed
    // must leave the villagers' storage in place.
    if (npc_controller_instance != reinterpret_cast<npc_controller*>(actor)) return;
    npc_controller_instance = nullptr;
    npc_clothing_active = nullptr;
    ServiceTablePointers& pointers = service_table_pointers();
    npc_service_table* t = pointers.npc;
    if (t == nullptr) return;
    for (void*& slot : t->slots) slot = nullptr;
    clear_bank(t->bank_a);
    clear_bank(t->bank_b);
    clear_bank(t->bank_c);
    clear_bank(t->bank_d);
    // npc_table_install refuses while this pointer is set, so clearing it lets the next controller
    // install the table.
    pointers.npc = nullptr;
}

void npc_controller_move(Actor* actor, PlayState* play) {
    auto* c = reinterpret_cast<npc_controller*>(actor);
    npc_clothing_drive(c->clothing);
    npc_chat_step(play);
    npc_attention_step();
    if (field_actor_block_assigned()) {
        npc_token_reset_door(c);
        npc_token_reset_umbrella(c);
    }
    step_token(c, c->door, 180.0f, &npc_token_reset_door);
    step_token(c, c->umbrella, 60.0f, &npc_token_reset_umbrella);
}

void npc_chat_step(PlayState* play) {
    if (event_get_demo_play_no() > 0) return;
    // Pairing runs before the countdown, so a villager whose cool-down reaches 0 in this step can
    // be paired from the next one. During a title demo the cool-downs stand still as well.
    npc_pair_chatters(play);
    chat_countdown(play);
}

// Events pass through two places: posts collect in pending_attention, and this step makes the last
// one current until the next step. A poster must therefore post again for each step in which the
// event should last; with no new post, attention is cleared.
void npc_attention_step(void) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    if (t->pending_attention.kind != 0)
        t->attention = t->pending_attention;
    else
        t->attention = npc_attention_event{};
    t->pending_attention.kind = 0;
}

void npc_post_attention(uint8_t kind, void* object, const Vec3f* position) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    t->pending_attention.kind = kind;
    t->pending_attention.object = object;
    // Without a position the one from an earlier post stays in the pending event, since the step
    // clears only its kind.
    if (position != nullptr) t->pending_attention.position = *position;
}

void npc_token_reset_door(npc_controller* c) {
    c->door.holder = nullptr;
    c->door.cooldown = 60.0f * static_cast<float>(1 + random_below(3));
}

void npc_token_reset_umbrella(npc_controller* c) {
    c->umbrella.holder = nullptr;
    c->umbrella.cooldown = 30.0f + random_float01() * 30.0f;
}

bool npc_door_token_take(npc_actor* npc, PlayState* play, int32_t request) {
    npc_controller* c = npc_controller_instance;
    uint8_t* record = npc->town_record;
    if (c == nullptr || record == nullptr || !token_free(c->door)) return false;
    if (play->transition_request != 0 || play->transition_state != 0) return false;
    // The home unit and the unit south of it are free of the player and of every other villager.
    const float hx = record[kVrHomeBlockX] * 640.0f + record[kVrHomeUnitX] * 40.0f;
    const float hz = record[kVrHomeBlockZ] * 640.0f + record[kVrHomeUnitZ] * 40.0f;
    // The ranges include the low edge and exclude the high one. Home block 2, unit 5 starts at 2 *
    // 640 + 5 * 40 = 1480, so x runs from 1480 to below 1520, while z covers 80 for the two units.
    const auto on_units = [&](const Actor* a) {
        const float x = a->world.pos.x, z = a->world.pos.z;
        return x >= hx && x < hx + 40.0f && z >= hz && z < hz + 80.0f;
    };
    if (const Actor* player = play->actors.lists[kPartPlayer].head; player != nullptr && on_units(player)) return false;
    for (Actor* a = villagers(play); a != nullptr; a = a->next)
        if (a != npc_base(npc) && on_units(a)) return false;
    // The house's name id: 0x7000 + the villager id (in 16 bits, the house item 0x5000 on).
    const uint16_t name = record[kVrHomeBlockZ] == 8 ? 0x5851 : static_cast<uint16_t>(0x7000 + npc_record_id(record));
    Actor* structure = m_actor_find_name(&play->actors, name, kPartStructures);
    // The house is asked last, after the other tests have passed, and the holder is set only once
    // it answers 1. A refusal thus leaves the token free for another villager.
    if (structure == nullptr || npc_neighbours.house_door_request(structure, request) != 1) return false;
    structure->flags |= 0x10;
    c->door.holder = npc_base(npc);
    return true;
}

bool npc_umbrella_token_take(npc_actor* npc) {
    npc_controller* c = npc_controller_instance;
    if (c == nullptr || common_data.rt.weather_kind != 1 || !token_free(c->umbrella)) return false;
    c->umbrella.holder = npc_base(npc);
    return true;
}

void npc_tokens_give_up(npc_actor* npc) {
    // The tokens live inside the controller, so the null test must come before they are
    // referenced. give_up then leaves a token alone when another villager holds it.
    if (npc_controller_instance == nullptr) return;
    give_up(npc_controller_instance->door, npc_base(npc), &npc_token_reset_door);
    give_up(npc_controller_instance->umbrella, npc_base(npc), &npc_token_reset_umbrella);
}

// A villager in a conversation has the player for its partner: it is not free to chat.
bool npc_free_to_chat(npc_actor* npc) {
    const uint8_t status = npc_town_status(npc);
    return npc_base(npc)->construct == nullptr && npc->chat_partner == nullptr && npc->conversation_state == 0 &&
           npc->chat_cooldown == 0.0f && !npc->hidden && status != 2 && status != 3 && status != 4;
}

// The inner loop starts after the first villager, so no pair is tried twice, and it takes the
// first match in list order, not the nearest. The limits are below 80 across the ground and below
// 40 in height: offsets of 60 and 50 give 6100, under 6400, and pair.
void npc_pair_chatters(PlayState* play) {
    for (Actor* a = villagers(play); a != nullptr; a = a->next) {
        npc_actor* first = npc_of(a);
        if (!npc_free_to_chat(first)) continue;
        for (Actor* b = a->next; b != nullptr; b = b->next) {
            npc_actor* second = npc_of(b);
            if (!npc_free_to_chat(second)) continue;
            const float dx = b->world.pos.x - a->world.pos.x, dz = b->world.pos.z - a->world.pos.z;
            if (std::fabs(b->world.pos.y - a->world.pos.y) >= 40.0f || dx * dx + dz * dz >= 6400.0f) continue;
            first->chat_partner = second;
            second->chat_partner = first;
            break;
        }
    }
}

void npc_conversation_circle(npc_actor* npc, PlayState* play) {
    npc_controller* c = npc_controller_instance;
    if (c == nullptr) return;
    // The first villager to ask in a frame works out the circle and the others reuse it. Storing
    // the frame plus 1 keeps frame 0 distinct from the 0 that means never.
    if (c->circle_frame != play->frame_counter + 1) {
        c->circle_frame = play->frame_counter + 1;
        c->circle_talker = nullptr;
        Actor* partner = demo_talk_partner();
        const Actor* player = play->actors.lists[kPartPlayer].head;
        if (partner != nullptr && partner->part == kPartVillagers && player != nullptr) {
            const float dx = partner->world.pos.x - player->world.pos.x;
            const float dz = partner->world.pos.z - player->world.pos.z;
            c->circle_talker = partner;
            c->circle_x = (partner->world.pos.x + player->world.pos.x) * 0.5f;
            c->circle_z = (partner->world.pos.z + player->world.pos.z) * 0.5f;
            // The square of half the distance plus 60 squared: talkers 80 apart give 1600 + 3600 =
            // 5200, a radius of about 72 around their midpoint.
            c->circle_radius_sq = (dx * dx + dz * dz) / 4.0f + 3600.0f;
        }
    }
    Actor* self = npc_base(npc);
    if (c->circle_talker == nullptr || c->circle_talker == self) return;
    const float dx = self->world.pos.x - c->circle_x, dz = self->world.pos.z - c->circle_z;
    if (dx * dx + dz * dz >= c->circle_radius_sq) return;
    const Vec3f centre{c->circle_x, self->world.pos.y, c->circle_z};
    const int16_t to_centre = vec3_angle_y_to(&self->world.pos, &centre);
    // Only a villager facing within a quarter turn of the centre makes way. The 16-bit cast wraps
    // the difference, so 0x7000 against 0x9000 counts as 0x2000 and not as most of a turn.
    if (std::abs(static_cast<int16_t>(self->shape_angle.y - to_centre)) >= 0x4000) return;
    npc->make_way = 1;
    npc->make_way_direction = vec3_angle_y_to(&centre, &self->world.pos);
}
