// The post office clerk (profile 28, name id 0xD003): behind the counter he takes letters for
// delivery (or hands them back with the reason), opens the loan and bank windows and keeps
// letters. A clerk spawned with any other name id says every message one number higher.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"

inline constexpr int16_t kPostClerkProfile = 28;
inline constexpr uint16_t kPostClerkId = 0xD003;
inline constexpr int32_t kPostClerkProcesses = 30;
extern const ActorProfile post_clerk_profile;

// Menu flag bits.
enum : uint8_t { kClerkManyLetters = 1, kClerkOwesLoan = 2, kClerkHouseOffer = 4 };

struct post_clerk_actor;
using PostClerkSetProc = void (*)(post_clerk_actor* clerk, PlayState* play, int32_t n);

struct post_clerk_actor {
    npc_actor npc;
    int32_t talk_process;
    uint8_t next_process;
    SpecialProc talk_proc;
    PostClerkSetProc set_talk_proc;
    uint8_t menu_flags;
    uint8_t returned_reason;
    uint8_t many_letters;
    uint8_t house_offer;
    int32_t loan_at_window;
    Actor* display;
    int32_t awaited;
    // 0 for the first clerk, 1 for the other; added to every message number.
    int32_t message_offset;
};
static_assert(sizeof(post_clerk_actor) <= kNpcSlotSize, "the clerk must fit a villager instance slot");

inline post_clerk_actor* post_clerk_of(Actor* actor) { return reinterpret_cast<post_clerk_actor*>(actor); }

// The message tables before the offset: the greeting and the after-business line by menu flags.
extern const int32_t kPostClerkGreeting[8];
extern const int32_t kPostClerkAfterBusiness[8];

// Recomputes the menu flags; a player who owes writes the loan into insert words 1 and 2.
uint8_t post_clerk_menu_flags(post_clerk_actor* clerk);
// The loan's two words: the millions with a comma (empty below 1,000,000) and the rest as six
// digits right-aligned in seven places.
void post_clerk_loan_words(int32_t loan, char word1[16], char word2[8]);
// The letter check on the submenu's letter buffer: 0 no letter, 1 accepted, 2 no such addressee,
// 3 mailbox full, 4 too many letters for that house; the letter is stored or handed back.
int32_t post_clerk_check_letter(post_clerk_actor* clerk, PlayState* play);
// The loan line after the loan window: the message (before the offset) and what follows.
int32_t post_clerk_loan_line(post_clerk_actor* clerk);

void post_clerk_set_talk_proc(post_clerk_actor* clerk, PlayState* play, int32_t n);
// The greeting callback of the clerk's talk.
void post_clerk_greeting(Actor* actor, PlayState* play);
void post_clerk_dt(Actor* actor, PlayState* play);

// The post office's and the police box's characters into the profile table.
void install_post_actors(void);
