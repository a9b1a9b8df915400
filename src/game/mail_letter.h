// The 298-byte letter record of the mail system, as it lies in the houses' mailboxes, the player
// records and the post office: addressee and sender (a 20-byte person and a kind byte each),
// present, status (255 empty), header name position, the sender's flags value, paper, then the
// 24-byte header, 192-byte body and 32-byte footer. Multi-byte fields are native in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/save/save_records.h"

inline constexpr uint32_t kMailLetterBytes = 298;
enum MailLetterOffset : uint32_t {
    kMailAddressee = 0,
    kMailAddresseeKind = 20,
    kMailSender = 22,
    kMailSenderKind = 42,
    kMailPresent = 44,
    kMailStatus = 46,
    kMailHeaderPosition = 47,
    // The flags value given by the sender (0 for the player's own letters).
    kMailType = 48,
    kMailFlags = kMailType,
    kMailPaper = 49,
    kMailHeader = 50,
    kMailBody = 74,
    kMailFooter = 266,
};
inline constexpr int32_t kMailHeaderChars = 24;
inline constexpr int32_t kMailBodyChars = 192;
inline constexpr int32_t kMailFooterChars = 32;
inline constexpr int32_t kMailTextChars = kMailHeaderChars + kMailBodyChars + kMailFooterChars;

// A person (20 bytes): name, town name, then a player's u16 player id and u16 town id, or a
// villager's looks byte, villager number byte (id 0xE000 + number) and u16 town id.
inline constexpr uint32_t kMailPersonBytes = 20;
enum MailPersonOffset : uint32_t {
    kPersonName = 0,
    kPersonTownName = 8,
    kPersonPlayerId = 16,
    kPersonLooks = 16,
    kPersonVillagerNumber = 17,
    kPersonTownId = 18,
};

// Kind bytes behind a person.
inline constexpr uint8_t kMailKindPlayer = 0;
inline constexpr uint8_t kMailKindVillager = 1;
inline constexpr uint8_t kMailKindNamed = 2;
inline constexpr uint8_t kMailKindNone = 255;
inline constexpr uint8_t kMailSenderFamily = 4;

// Status values.
inline constexpr uint8_t kMailStatusEmpty = 255;
inline constexpr uint8_t kMailStatusDelivered = 0;
inline constexpr uint8_t kMailStatusWritten = 1;
inline constexpr uint8_t kMailStatusRead = 2;
inline constexpr uint8_t kMailStatusPresentChanged = 3;
inline constexpr uint8_t kMailStatusReadPresentChanged = 4;

// The paper byte: (paper item - 0x2000) modulo 64, sign kept, stored as its byte.
inline constexpr uint16_t kMailPaperBase = 0x2000;

// The 58-byte letter signature record kept per player: u16 marker (255 unset), header, footer.
inline constexpr uint32_t kMailSignatureBytes = 58;
enum MailSignatureOffset : uint32_t {
    kSignatureMarker = 0,
    kSignatureHeader = 2,
    kSignatureFooter = 26,
};
inline constexpr uint16_t kSignatureUnset = 255;

// The ten-letter mailbox inside a house record.
inline constexpr uint32_t kHouseMailboxOffset = 0x1A30;
inline constexpr int32_t kHouseMailboxLetters = 10;
// The post office refuses letters from senders here while it holds more than this many.
inline constexpr int32_t kPostOfficeAcceptMax = 4;

// Template fills: fill kind bit 0 set fills into wide work areas and keeps their first
// 24 and 32 characters.
inline constexpr int32_t kMailWideHeaderChars = 40;
inline constexpr int32_t kMailWideFooterChars = 48;

// The savings letters: the player's bank balance and the bit mask of the letters sent. The mask
// is a word of its own: the flags word at 0x2348 has its bit 2 taken by the train traveller's
// first meeting.
inline constexpr uint32_t kPlayerBankBalance = 0x122C;
inline constexpr uint32_t kPlayerSavingsMask = 0x10D4;
inline constexpr int32_t kSavingsRows = 4;
inline constexpr uint8_t kSavingsLetterFlags = 10;

// The stored layout, for the offset checks below.
struct mail_letter {
    PersonId addressee;
    uint8_t addressee_kind;
    uint8_t pad_21;
    PersonId sender;
    uint8_t sender_kind;
    uint8_t pad_43;
    uint16_t present;
    uint8_t status;
    uint8_t header_position;
    uint8_t flags;
    uint8_t paper;
    uint8_t header[kMailHeaderChars];
    uint8_t body[kMailBodyChars];
    uint8_t footer[kMailFooterChars];
};
static_assert(sizeof(mail_letter) == kMailLetterBytes);
static_assert(offsetof(mail_letter, addressee) == kMailAddressee);
static_assert(offsetof(mail_letter, addressee_kind) == kMailAddresseeKind);
static_assert(offsetof(mail_letter, sender) == kMailSender);
static_assert(offsetof(mail_letter, sender_kind) == kMailSenderKind);
static_assert(offsetof(mail_letter, present) == kMailPresent);
static_assert(offsetof(mail_letter, status) == kMailStatus);
static_assert(offsetof(mail_letter, header_position) == kMailHeaderPosition);
static_assert(offsetof(mail_letter, flags) == kMailFlags);
static_assert(offsetof(mail_letter, paper) == kMailPaper);
static_assert(offsetof(mail_letter, header) == kMailHeader);
static_assert(offsetof(mail_letter, body) == kMailBody);
static_assert(offsetof(mail_letter, footer) == kMailFooter);
static_assert(sizeof(PersonId) == kMailPersonBytes);
static_assert(offsetof(PersonId, town_name) == kPersonTownName);
static_assert(offsetof(PersonId, player_id) == kPersonPlayerId);
static_assert(offsetof(PersonId, land_id) == kPersonTownId);

struct mail_signature {
    uint16_t marker;
    uint8_t header[kMailHeaderChars];
    uint8_t footer[kMailFooterChars];
};
static_assert(sizeof(mail_signature) == kMailSignatureBytes);
static_assert(offsetof(mail_signature, header) == kSignatureHeader);
static_assert(offsetof(mail_signature, footer) == kSignatureFooter);
