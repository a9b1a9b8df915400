// The 298-byte letter record of the mail system as the game core builds it: addressee and sender
// (a 20-byte person identity and a kind byte each), present, status (255 empty), paper, then the
// 24-byte header, 192-byte body and 32-byte footer.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMailLetterBytes = 298;
enum MailLetterOffset : uint32_t {
    kMailAddressee = 0,
    kMailAddresseeKind = 20,
    kMailSender = 21,
    kMailSenderKind = 41,
    kMailPresent = 42,
    kMailStatus = 44,
    kMailPaper = 45,
    kMailHeaderPosition = 46,
    kMailType = 47,
    kMailHeader = 48,
    kMailBody = 72,
    kMailFooter = 264,
};
inline constexpr uint8_t kMailSenderFamily = 4;

// The ten-letter mailbox inside a house record.
inline constexpr uint32_t kHouseMailboxOffset = 0x1A30;
inline constexpr int32_t kHouseMailboxLetters = 10;
