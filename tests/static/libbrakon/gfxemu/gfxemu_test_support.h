// A fixture that starts each test on a fresh interpreter frame over the recording GX double.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfxemu_builders.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "support/gx_double/gx_double.h"

namespace orv::test::gfxemu {

class GfxEmuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs a list (an end command is appended) and returns the error count.
    int32_t run(std::vector<GfxCommand> list);
    // Runs `list` and one triangle after it; returns the GX state the triangle was drawn with.
    const gxd::Shadow& draw(std::vector<GfxCommand> list);
    // Forgets the calls and primitives recorded so far; the shadow stays.
    static void clear_log();
    static const std::vector<gxd::Primitive>& primitives() { return gxd::recording().primitives; }

    GfxEmuState* s = nullptr;
    std::vector<std::vector<GfxCommand>> lists_; // kept alive for the state's pointers
};

// Standard output of `f` with the verbose flag set.
std::string verbose_output(const std::function<void()>& f);

} // namespace orv::test::gfxemu
