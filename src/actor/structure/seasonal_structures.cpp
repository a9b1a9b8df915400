/*
 * Gives the seasonal structures a shared model table, first move, keep-alive test and shadow draw.
 * The first move runs once: it marks the home unit, does a full regular move in the same frame and
 * then makes that move the actor's own.
 */
#include "actor/structure/ac_seasonal.h"

#include "actor/structure/svc_bg_item.h"
#include "assets/data_tables.h"
#include "game/m_field_info.h"

SeasonalModels seasonal_models;

void seasonal_data_tables(void) {
    data_type<SeasonalModels>("SeasonalModels",
                              "ref:GfxCommand[2] ref:structure_shadow_record ref:GfxCommand[2] ref:GfxCommand[2] "
                              "ref:structure_shadow_record[2] ref:GfxCommand[2] ref:structure_shadow_record "
                              "ref:GfxCommand ref:structure_shadow_record ref:Skeleton ref:KeyAnimation "
                              "ref:structure_shadow_record ref[2]");
    data_table("seasonal_models", "SeasonalModels", seasonal_models);
}

void seasonal_first_move(Actor* actor, PlayState* play, uint16_t marker, ActorProc regular_move) {
    field_set_item_at_pos(marker, &actor->home.pos, 0);
    // Calling the regular move here saves the structure from idling for its first frame; the
    // marker is already in place when it runs.
    regular_move(actor, play);
    // The move may have asked for the deletion, which clears the procedure.
    if (actor->move != nullptr) actor->move = regular_move;
}

bool seasonal_keep_alive(Actor* actor, PlayState* play) {
    // The test reads and deletes only through the actor head.
    return structure_keep_alive(reinterpret_cast<StructureActor*>(actor), play);
}

void seasonal_draw_shadow(PlayState* play, const structure_shadow_record* shadow, int32_t flag) {
    // A null record means no shadow is drawn.
    if (shadow != nullptr) bg_item_services().draw_shadow(play, shadow, flag);
}
