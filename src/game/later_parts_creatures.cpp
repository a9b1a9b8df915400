// Stand-ins of the insect behaviour modules (subsystem 22) that the insect manager runs: each
// counts its call and gives its least form, the pocket item every module gives its insect.
#include "actor/ac_gyo_kage.h"
#include "actor/ac_insect.h"
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

namespace {
void least_insect(InsectRecord* insect) { insect->item = static_cast<int16_t>(kInsectItemBase + insect->kind); }
} // namespace

#define LATER_INSECT_INIT(name)                                                                                        \
    void name(InsectRecord* insect, PlayState*) {                                                                      \
        LATER_REACHED();                                                                                               \
        least_insect(insect);                                                                                          \
    }                                                                                                                  \
    LATER_CALL(22, name)

LATER_INSECT_INIT(insect_butterfly_init);
LATER_INSECT_INIT(insect_grasshopper_init);
LATER_INSECT_INIT(insect_dragonfly_init);
LATER_INSECT_INIT(insect_crawler_init);
LATER_INSECT_INIT(insect_firefly_init);
LATER_INSECT_INIT(insect_cicada_init);
LATER_INSECT_INIT(insect_beetle_init);
LATER_INSECT_INIT(insect_perching_init);
LATER_INSECT_INIT(insect_spirit_init);
LATER_INSECT_INIT(insect_skater_init);
LATER_INSECT_INIT(insect_mosquito_init);
LATER_INSECT_INIT(insect_walker_init);
LATER_INSECT_INIT(insect_mole_cricket_init);
LATER_INSECT_INIT(insect_hanging_init);

// The spirit's new event place: none.
void insect_spirit_new_place(InsectRecord*, PlayState*) { LATER_REACHED(); }
LATER_CALL(22, insect_spirit_new_place);

// The released balloon's show (form 2 of the shown actors): done at once.
int32_t balloon_shown_done(Actor*) {
    LATER_REACHED();
    return 1;
}
LATER_CALL(22, balloon_shown_done);
