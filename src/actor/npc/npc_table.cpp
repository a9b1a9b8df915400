// The 26 procedures of the villager table: the controller's own, the villager procedures and the
// think and talk calls of npc_neighbours.
#include "actor/npc/ac_npc_ctrl.h"
#include "actor/npc/npc_clothing.h"
#include "actor/npc/npc_procs.h"
#include "actor/npc/svc_npc.h"

// Fills the caller's service table with the villager procedures, so that other code can reach them
// through pointers. Most entries are addresses of functions named here, while four are copied from
// npc_neighbours as it stands at the time of the call, so a later change there does not reach a
// table already filled. The table pointer is written through without a test and must not be null.
void npc_table_fill(npc_service_table* t) {
    t->make_npc = &npc_make_npc;
    t->acquire_bank = &npc_acquire_bank;
    t->release_bank = &npc_release_bank;
    t->alloc_actor_slot = &npc_alloc_actor_slot;
    t->free_actor_slot = &npc_free_actor_slot;
    t->get_character_data = &npc_get_character_data;
    t->post_attention = &npc_post_attention;
    t->ct_begin = &npc_ct_begin;
    t->ct = &npc_ct;
    t->dt = &npc_dt;
    t->save = &npc_save;
    t->move = &npc_first_move;
    t->main_move = &npc_main_move;
    t->behaviour_begin = &npc_behaviour_begin;
    t->behaviour_end = &npc_behaviour_end;
    t->main_draw = &npc_main_draw;
    t->sync_for_submenu = &npc_sync_for_submenu;
    t->set_request = &npc_set_request;
    t->set_target = &npc_set_target;
    t->apply_demo_orders = npc_neighbours.npc_apply_demo_orders;
    t->set_animation = &npc_set_animation;
    t->start_talk_process = npc_neighbours.npc_start_talk_process;
    t->set_walk_target = &npc_set_walk_target;
    t->think = npc_neighbours.npc_think;
    t->request_talk = npc_neighbours.npc_request_talk;
    t->load_status = &npc_load_status;
}
