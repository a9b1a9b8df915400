// Register loads of the command stream applied to the decoded register state: change
// detection, dirty masks and one handler per register (the GX register map).
#pragma once

#include <cstdint>
#include <span>

namespace vantor::gx::fifo {

struct RegisterHandler {
    void (*handler)(uint8_t reg, uint32_t value) = nullptr;
    uint8_t dirty_mask = 0;
    uint8_t always_call = 0;
};

const RegisterHandler& bp_handler(uint8_t reg);
const RegisterHandler& cp_handler(uint8_t reg);
const RegisterHandler& xf_handler(uint8_t reg); // XF register 0x1000 + reg, reg < 88

void write_bp(uint32_t value);
void write_cp(uint8_t reg, uint32_t value);
// An XF load of span.size() / 4 big-endian words starting at address.
void write_xf(uint16_t address, std::span<const uint8_t> words);
// XF memory (matrices and lights); words are big-endian when byte_swap is set.
bool write_xf_block(uint32_t address, const uint8_t* words, uint32_t count, bool byte_swap);

// Back half of an EFB-to-texture copy, run by the copy-execute register.
void gx_scale_copy_size(uint32_t& width, uint32_t& height);
void gx_execute_efb_copy(uint64_t destination, bool clear);

} // namespace vantor::gx::fifo
