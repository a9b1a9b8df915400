// The hand-held link: the transfer image sent to a hand-held on a controller port, the
// identification exchange, scans and checksummed word blocks, each step one call per frame
// answering in progress, done or failed. The platform's link operations are reached through a
// table (the console's link calls by default).
#pragma once

#include <cstdint>

struct LinkPlatform {
    int32_t (*probe)(int32_t port, uint32_t* out);
    int32_t (*boot)(int32_t port, int32_t palette_color, int32_t palette_speed, const uint8_t* program, int32_t length,
                    uint8_t* status);
    int32_t (*get_status)(int32_t port, uint8_t* status);
    int32_t (*read)(int32_t port, uint8_t* buffer, uint8_t* status);
    int32_t (*reset)(int32_t port, uint8_t* status);
    int32_t (*write)(int32_t port, const uint8_t* buffer, uint8_t* status);
};
LinkPlatform& link_platform(void);
LinkPlatform link_platform_defaults(void);

// Protocol words.
inline constexpr uint32_t kLinkBlockReplyA = 0xFFFE0101, kLinkBlockReplyB = 0xFFFE0102,
                          kLinkPeerSendsBlock = 0xFFFE0104, kLinkScanRequest = 0xFFFE0105, kLinkBlockGood = 0xFFFE0106,
                          kLinkBlockBad = 0xFFFE0107, kLinkReadRequest0 = 0xFFFE0108, kLinkReadRepeat = 0xFFFE0109,
                          kLinkReadReply = 0xFFFE010A, kLinkReadRequest1 = 0xFFFE010B,
                          kLinkReadRequestOther = 0xFFFE010C, kLinkReady = 0xFFFE0202, kLinkPeerTakesBlock = 0xFFFE0204,
                          kLinkScanSuccess = 0xFFFE0206, kLinkScanOther = 0xFFFE0207, kLinkFinalGood = 0xFFFE0208,
                          kLinkFinalBad = 0xFFFE0209, kLinkReadScanEnd = 0xFFFE020A;
inline constexpr uint32_t kLinkOwnCode = 0x5245524F;  // "RERO"
inline constexpr uint32_t kLinkPeerCode = 0x51485A4A; // "QHZJ"
// Values shared with the hand-held program.
inline constexpr uint32_t kLinkSyncWord = 0x4F52564C; // "ORVL"
inline constexpr uint32_t kLinkCrcStart = 0x2B4F5256;

int32_t link_port_reset(void);
void link_port_clear(void);
void link_state_clear(void);
void link_image_prepare(void);
void link_image_free(void);
uint8_t* link_image_data(void);
uint32_t link_image_size(void);
uint32_t link_crc32(const uint8_t* data, uint32_t length);

int32_t link_ident_exchange(void);
// Boots the hand-held with the program of size bytes: 9 in progress, 1 it runs, -1 failed.
int32_t link_probe_step(const uint8_t* image, uint32_t size);
int32_t link_transfer_step(const uint8_t* image, uint32_t size);
int32_t link_read_step(uint8_t* buffer, uint32_t length, int32_t variant);
int32_t link_scan_step(void);
int32_t link_receive_step(uint8_t* buffer, uint32_t length);
int32_t link_receive_step_b(uint8_t* buffer, uint32_t length);
int32_t link_send_step(const uint8_t* data, uint32_t length);
int32_t link_step_none(void);
