// Least forms of the letter operations the letter windows use.
#include "game/later_parts.h"
#include "game/mail_letter.h"
#include "game/svc_messages.h"

#include <cstring>

// The extra byte is the kind that follows the person's data; the two records must not overlap.
void mail_person_copy(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, kMailPersonBytes + 1); }

void mail_build_own(uint8_t* letter, const uint8_t* player) {
    mail_clear(letter);
    std::memcpy(letter + kMailSender, player, kMailPersonBytes);
    letter[kMailSenderKind] = kMailKindPlayer;
    letter[kMailStatus] = kMailStatusWritten;
    letter[kMailFlags] = 0;
    letter[kMailPaper] = 0;
}

// Blanks 16 bytes with spaces first, then takes the town id from bytes 2 and 3 of the villager id.
void mail_set_person_npc(uint8_t* person, const uint8_t* villager_id) {
    std::memset(person, ' ', 16);
    std::memcpy(person + kPersonTownId, villager_id + 2, 2);
    person[kMailPersonBytes] = kMailKindVillager;
}
