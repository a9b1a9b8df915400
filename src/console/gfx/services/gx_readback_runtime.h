// The GX readback interface's runtime on the graphics runtime's recorder and the VI render size.
#pragma once

#include "console/gx/readback.h"

namespace vantor::gfx {

class GxReadbackRuntime final : public gx::readback::Runtime {
public:
    void efb_size(uint32_t& width, uint32_t& height) override;
    gx::readback::PassInfo current_pass() override;
    gx::BufferRange push_uniform(const void* bytes, uint32_t size) override;
    gx::BufferRange push_storage(const void* bytes, uint32_t size) override;
    bool prepare_capture(std::shared_ptr<readback::Job> job, bool split) override;
};

} // namespace vantor::gfx
