// Registered custom-draw and encoder-task types: callbacks with user data behind 64-bit ids
// (generation in the high half, table index in the low half; 0 is never valid).
#pragma once

#include "console/gfx/types.h"

#include <webgpu/webgpu.h>

#include <cstdint>

namespace vantor::gfx {

using DrawTypeId = uint64_t;
using EncoderTaskTypeId = uint64_t;

// Handles a custom draw or encoder task sees; each holds a reference for the call.
struct DrawContext {
    WGPUDevice device;
    WGPUQueue queue;
    WGPUBuffer vertex_buffer, index_buffer, uniform_buffer, storage_buffer;
    RenderTargetLayout layout;
};
struct EncoderTaskContext {
    WGPUDevice device;
    WGPUQueue queue;
    WGPUBuffer vertex_buffer, index_buffer, uniform_buffer, storage_buffer;
};
struct CompletionContext {
    WGPUDevice device;
    WGPUQueue queue;
};

using DrawCallback = void (*)(const DrawContext& ctx, WGPURenderPassEncoder pass, const void* payload, uint64_t size,
                              void* user_data);
using EncodeCallback = void (*)(const EncoderTaskContext& ctx, WGPUCommandEncoder encoder, const void* payload,
                                uint64_t size, void* user_data);
using CompletionCallback = void (*)(const CompletionContext& ctx, const void* payload, uint64_t size, void* user_data);

struct DrawTypeDesc {
    const char* name = nullptr;
    DrawCallback draw = nullptr;
    void* user_data = nullptr;
};

struct EncoderTaskTypeDesc {
    const char* name = nullptr;
    EncodeCallback encode = nullptr;
    void* user_data = nullptr;
    CompletionCallback completion = nullptr;
};

struct FoundDrawType {
    DrawCallback draw = nullptr;
    void* user_data = nullptr;
    bool found = false;
};

struct FoundEncoderTaskType {
    EncodeCallback encode = nullptr;
    void* user_data = nullptr;
    CompletionCallback completion = nullptr;
    bool found = false;
};

DrawTypeId register_draw_type(const DrawTypeDesc& desc);
EncoderTaskTypeId register_encoder_task_type(const EncoderTaskTypeDesc& desc);
FoundDrawType find_draw_type(DrawTypeId id);
FoundEncoderTaskType find_encoder_task_type(EncoderTaskTypeId id);
void unregister_draw_type(DrawTypeId id);
void unregister_encoder_task_type(EncoderTaskTypeId id);
// Drops every entry of both tables (the runtime's shutdown).
void clear_type_registries();

} // namespace vantor::gfx
