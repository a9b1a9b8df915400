// The layer's start-up on Dawn's Null backend without a window: what the system report says of the
// graphics adapter, and when.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/context.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

void capture(int32_t, const char* module, const char* message, uint32_t length) {
    std::lock_guard lock(g_mutex);
    g_lines.push_back(std::string(module ? module : "") + ": " + std::string(message, length));
}

// The index of the first line that starts with `prefix`, or -1.
long find_line(std::string_view prefix) {
    for (size_t i = 0; i < g_lines.size(); ++i)
        if (g_lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1;
}

TEST(CoreDeviceTest, SystemReportNamesTheAdapterOfTheProgramsOwnDevice) {
    orv::test::TempDir folder("core-device");
    orv::test::gx_frame::InlinePipelines pipelines;
    vantor::gfx::set_services(&pipelines);
    g_lines.clear();
    VantorConfig config =
        orv::test::gx_frame::layer_config(VANTOR_BACKEND_NULL, VANTOR_SURFACE_NONE, 640, 480, 0, folder.path().c_str());
    config.logSink = &capture;
    const VantorInfo info = vantor_start_up(0, nullptr, &config);
    const std::string device = vantor::gpu::adapter_info.device;
    vantor_shut_down();
    vantor::gfx::set_services(nullptr);
    ASSERT_EQ(info.backend, VANTOR_BACKEND_NULL) << "no Null adapter";

    // One adapter line, naming the adapter the device runs on, written once the device exists;
    // the host's lines still come first, before the window and the device.
    const std::string adapter_line = "vantor::system_info: Detected GPU: " + device;
    EXPECT_EQ(
        std::count_if(g_lines.begin(), g_lines.end(),
                      [](const std::string& l) { return l.rfind("vantor::system_info: Detected GPU: ", 0) == 0; }),
        1);
    const long adapter = find_line(adapter_line);
    const long device_made = find_line("vantor::gpu: Graphics adapter information");
    const long host = find_line("vantor::system_info: CPU model: ");
    const long attempt = find_line("vantor::gpu: Attempting to initialize");
    ASSERT_GE(adapter, 0) << "no line \"" << adapter_line << "\"";
    ASSERT_GE(device_made, 0);
    EXPECT_GT(adapter, device_made);
    ASSERT_GE(host, 0);
    EXPECT_LT(host, attempt);
}

} // namespace
