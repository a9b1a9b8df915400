#include "console/system_info/system_info.h"

#include "console/log/log.h"

#include <webgpu/webgpu.h>

#include <fstream>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace vantor::system_info {

namespace {
constexpr const Module& kLog = modules::system_info;

std::string trim(std::string text) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string{} : text.substr(b, e - b + 1);
}
} // namespace

std::string cpu_model_from(const std::filesystem::path& cpuinfo) {
    std::ifstream in(cpuinfo);
    std::string line, model;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (trim(line.substr(0, colon)) == "model name") model = trim(line.substr(colon + 1));
    }
    return model;
}

std::string cpu_model() {
    std::ifstream probe("/proc/cpuinfo");
    if (!probe) {
        log_at(kLog, VANTOR_LOG_ERROR, "Reading /proc/cpuinfo failed");
        return "Unknown";
    }
    return cpu_model_from("/proc/cpuinfo");
}

uint64_t total_memory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

std::string os_version() {
    struct utsname name {};
    if (uname(&name) != 0) {
        log_at(kLog, VANTOR_LOG_ERROR, "uname failed");
        return "Unknown";
    }
    return fmt::format("{} {} {}", name.sysname, name.release, name.version);
}

std::vector<std::string> adapter_names() {
    std::vector<std::string> names;
    WGPUInstanceDescriptor desc{};
    desc.capabilities.timedWaitAnyEnable = 1;
    WGPUInstance instance = wgpuCreateInstance(&desc);
    if (!instance) {
        log_at(kLog, VANTOR_LOG_ERROR, "Unable to create a WebGPU instance");
        return names;
    }
    WGPURequestAdapterOptions options{};
    options.backendType = WGPUBackendType_Vulkan;
    options.featureLevel = WGPUFeatureLevel_Compatibility;
    WGPUAdapter adapter = nullptr;
    WGPURequestAdapterCallbackInfo cb{};
    cb.mode = WGPUCallbackMode_WaitAnyOnly;
    cb.callback = [](WGPURequestAdapterStatus status, WGPUAdapter a, WGPUStringView, void* u1, void*) {
        if (status == WGPURequestAdapterStatus_Success)
            *static_cast<WGPUAdapter*>(u1) = a;
        else if (a)
            wgpuAdapterRelease(a);
    };
    cb.userdata1 = &adapter;
    WGPUFutureWaitInfo wait{wgpuInstanceRequestAdapter(instance, &options, cb), 0};
    wgpuInstanceWaitAny(instance, 1, &wait, 5'000'000'000ull);
    if (adapter) {
        WGPUAdapterInfo info{};
        if (wgpuAdapterGetInfo(adapter, &info) == WGPUStatus_Success) {
            if (info.device.data)
                names.emplace_back(info.device.length == WGPU_STRLEN
                                       ? std::string(info.device.data)
                                       : std::string(info.device.data, info.device.length));
            wgpuAdapterInfoFreeMembers(info);
        }
        wgpuAdapterRelease(adapter);
    }
    wgpuInstanceRelease(instance);
    return names;
}

void gpus() {
    for (const std::string& name : adapter_names()) log_at(kLog, VANTOR_LOG_INFO, "Detected GPU: {}", name);
}

void log_all() {
    // The queries run whatever the level; only the lines are filtered.
    std::string cpu = cpu_model();
    log_at(kLog, VANTOR_LOG_INFO, "CPU model: {}", cpu);
    uint64_t memory = total_memory();
    log_at(kLog, VANTOR_LOG_INFO, "Memory: {} MiB", memory >> 20);
    log_at(kLog, VANTOR_LOG_INFO, "Architecture: x86_64");
    std::string os = os_version();
    log_at(kLog, VANTOR_LOG_INFO, "OS: {}", os);
    gpus();
}

} // namespace vantor::system_info
