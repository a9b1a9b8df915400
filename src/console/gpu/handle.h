// Reference-counted owning wrappers for WebGPU handles: copying adds a reference, assigning
// or destroying releases the one held, moving transfers it.
#pragma once

#include <webgpu/webgpu.h>

#include <utility>

namespace vantor::gpu {

// Declared without a body, so a Handle for a type that the list below does not cover fails to
// compile as soon as it has to add or release a reference.
template <typename T>
struct HandleTraits;

// Pastes the name into the C function names: (WGPUDevice, Device) yields wgpuDeviceAddRef and
// wgpuDeviceRelease. A new handle type needs just one more line in the list.
#define VANTOR_GPU_HANDLE(Type, Name)                                                                                  \
    template <>                                                                                                        \
    struct HandleTraits<Type> {                                                                                        \
        static void add_ref(Type h) { wgpu##Name##AddRef(h); }                                                         \
        static void release(Type h) { wgpu##Name##Release(h); }                                                        \
    };
VANTOR_GPU_HANDLE(WGPUInstance, Instance)
VANTOR_GPU_HANDLE(WGPUAdapter, Adapter)
VANTOR_GPU_HANDLE(WGPUDevice, Device)
VANTOR_GPU_HANDLE(WGPUQueue, Queue)
VANTOR_GPU_HANDLE(WGPUSurface, Surface)
VANTOR_GPU_HANDLE(WGPUTexture, Texture)
VANTOR_GPU_HANDLE(WGPUTextureView, TextureView)
VANTOR_GPU_HANDLE(WGPUSampler, Sampler)
VANTOR_GPU_HANDLE(WGPUShaderModule, ShaderModule)
VANTOR_GPU_HANDLE(WGPUBindGroupLayout, BindGroupLayout)
VANTOR_GPU_HANDLE(WGPUBindGroup, BindGroup)
VANTOR_GPU_HANDLE(WGPUPipelineLayout, PipelineLayout)
VANTOR_GPU_HANDLE(WGPURenderPipeline, RenderPipeline)
VANTOR_GPU_HANDLE(WGPUComputePipeline, ComputePipeline)
VANTOR_GPU_HANDLE(WGPUBuffer, Buffer)
VANTOR_GPU_HANDLE(WGPUCommandEncoder, CommandEncoder)
VANTOR_GPU_HANDLE(WGPUCommandBuffer, CommandBuffer)
#undef VANTOR_GPU_HANDLE

template <typename T>
class Handle {
public:
    Handle() = default;
    // Takes over a reference the caller owns.
    explicit Handle(T adopt) : handle_(adopt) {}
    Handle(const Handle& other) : handle_(other.handle_) {
        if (handle_) HandleTraits<T>::add_ref(handle_);
    }
    // The source is left null, so its destructor releases nothing and the count stays unchanged.
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(const Handle& other) {
        if (this != &other) {
            // `reset` adopts without counting, so the reference this object is about to own has to
            // be added first.
            if (other.handle_) HandleTraits<T>::add_ref(other.handle_);
            reset(other.handle_);
        }
        return *this;
    }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~Handle() { reset(); }

    // Releases the held reference and adopts another.
    void reset(T adopt = nullptr) {
        // The new value is stored before the old one is released, so the member does not name a
        // handle whose reference is already gone.
        T old = std::exchange(handle_, adopt);
        if (old) HandleTraits<T>::release(old);
    }
    // Gives the reference up to the caller.
    T release() { return std::exchange(handle_, nullptr); }
    // Borrowed: no reference is added, so the result must not be released or kept beyond the last
    // owner.
    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    T handle_ = nullptr;
};

// WGPU_STRLEN makes WebGPU measure up to the terminator, so the text must be null-terminated. The
// view only points at it.
inline WGPUStringView string_view(const char* text) { return WGPUStringView{text, WGPU_STRLEN}; }

} // namespace vantor::gpu
