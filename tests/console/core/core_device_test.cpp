// The layer's start-up on a real device without a window (Dawn's Null backend, and lavapipe for
// Vulkan): what the system report says of the graphics adapter, and when; and that start-up asks
// WebGPU for adapters on the program's own instance only. The test links with the adapter request
// and the instance creation wrapped (see CMakeLists.txt), so that every call is seen.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/context.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <webgpu/webgpu.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;
std::vector<WGPUInstance> g_request_instances; // the instance of each adapter request
int g_instances_made = 0;

void capture(int32_t, const char* module, const char* message, uint32_t length) {
    std::lock_guard lock(g_mutex);
    g_lines.push_back(std::string(module ? module : "") + ": " + std::string(message, length));
}

} // namespace

extern "C" {
WGPUFuture __real_wgpuInstanceRequestAdapter(WGPUInstance, const WGPURequestAdapterOptions*,
                                             WGPURequestAdapterCallbackInfo);
WGPUInstance __real_wgpuCreateInstance(const WGPUInstanceDescriptor*);

WGPUFuture __wrap_wgpuInstanceRequestAdapter(WGPUInstance instance, const WGPURequestAdapterOptions* options,
                                             WGPURequestAdapterCallbackInfo callback) {
    {
        std::lock_guard lock(g_mutex);
        g_request_instances.push_back(instance);
    }
    return __real_wgpuInstanceRequestAdapter(instance, options, callback);
}

WGPUInstance __wrap_wgpuCreateInstance(const WGPUInstanceDescriptor* desc) {
    {
        std::lock_guard lock(g_mutex);
        ++g_instances_made;
    }
    return __real_wgpuCreateInstance(desc);
}
}

namespace {

constexpr std::string_view kAdapterLine = "vantor::system_info: Detected GPU: ";

// The index of the first line that starts with `prefix`, or -1.
long find_line(std::string_view prefix) {
    for (size_t i = 0; i < g_lines.size(); ++i)
        if (g_lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1;
}

// What one start-up showed: the backend, the device's adapter name, the program's instance.
struct StartUp {
    VantorBackend backend = VANTOR_BACKEND_AUTO;
    std::string device;
    WGPUInstance instance = nullptr;
};

// Starts the layer on `backend` (no window, software adapters allowed), notes what it made and
// shuts it down again, its log lines and WebGPU calls captured.
StartUp start_and_stop(VantorBackend backend) {
    orv::test::TempDir folder("core-device");
    orv::test::gx_frame::InlinePipelines pipelines;
    vantor::gfx::set_services(&pipelines);
    g_lines.clear();
    g_request_instances.clear();
    g_instances_made = 0;
    VantorConfig config =
        orv::test::gx_frame::layer_config(backend, VANTOR_SURFACE_NONE, 640, 480, 0, folder.path().c_str());
    config.logSink = &capture;
    StartUp out;
    out.backend = vantor_start_up(0, nullptr, &config).backend;
    out.device = vantor::gpu::adapter_info.device;
    out.instance = vantor::gpu::instance.get();
    vantor_shut_down();
    vantor::gfx::set_services(nullptr);
    return out;
}

// The report's lines: the host's before the device is sought, one adapter line once it is made.
void expect_report_around_the_device(const std::string& device) {
    EXPECT_EQ(std::count_if(g_lines.begin(), g_lines.end(),
                            [](const std::string& l) { return l.rfind(kAdapterLine, 0) == 0; }),
              1);
    const std::string adapter_line = std::string(kAdapterLine) + device;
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

// Every adapter request of the start-up went to the program's one instance.
void expect_adapters_sought_on_the_programs_instance(const StartUp& s) {
    EXPECT_EQ(g_instances_made, 1);
    ASSERT_FALSE(g_request_instances.empty());
    for (WGPUInstance asked : g_request_instances) EXPECT_EQ(asked, s.instance);
}

TEST(CoreDeviceTest, SystemReportNamesTheAdapterOfTheProgramsOwnDevice) {
    const StartUp s = start_and_stop(VANTOR_BACKEND_NULL);
    ASSERT_EQ(s.backend, VANTOR_BACKEND_NULL) << "no Null adapter";
    expect_report_around_the_device(s.device);
    expect_adapters_sought_on_the_programs_instance(s);
}

// On Vulkan the device runs on lavapipe, the software adapter of every machine the tests run on:
// the report names it, and start-up asks for adapters on the program's instance alone.
TEST(CoreDeviceTest, OnVulkanTheReportNamesTheSoftwareAdapterAndAsksForAdaptersOnce) {
    const StartUp s = start_and_stop(VANTOR_BACKEND_VULKAN);
    if (s.backend != VANTOR_BACKEND_VULKAN) GTEST_SKIP() << "no Vulkan adapter";
    EXPECT_EQ(s.device.rfind("llvmpipe", 0), 0u) << s.device;
    expect_report_around_the_device(s.device);
    expect_adapters_sought_on_the_programs_instance(s);
}

} // namespace
