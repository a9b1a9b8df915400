// Our own declarations of the WebGPU C API calls Orvelan makes, matching the ABI of the
// Dawn build we link (libwebgpu_wrapper.so). Only what we use is declared; struct layouts
// are checked against the library's debug info by the wgpu-abi layout test.
//
// Conventions of this build: enums are 32-bit, flags 64-bit, callback-info structs are
// passed by value, texture formats use the older numbering (RGBA8Unorm 0x12).
#ifndef ORVELAN_WEBGPU_H
#define ORVELAN_WEBGPU_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Goes into WGPUStringView.length when data ends in a zero byte, so the library measures the text
// itself. A null data pointer with this length means no string was given, which differs from
// length 0, an empty string.
#define WGPU_STRLEN SIZE_MAX
// As a binding, vertex or index buffer size this means from the offset to the end of the buffer:
// offset 256 in a 1024-byte buffer gives 768 bytes. Zero does not mean the same.
#define WGPU_WHOLE_SIZE UINT64_MAX
// Kept apart from WGPU_WHOLE_SIZE because the mapping calls take size_t, which is narrower than
// uint64_t on a 32-bit target.
#define WGPU_WHOLE_MAP_SIZE SIZE_MAX
// Stands for an omitted bytesPerRow or rowsPerImage. WebGPU accepts the omission only where the
// stride is not needed: bytesPerRow for a single row of blocks, rowsPerImage for a single layer.
#define WGPU_COPY_STRIDE_UNDEFINED UINT32_MAX
// A colour attachment whose view is not 3D must carry this in depthSlice. Slice 0 is a real slice,
// so a zero-filled attachment does not say the same thing.
#define WGPU_DEPTH_SLICE_UNDEFINED UINT32_MAX
// Marks a limit the caller has no demand for, so the default applies. Filling a whole WGPULimits
// with zeros is different: the two alignment limits must be powers of two, which zero is not.
#define WGPU_LIMIT_U32_UNDEFINED UINT32_MAX
#define WGPU_LIMIT_U64_UNDEFINED UINT64_MAX
// Selects the levels from baseMipLevel to the last one: with 10 levels and a base of 3 the view
// has 7.
#define WGPU_MIP_LEVEL_COUNT_UNDEFINED UINT32_MAX
// The resulting count depends on the view dimension: 1 for a plain 2D view, 6 for a cube, and the
// layers left after baseArrayLayer for the array kinds.
#define WGPU_ARRAY_LAYER_COUNT_UNDEFINED UINT32_MAX
#define WGPU_QUERY_SET_INDEX_UNDEFINED UINT32_MAX

// Four bytes wide, unlike the one-byte bool of C++. Swapping in bool would change the size of the
// fields and of by-value returns, and break the match with the library.
typedef uint32_t WGPUBool;
// The 64-bit width also affects padding. In WGPUBindGroupLayoutEntry on a 64-bit target, binding
// sits at offset 8 and visibility at 16, with four unused bytes between them.
typedef uint64_t WGPUFlags;

// ---- object handles ---------------------------------------------------------------------
typedef struct WGPUAdapterImpl* WGPUAdapter;
// The handles are pointers to distinct incomplete structs, so the compiler rejects a buffer passed
// as a texture although both are plain pointers. A bind group is immutable: pointing it at another
// buffer means creating a new one, while the contents of the bound buffer may change freely.
typedef struct WGPUBindGroupImpl* WGPUBindGroup;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUBufferImpl* WGPUBuffer;
// Good for one submit; recording has to be repeated to run the same commands again.
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
// Records commands until wgpuCommandEncoderFinish turns them into a command buffer, after which
// the encoder accepts no more work. While a pass is open on it, other commands may not be recorded
// on the encoder itself.
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
typedef struct WGPUComputePassEncoderImpl* WGPUComputePassEncoder;
typedef struct WGPUComputePipelineImpl* WGPUComputePipeline;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
typedef struct WGPUQuerySetImpl* WGPUQuerySet;
typedef struct WGPUQueueImpl* WGPUQueue;
typedef struct WGPURenderBundleImpl* WGPURenderBundle;
typedef struct WGPURenderBundleEncoderImpl* WGPURenderBundleEncoder;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;

// ---- enums ------------------------------------------------------------------------------
typedef enum WGPUOptionalBool {
    WGPUOptionalBool_False = 0,
    WGPUOptionalBool_True = 1,
    // Not zero, so a zero-filled field reads as False rather than as unset. Code that wants the
    // unset state has to write this value.
    WGPUOptionalBool_Undefined = 2,
    // Here and in the enums below, this entry makes the value range need 31 bits, so a compiler
    // that shrinks enums still gives the type 32. It is not meant to be passed to a call.
    WGPUOptionalBool_Force32 = 0x7FFFFFFF
} WGPUOptionalBool;

// Tells the library which struct a WGPUChainedStruct header belongs to. The tag must match the
// struct that really contains the header, because the library casts the pointer on the strength of
// it; a wrong tag makes it read foreign memory as fields.
typedef enum WGPUSType {
    WGPUSType_ShaderSourceSPIRV = 0x00000001,
    WGPUSType_ShaderSourceWGSL = 0x00000002,
    WGPUSType_RenderPassMaxDrawCount = 0x00000003,
    WGPUSType_SurfaceSourceMetalLayer = 0x00000004,
    WGPUSType_SurfaceSourceWindowsHWND = 0x00000005,
    WGPUSType_SurfaceSourceXlibWindow = 0x00000006,
    WGPUSType_SurfaceSourceWaylandSurface = 0x00000007,
    WGPUSType_SurfaceSourceAndroidNativeWindow = 0x00000008,
    WGPUSType_SurfaceSourceXCBWindow = 0x00000009,
    WGPUSType_Force32 = 0x7FFFFFFF
} WGPUSType;

// Undefined in WGPURequestAdapterOptions leaves the choice to the library; a named backend
// restricts the search to it. WGPUAdapterInfo reports the one in use through the same type.
typedef enum WGPUBackendType {
    WGPUBackendType_Undefined = 0,
    WGPUBackendType_Null = 1,
    WGPUBackendType_WebGPU = 2,
    WGPUBackendType_D3D11 = 3,
    WGPUBackendType_D3D12 = 4,
    WGPUBackendType_Metal = 5,
    WGPUBackendType_Vulkan = 6,
    WGPUBackendType_OpenGL = 7,
    WGPUBackendType_OpenGLES = 8,
    WGPUBackendType_Force32 = 0x7FFFFFFF
} WGPUBackendType;

// CPU means a software rasteriser. The values start at 1, so a zeroed WGPUAdapterInfo matches none
// of them.
typedef enum WGPUAdapterType {
    WGPUAdapterType_DiscreteGPU = 1,
    WGPUAdapterType_IntegratedGPU = 2,
    WGPUAdapterType_CPU = 3,
    WGPUAdapterType_Unknown = 4,
    WGPUAdapterType_Force32 = 0x7FFFFFFF
} WGPUAdapterType;

// Compatibility asks for a restricted subset of WebGPU that older graphics APIs can carry; Core
// asks for the full set of guarantees.
typedef enum WGPUFeatureLevel {
    WGPUFeatureLevel_Undefined = 0,
    WGPUFeatureLevel_Compatibility = 1,
    WGPUFeatureLevel_Core = 2,
    WGPUFeatureLevel_Force32 = 0x7FFFFFFF
} WGPUFeatureLevel;
// Only a hint: an adapter of the other kind may still be returned, for instance on a machine with
// a single GPU.
typedef enum WGPUPowerPreference {
    WGPUPowerPreference_Undefined = 0,
    WGPUPowerPreference_LowPower = 1,
    WGPUPowerPreference_HighPerformance = 2,
    WGPUPowerPreference_Force32 = 0x7FFFFFFF
} WGPUPowerPreference;
// Decides where a callback may run. WaitAnyOnly runs it inside wgpuInstanceWaitAny on its future,
// AllowProcessEvents also inside wgpuInstanceProcessEvents, and AllowSpontaneous at other moments
// too, possibly on another thread, so its userdata needs its own synchronisation. No entry is
// zero, so the mode has to be set explicitly.
typedef enum WGPUCallbackMode {
    WGPUCallbackMode_WaitAnyOnly = 1,
    WGPUCallbackMode_AllowProcessEvents = 2,
    WGPUCallbackMode_AllowSpontaneous = 3,
    WGPUCallbackMode_Force32 = 0x7FFFFFFF
} WGPUCallbackMode;
typedef enum WGPURequestAdapterStatus {
    WGPURequestAdapterStatus_Success = 1,
    WGPURequestAdapterStatus_CallbackCancelled = 2,
    WGPURequestAdapterStatus_Unavailable = 3,
    WGPURequestAdapterStatus_Error = 4,
    WGPURequestAdapterStatus_Force32 = 0x7FFFFFFF
} WGPURequestAdapterStatus;
// Error is 3 here but 4 in WGPURequestAdapterStatus, which has an extra Unavailable entry. The
// status enums are numbered independently and must not be compared with or cast to one another.
typedef enum WGPURequestDeviceStatus {
    WGPURequestDeviceStatus_Success = 1,
    WGPURequestDeviceStatus_CallbackCancelled = 2,
    WGPURequestDeviceStatus_Error = 3,
    WGPURequestDeviceStatus_Force32 = 0x7FFFFFFF
} WGPURequestDeviceStatus;
// Describes the wait, not the operation waited for: Success means at least one future completed,
// and whether its work succeeded arrives through that operation's own callback.
typedef enum WGPUWaitStatus {
    WGPUWaitStatus_Success = 1,
    WGPUWaitStatus_TimedOut = 2,
    WGPUWaitStatus_Error = 3,
    WGPUWaitStatus_Force32 = 0x7FFFFFFF
} WGPUWaitStatus;
// Aborted is reported when the buffer is unmapped or destroyed while the request is still pending.
// Pointers into the buffer may be fetched only after Success.
typedef enum WGPUMapAsyncStatus {
    WGPUMapAsyncStatus_Success = 1,
    WGPUMapAsyncStatus_CallbackCancelled = 2,
    WGPUMapAsyncStatus_Error = 3,
    WGPUMapAsyncStatus_Aborted = 4,
    WGPUMapAsyncStatus_Force32 = 0x7FFFFFFF
} WGPUMapAsyncStatus;
typedef enum WGPUQueueWorkDoneStatus {
    WGPUQueueWorkDoneStatus_Success = 1,
    WGPUQueueWorkDoneStatus_CallbackCancelled = 2,
    WGPUQueueWorkDoneStatus_Error = 3,
    WGPUQueueWorkDoneStatus_Force32 = 0x7FFFFFFF
} WGPUQueueWorkDoneStatus;
// Success says that the scope was popped, not that it was free of errors. The error itself is in
// the callback's WGPUErrorType argument, which is NoError when the scope caught nothing.
typedef enum WGPUPopErrorScopeStatus {
    WGPUPopErrorScopeStatus_Success = 1,
    WGPUPopErrorScopeStatus_CallbackCancelled = 2,
    WGPUPopErrorScopeStatus_Error = 3,
    WGPUPopErrorScopeStatus_Force32 = 0x7FFFFFFF
} WGPUPopErrorScopeStatus;
typedef enum WGPUErrorType {
    WGPUErrorType_NoError = 1,
    WGPUErrorType_Validation = 2,
    WGPUErrorType_OutOfMemory = 3,
    WGPUErrorType_Internal = 4,
    WGPUErrorType_Unknown = 5,
    WGPUErrorType_Force32 = 0x7FFFFFFF
} WGPUErrorType;
// Shifted by one against WGPUErrorType: Validation is 1 here and 2 there, because NoError takes
// the first place. Casting a filter to an error type would turn Validation into NoError.
typedef enum WGPUErrorFilter {
    WGPUErrorFilter_Validation = 1,
    WGPUErrorFilter_OutOfMemory = 2,
    WGPUErrorFilter_Internal = 3,
    WGPUErrorFilter_Force32 = 0x7FFFFFFF
} WGPUErrorFilter;
// Destroyed follows the program's own wgpuDeviceDestroy and is expected at shutdown.
// FailedCreation belongs to a device request that did not produce a working device.
typedef enum WGPUDeviceLostReason {
    WGPUDeviceLostReason_Unknown = 1,
    WGPUDeviceLostReason_Destroyed = 2,
    WGPUDeviceLostReason_CallbackCancelled = 3,
    WGPUDeviceLostReason_FailedCreation = 4,
    WGPUDeviceLostReason_Force32 = 0x7FFFFFFF
} WGPUDeviceLostReason;
// Both outcomes are nonzero, so a bare truth test also passes on Error; compare with
// WGPUStatus_Success.
typedef enum WGPUStatus { WGPUStatus_Success = 1, WGPUStatus_Error = 2, WGPUStatus_Force32 = 0x7FFFFFFF } WGPUStatus;
// A buffer has to be Unmapped when work using it is submitted. Pending counts as not unmapped, so
// a map request must be finished or cancelled first.
typedef enum WGPUBufferMapState {
    WGPUBufferMapState_Unmapped = 1,
    WGPUBufferMapState_Pending = 2,
    WGPUBufferMapState_Mapped = 3,
    WGPUBufferMapState_Force32 = 0x7FFFFFFF
} WGPUBufferMapState;

// The value crosses the library boundary as a plain number, and the entries run on without gaps.
// Inserting or dropping one shifts those after it, and the library would then read a different
// format without any compile error.
typedef enum WGPUTextureFormat {
    WGPUTextureFormat_Undefined = 0x00,
    WGPUTextureFormat_R8Unorm = 0x01,
    WGPUTextureFormat_R8Snorm = 0x02,
    WGPUTextureFormat_R8Uint = 0x03,
    WGPUTextureFormat_R8Sint = 0x04,
    WGPUTextureFormat_R16Uint = 0x05,
    WGPUTextureFormat_R16Sint = 0x06,
    WGPUTextureFormat_R16Float = 0x07,
    WGPUTextureFormat_RG8Unorm = 0x08,
    WGPUTextureFormat_RG8Snorm = 0x09,
    WGPUTextureFormat_RG8Uint = 0x0A,
    WGPUTextureFormat_RG8Sint = 0x0B,
    WGPUTextureFormat_R32Float = 0x0C,
    WGPUTextureFormat_R32Uint = 0x0D,
    WGPUTextureFormat_R32Sint = 0x0E,
    WGPUTextureFormat_RG16Uint = 0x0F,
    WGPUTextureFormat_RG16Sint = 0x10,
    WGPUTextureFormat_RG16Float = 0x11,
    WGPUTextureFormat_RGBA8Unorm = 0x12,
    // Holds the same bytes as RGBA8Unorm, but sampling decodes sRGB to linear and rendering
    // encodes it again; alpha stays linear. Mixing up the two formats shows as a picture too dark
    // or too bright.
    WGPUTextureFormat_RGBA8UnormSrgb = 0x13,
    WGPUTextureFormat_RGBA8Snorm = 0x14,
    WGPUTextureFormat_RGBA8Uint = 0x15,
    WGPUTextureFormat_RGBA8Sint = 0x16,
    // Blue comes first in memory, so bytes read back need red and blue swapped before they serve
    // as RGBA. Shaders see the channels in their usual order.
    WGPUTextureFormat_BGRA8Unorm = 0x17,
    WGPUTextureFormat_BGRA8UnormSrgb = 0x18,
    WGPUTextureFormat_RGB10A2Uint = 0x19,
    WGPUTextureFormat_RGB10A2Unorm = 0x1A,
    // Packs three small unsigned floats into 32 bits; there is no alpha and no room for negative
    // values.
    WGPUTextureFormat_RG11B10Ufloat = 0x1B,
    WGPUTextureFormat_RGB9E5Ufloat = 0x1C,
    WGPUTextureFormat_RG32Float = 0x1D,
    WGPUTextureFormat_RG32Uint = 0x1E,
    WGPUTextureFormat_RG32Sint = 0x1F,
    WGPUTextureFormat_RGBA16Uint = 0x20,
    WGPUTextureFormat_RGBA16Sint = 0x21,
    WGPUTextureFormat_RGBA16Float = 0x22,
    WGPUTextureFormat_RGBA32Float = 0x23,
    WGPUTextureFormat_RGBA32Uint = 0x24,
    WGPUTextureFormat_RGBA32Sint = 0x25,
    WGPUTextureFormat_Stencil8 = 0x26,
    WGPUTextureFormat_Depth16Unorm = 0x27,
    // The implementation picks the real storage, so the size of a texel is not known and WebGPU
    // forbids copying the depth to or from a buffer. Depth32Float or Depth16Unorm are the formats
    // whose depth can be read back.
    WGPUTextureFormat_Depth24Plus = 0x28,
    WGPUTextureFormat_Depth24PlusStencil8 = 0x29,
    WGPUTextureFormat_Depth32Float = 0x2A,
    // Needs an optional device feature, unlike Depth24PlusStencil8.
    WGPUTextureFormat_Depth32FloatStencil8 = 0x2B,
    // Compressed formats follow in the same numbering (BC1 verified by upload sizes on lavapipe).
    WGPUTextureFormat_BC1RGBAUnorm = 0x2C,
    WGPUTextureFormat_BC1RGBAUnormSrgb = 0x2D,
    // Sizes for block formats count blocks of 4x4 texels. BC1 and BC4 take 8 bytes a block, the
    // other BC formats 16: a row of a 256-wide texture is 64 blocks, which is 512 bytes in BC1 and
    // 1024 in BC2.
    WGPUTextureFormat_BC2RGBAUnorm = 0x2E,
    WGPUTextureFormat_BC2RGBAUnormSrgb = 0x2F,
    WGPUTextureFormat_BC3RGBAUnorm = 0x30,
    WGPUTextureFormat_BC3RGBAUnormSrgb = 0x31,
    WGPUTextureFormat_BC4RUnorm = 0x32,
    WGPUTextureFormat_BC4RSnorm = 0x33,
    WGPUTextureFormat_BC5RGUnorm = 0x34,
    WGPUTextureFormat_BC5RGSnorm = 0x35,
    WGPUTextureFormat_BC6HRGBUfloat = 0x36,
    WGPUTextureFormat_BC6HRGBFloat = 0x37,
    WGPUTextureFormat_BC7RGBAUnorm = 0x38,
    WGPUTextureFormat_BC7RGBAUnormSrgb = 0x39,
    // The ETC2 and EAC formats also use 4x4 blocks and depend on a device feature separate from
    // the BC one, so support for one family says nothing about the other.
    WGPUTextureFormat_ETC2RGB8Unorm = 0x3A,
    WGPUTextureFormat_ETC2RGB8UnormSrgb = 0x3B,
    WGPUTextureFormat_ETC2RGB8A1Unorm = 0x3C,
    WGPUTextureFormat_ETC2RGB8A1UnormSrgb = 0x3D,
    WGPUTextureFormat_ETC2RGBA8Unorm = 0x3E,
    WGPUTextureFormat_ETC2RGBA8UnormSrgb = 0x3F,
    WGPUTextureFormat_EACR11Unorm = 0x40,
    WGPUTextureFormat_EACR11Snorm = 0x41,
    WGPUTextureFormat_EACRG11Unorm = 0x42,
    WGPUTextureFormat_EACRG11Snorm = 0x43,
    // The name gives the block's size in texels, while the block stays at 16 bytes. A 120-wide
    // texture in ASTC10x5 has 12 blocks a row, or 192 bytes; in ASTC4x4 it has 30, or 480 bytes.
    WGPUTextureFormat_ASTC4x4Unorm = 0x44,
    WGPUTextureFormat_ASTC4x4UnormSrgb = 0x45,
    WGPUTextureFormat_ASTC5x4Unorm = 0x46,
    WGPUTextureFormat_ASTC5x4UnormSrgb = 0x47,
    WGPUTextureFormat_ASTC5x5Unorm = 0x48,
    WGPUTextureFormat_ASTC5x5UnormSrgb = 0x49,
    WGPUTextureFormat_ASTC6x5Unorm = 0x4A,
    WGPUTextureFormat_ASTC6x5UnormSrgb = 0x4B,
    WGPUTextureFormat_ASTC6x6Unorm = 0x4C,
    WGPUTextureFormat_ASTC6x6UnormSrgb = 0x4D,
    WGPUTextureFormat_ASTC8x5Unorm = 0x4E,
    WGPUTextureFormat_ASTC8x5UnormSrgb = 0x4F,
    WGPUTextureFormat_ASTC8x6Unorm = 0x50,
    WGPUTextureFormat_ASTC8x6UnormSrgb = 0x51,
    WGPUTextureFormat_ASTC8x8Unorm = 0x52,
    WGPUTextureFormat_ASTC8x8UnormSrgb = 0x53,
    WGPUTextureFormat_ASTC10x5Unorm = 0x54,
    WGPUTextureFormat_ASTC10x5UnormSrgb = 0x55,
    WGPUTextureFormat_ASTC10x6Unorm = 0x56,
    WGPUTextureFormat_ASTC10x6UnormSrgb = 0x57,
    WGPUTextureFormat_ASTC10x8Unorm = 0x58,
    WGPUTextureFormat_ASTC10x8UnormSrgb = 0x59,
    WGPUTextureFormat_ASTC10x10Unorm = 0x5A,
    WGPUTextureFormat_ASTC10x10UnormSrgb = 0x5B,
    WGPUTextureFormat_ASTC12x10Unorm = 0x5C,
    WGPUTextureFormat_ASTC12x10UnormSrgb = 0x5D,
    WGPUTextureFormat_ASTC12x12Unorm = 0x5E,
    WGPUTextureFormat_ASTC12x12UnormSrgb = 0x5F,
    WGPUTextureFormat_Force32 = 0x7FFFFFFF
} WGPUTextureFormat;

// Has no array or cube entries: those are 2D textures with several layers, and become an array or
// a cube through WGPUTextureViewDimension. The two enums part ways at 3, which is 3D here and
// 2DArray there.
typedef enum WGPUTextureDimension {
    WGPUTextureDimension_Undefined = 0,
    WGPUTextureDimension_1D = 1,
    WGPUTextureDimension_2D = 2,
    WGPUTextureDimension_3D = 3,
    WGPUTextureDimension_Force32 = 0x7FFFFFFF
} WGPUTextureDimension;
typedef enum WGPUTextureViewDimension {
    WGPUTextureViewDimension_Undefined = 0,
    WGPUTextureViewDimension_1D = 1,
    WGPUTextureViewDimension_2D = 2,
    WGPUTextureViewDimension_2DArray = 3,
    WGPUTextureViewDimension_Cube = 4,
    WGPUTextureViewDimension_CubeArray = 5,
    WGPUTextureViewDimension_3D = 6,
    WGPUTextureViewDimension_Force32 = 0x7FFFFFFF
} WGPUTextureViewDimension;
// Copying between a buffer and a combined depth-stencil texture needs StencilOnly or DepthOnly,
// since one copy handles a single aspect.
typedef enum WGPUTextureAspect {
    WGPUTextureAspect_Undefined = 0,
    WGPUTextureAspect_All = 1,
    WGPUTextureAspect_StencilOnly = 2,
    WGPUTextureAspect_DepthOnly = 3,
    WGPUTextureAspect_Force32 = 0x7FFFFFFF
} WGPUTextureAspect;
// Zero means that the layout entry holds no texture at all, whereas Undefined, at 1, asks for the
// default type. UnfilterableFloat is for formats such as R32Float that cannot be filtered linearly
// without an extra feature.
typedef enum WGPUTextureSampleType {
    WGPUTextureSampleType_BindingNotUsed = 0,
    WGPUTextureSampleType_Undefined = 1,
    WGPUTextureSampleType_Float = 2,
    WGPUTextureSampleType_UnfilterableFloat = 3,
    WGPUTextureSampleType_Depth = 4,
    WGPUTextureSampleType_Sint = 5,
    WGPUTextureSampleType_Uint = 6,
    WGPUTextureSampleType_Force32 = 0x7FFFFFFF
} WGPUTextureSampleType;
typedef enum WGPUSamplerBindingType {
    WGPUSamplerBindingType_BindingNotUsed = 0,
    WGPUSamplerBindingType_Undefined = 1,
    WGPUSamplerBindingType_Filtering = 2,
    WGPUSamplerBindingType_NonFiltering = 3,
    WGPUSamplerBindingType_Comparison = 4,
    WGPUSamplerBindingType_Force32 = 0x7FFFFFFF
} WGPUSamplerBindingType;
// As in the other three binding enums, BindingNotUsed is zero. Zero-filling a
// WGPUBindGroupLayoutEntry therefore switches off its four kinds, and setting one type switches
// that kind on.
typedef enum WGPUBufferBindingType {
    WGPUBufferBindingType_BindingNotUsed = 0,
    WGPUBufferBindingType_Undefined = 1,
    WGPUBufferBindingType_Uniform = 2,
    WGPUBufferBindingType_Storage = 3,
    WGPUBufferBindingType_ReadOnlyStorage = 4,
    WGPUBufferBindingType_Force32 = 0x7FFFFFFF
} WGPUBufferBindingType;
typedef enum WGPUStorageTextureAccess {
    WGPUStorageTextureAccess_BindingNotUsed = 0,
    WGPUStorageTextureAccess_Undefined = 1,
    WGPUStorageTextureAccess_WriteOnly = 2,
    WGPUStorageTextureAccess_ReadOnly = 3,
    WGPUStorageTextureAccess_ReadWrite = 4,
    WGPUStorageTextureAccess_Force32 = 0x7FFFFFFF
} WGPUStorageTextureAccess;
typedef enum WGPUAddressMode {
    WGPUAddressMode_Undefined = 0,
    WGPUAddressMode_ClampToEdge = 1,
    WGPUAddressMode_Repeat = 2,
    WGPUAddressMode_MirrorRepeat = 3,
    WGPUAddressMode_Force32 = 0x7FFFFFFF
} WGPUAddressMode;
typedef enum WGPUFilterMode {
    WGPUFilterMode_Undefined = 0,
    WGPUFilterMode_Nearest = 1,
    WGPUFilterMode_Linear = 2,
    WGPUFilterMode_Force32 = 0x7FFFFFFF
} WGPUFilterMode;
typedef enum WGPUMipmapFilterMode {
    WGPUMipmapFilterMode_Undefined = 0,
    WGPUMipmapFilterMode_Nearest = 1,
    WGPUMipmapFilterMode_Linear = 2,
    WGPUMipmapFilterMode_Force32 = 0x7FFFFFFF
} WGPUMipmapFilterMode;
// In a sampler, any value but Undefined makes it a comparison sampler, which needs the Comparison
// binding type. In a depth test the incoming value is on the left: Less passes when the new depth
// is smaller than the stored one.
typedef enum WGPUCompareFunction {
    WGPUCompareFunction_Undefined = 0,
    WGPUCompareFunction_Never = 1,
    WGPUCompareFunction_Less = 2,
    WGPUCompareFunction_Equal = 3,
    WGPUCompareFunction_LessEqual = 4,
    WGPUCompareFunction_Greater = 5,
    WGPUCompareFunction_NotEqual = 6,
    WGPUCompareFunction_GreaterEqual = 7,
    WGPUCompareFunction_Always = 8,
    WGPUCompareFunction_Force32 = 0x7FFFFFFF
} WGPUCompareFunction;
// Clamp and Wrap differ at the ends of the 8-bit range: incrementing 255 leaves 255 with
// IncrementClamp and gives 0 with IncrementWrap.
typedef enum WGPUStencilOperation {
    WGPUStencilOperation_Undefined = 0,
    WGPUStencilOperation_Keep = 1,
    WGPUStencilOperation_Zero = 2,
    WGPUStencilOperation_Replace = 3,
    WGPUStencilOperation_Invert = 4,
    WGPUStencilOperation_IncrementClamp = 5,
    WGPUStencilOperation_DecrementClamp = 6,
    WGPUStencilOperation_IncrementWrap = 7,
    WGPUStencilOperation_DecrementWrap = 8,
    WGPUStencilOperation_Force32 = 0x7FFFFFFF
} WGPUStencilOperation;
// Subtract is source minus destination and ReverseSubtract the other way round. Min and Max ignore
// weighting, and WebGPU requires both factors to be One with them.
typedef enum WGPUBlendOperation {
    WGPUBlendOperation_Undefined = 0,
    WGPUBlendOperation_Add = 1,
    WGPUBlendOperation_Subtract = 2,
    WGPUBlendOperation_ReverseSubtract = 3,
    WGPUBlendOperation_Min = 4,
    WGPUBlendOperation_Max = 5,
    WGPUBlendOperation_Force32 = 0x7FFFFFFF
} WGPUBlendOperation;
// The four Src1 factors read a second colour output of the fragment shader and need the
// dual-source blending feature. SrcAlphaSaturated weighs colour by the smaller of source alpha and
// one minus destination alpha.
typedef enum WGPUBlendFactor {
    WGPUBlendFactor_Undefined = 0,
    WGPUBlendFactor_Zero = 1,
    WGPUBlendFactor_One = 2,
    WGPUBlendFactor_Src = 3,
    WGPUBlendFactor_OneMinusSrc = 4,
    WGPUBlendFactor_SrcAlpha = 5,
    WGPUBlendFactor_OneMinusSrcAlpha = 6,
    WGPUBlendFactor_Dst = 7,
    WGPUBlendFactor_OneMinusDst = 8,
    WGPUBlendFactor_DstAlpha = 9,
    WGPUBlendFactor_OneMinusDstAlpha = 10,
    WGPUBlendFactor_SrcAlphaSaturated = 11,
    WGPUBlendFactor_Constant = 12,
    WGPUBlendFactor_OneMinusConstant = 13,
    WGPUBlendFactor_Src1 = 14,
    WGPUBlendFactor_OneMinusSrc1 = 15,
    WGPUBlendFactor_Src1Alpha = 16,
    WGPUBlendFactor_OneMinusSrc1Alpha = 17,
    WGPUBlendFactor_Force32 = 0x7FFFFFFF
} WGPUBlendFactor;
// The strip kinds join each new vertex to the previous ones: 6 vertices make 2 triangles as a list
// and 4 as a strip.
typedef enum WGPUPrimitiveTopology {
    WGPUPrimitiveTopology_Undefined = 0,
    WGPUPrimitiveTopology_PointList = 1,
    WGPUPrimitiveTopology_LineList = 2,
    WGPUPrimitiveTopology_LineStrip = 3,
    WGPUPrimitiveTopology_TriangleList = 4,
    WGPUPrimitiveTopology_TriangleStrip = 5,
    WGPUPrimitiveTopology_Force32 = 0x7FFFFFFF
} WGPUPrimitiveTopology;
typedef enum WGPUIndexFormat {
    WGPUIndexFormat_Undefined = 0,
    WGPUIndexFormat_Uint16 = 1,
    WGPUIndexFormat_Uint32 = 2,
    WGPUIndexFormat_Force32 = 0x7FFFFFFF
} WGPUIndexFormat;
// Winding is judged in framebuffer space. Turning this value over has the same effect on culling
// as exchanging Front and Back in WGPUCullMode.
typedef enum WGPUFrontFace {
    WGPUFrontFace_Undefined = 0,
    WGPUFrontFace_CCW = 1,
    WGPUFrontFace_CW = 2,
    WGPUFrontFace_Force32 = 0x7FFFFFFF
} WGPUFrontFace;
typedef enum WGPUCullMode {
    WGPUCullMode_Undefined = 0,
    WGPUCullMode_None = 1,
    WGPUCullMode_Front = 2,
    WGPUCullMode_Back = 3,
    WGPUCullMode_Force32 = 0x7FFFFFFF
} WGPUCullMode;
// Load keeps what the attachment held and Clear starts from the clear value. Undefined is right
// only for an aspect that the format lacks or that is marked read-only.
typedef enum WGPULoadOp {
    WGPULoadOp_Undefined = 0,
    WGPULoadOp_Load = 1,
    WGPULoadOp_Clear = 2,
    WGPULoadOp_Force32 = 0x7FFFFFFF
} WGPULoadOp;
// Discard drops the contents after the pass, which suits multisampled targets that have been
// resolved and depth that is not needed later. A texture to be sampled or copied afterwards needs
// Store.
typedef enum WGPUStoreOp {
    WGPUStoreOp_Undefined = 0,
    WGPUStoreOp_Store = 1,
    WGPUStoreOp_Discard = 2,
    WGPUStoreOp_Force32 = 0x7FFFFFFF
} WGPUStoreOp;
typedef enum WGPUVertexStepMode {
    WGPUVertexStepMode_Undefined = 0,
    WGPUVertexStepMode_Vertex = 1,
    WGPUVertexStepMode_Instance = 2,
    WGPUVertexStepMode_Force32 = 0x7FFFFFFF
} WGPUVertexStepMode;
// The suffix counts components, so Float32x3 takes 12 bytes. Unorm and Snorm reach the shader as
// floats, with a Unorm8 byte of 255 becoming 1.0; the Uint and Sint kinds stay integers, and the
// shader input must be declared to match.
typedef enum WGPUVertexFormat {
    WGPUVertexFormat_Uint8 = 0x01,
    WGPUVertexFormat_Uint8x2 = 0x02,
    WGPUVertexFormat_Uint8x4 = 0x03,
    WGPUVertexFormat_Sint8 = 0x04,
    WGPUVertexFormat_Sint8x2 = 0x05,
    WGPUVertexFormat_Sint8x4 = 0x06,
    WGPUVertexFormat_Unorm8 = 0x07,
    WGPUVertexFormat_Unorm8x2 = 0x08,
    WGPUVertexFormat_Unorm8x4 = 0x09,
    WGPUVertexFormat_Snorm8 = 0x0A,
    WGPUVertexFormat_Snorm8x2 = 0x0B,
    WGPUVertexFormat_Snorm8x4 = 0x0C,
    WGPUVertexFormat_Uint16 = 0x0D,
    WGPUVertexFormat_Uint16x2 = 0x0E,
    WGPUVertexFormat_Uint16x4 = 0x0F,
    WGPUVertexFormat_Sint16 = 0x10,
    WGPUVertexFormat_Sint16x2 = 0x11,
    WGPUVertexFormat_Sint16x4 = 0x12,
    WGPUVertexFormat_Unorm16 = 0x13,
    WGPUVertexFormat_Unorm16x2 = 0x14,
    WGPUVertexFormat_Unorm16x4 = 0x15,
    WGPUVertexFormat_Snorm16 = 0x16,
    WGPUVertexFormat_Snorm16x2 = 0x17,
    WGPUVertexFormat_Snorm16x4 = 0x18,
    WGPUVertexFormat_Float16 = 0x19,
    WGPUVertexFormat_Float16x2 = 0x1A,
    WGPUVertexFormat_Float16x4 = 0x1B,
    WGPUVertexFormat_Float32 = 0x1C,
    WGPUVertexFormat_Float32x2 = 0x1D,
    WGPUVertexFormat_Float32x3 = 0x1E,
    WGPUVertexFormat_Float32x4 = 0x1F,
    WGPUVertexFormat_Uint32 = 0x20,
    WGPUVertexFormat_Uint32x2 = 0x21,
    WGPUVertexFormat_Uint32x3 = 0x22,
    WGPUVertexFormat_Uint32x4 = 0x23,
    WGPUVertexFormat_Sint32 = 0x24,
    WGPUVertexFormat_Sint32x2 = 0x25,
    WGPUVertexFormat_Sint32x3 = 0x26,
    WGPUVertexFormat_Sint32x4 = 0x27,
    WGPUVertexFormat_Unorm10_10_10_2 = 0x28,
    // Reads the bytes as blue, green, red, alpha and hands them to the shader in RGBA order, so
    // packed BGRA colours need no swizzle.
    WGPUVertexFormat_Unorm8x4BGRA = 0x29,
    WGPUVertexFormat_Force32 = 0x7FFFFFFF
} WGPUVertexFormat;
// Fifo waits for the display's refresh without tearing and is the mode that WebGPU surfaces are
// required to support. The others have to appear in WGPUSurfaceCapabilities before they are used.
typedef enum WGPUPresentMode {
    WGPUPresentMode_Undefined = 0,
    WGPUPresentMode_Fifo = 1,
    WGPUPresentMode_FifoRelaxed = 2,
    WGPUPresentMode_Immediate = 3,
    WGPUPresentMode_Mailbox = 4,
    WGPUPresentMode_Force32 = 0x7FFFFFFF
} WGPUPresentMode;
typedef enum WGPUCompositeAlphaMode {
    WGPUCompositeAlphaMode_Auto = 0,
    WGPUCompositeAlphaMode_Opaque = 1,
    WGPUCompositeAlphaMode_Premultiplied = 2,
    WGPUCompositeAlphaMode_Unpremultiplied = 3,
    WGPUCompositeAlphaMode_Inherit = 4,
    WGPUCompositeAlphaMode_Force32 = 0x7FFFFFFF
} WGPUCompositeAlphaMode;
// There are two success values, so a test for SuccessOptimal alone would throw away usable frames.
// Suboptimal still gives a texture, though configuring again is advisable; Outdated calls for a
// new configuration, and Lost for a new surface.
typedef enum WGPUSurfaceGetCurrentTextureStatus {
    WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal = 1,
    WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal = 2,
    WGPUSurfaceGetCurrentTextureStatus_Timeout = 3,
    WGPUSurfaceGetCurrentTextureStatus_Outdated = 4,
    WGPUSurfaceGetCurrentTextureStatus_Lost = 5,
    WGPUSurfaceGetCurrentTextureStatus_Error = 6,
    WGPUSurfaceGetCurrentTextureStatus_Force32 = 0x7FFFFFFF
} WGPUSurfaceGetCurrentTextureStatus;
typedef enum WGPUQueryType {
    WGPUQueryType_Occlusion = 1,
    WGPUQueryType_Timestamp = 2,
    WGPUQueryType_Force32 = 0x7FFFFFFF
} WGPUQueryType;
// A plain integer rather than an enum, so it needs no Force32 entry to keep its 32 bits, and the
// library's feature numbers can be handed over without a named constant.
typedef uint32_t WGPUFeatureName;

// ---- flags --------------------------------------------------------------------------------
typedef WGPUFlags WGPUBufferUsage;
static const WGPUBufferUsage WGPUBufferUsage_None = 0x0;
// WebGPU lets MapRead be combined with CopyDst only. Results in a storage or render resource must
// therefore be copied into a separate read-back buffer before the CPU can map them.
static const WGPUBufferUsage WGPUBufferUsage_MapRead = 0x1;
// May be combined with CopySrc only, so data written through a mapping reaches a vertex or uniform
// buffer by a further copy.
static const WGPUBufferUsage WGPUBufferUsage_MapWrite = 0x2;
static const WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x4;
static const WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x8;
static const WGPUBufferUsage WGPUBufferUsage_Index = 0x10;
static const WGPUBufferUsage WGPUBufferUsage_Vertex = 0x20;
static const WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
static const WGPUBufferUsage WGPUBufferUsage_Storage = 0x80;
static const WGPUBufferUsage WGPUBufferUsage_Indirect = 0x100;
// Required on the buffer that receives query results.
static const WGPUBufferUsage WGPUBufferUsage_QueryResolve = 0x200;

typedef WGPUFlags WGPUTextureUsage;
static const WGPUTextureUsage WGPUTextureUsage_None = 0x0;
// Has to be set when the texture is created, because usage cannot be added later; without it the
// texture cannot be the source of a read-back copy.
static const WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x1;
static const WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x2;
static const WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x4;
static const WGPUTextureUsage WGPUTextureUsage_StorageBinding = 0x8;
static const WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x10;

typedef WGPUFlags WGPUShaderStage;
static const WGPUShaderStage WGPUShaderStage_None = 0x0;
static const WGPUShaderStage WGPUShaderStage_Vertex = 0x1;
static const WGPUShaderStage WGPUShaderStage_Fragment = 0x2;
static const WGPUShaderStage WGPUShaderStage_Compute = 0x4;

typedef WGPUFlags WGPUColorWriteMask;
static const WGPUColorWriteMask WGPUColorWriteMask_None = 0x0;
static const WGPUColorWriteMask WGPUColorWriteMask_Red = 0x1;
static const WGPUColorWriteMask WGPUColorWriteMask_Green = 0x2;
static const WGPUColorWriteMask WGPUColorWriteMask_Blue = 0x4;
static const WGPUColorWriteMask WGPUColorWriteMask_Alpha = 0x8;
// Equals 0x1 | 0x2 | 0x4 | 0x8. A zeroed writeMask is None, so a colour target that is not given
// this value draws nothing.
static const WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;

typedef WGPUFlags WGPUMapMode;
static const WGPUMapMode WGPUMapMode_None = 0x0;
static const WGPUMapMode WGPUMapMode_Read = 0x1;
static const WGPUMapMode WGPUMapMode_Write = 0x2;

// ---- basic structs -------------------------------------------------------------------------
typedef struct WGPUStringView {
    // Not necessarily zero-terminated: text received from the library must be read by length, not
    // with functions that look for a terminator.
    const char* data;
    size_t length;
} WGPUStringView;
typedef struct WGPUChainedStruct {
    // Links one extension struct to the next and is null at the end. The structs are the caller's
    // and must stay alive during the call that reads them.
    struct WGPUChainedStruct* next;
    WGPUSType sType;
} WGPUChainedStruct;
typedef struct WGPUFuture {
    // Identifies one asynchronous operation for wgpuInstanceWaitAny. It is a plain number, so it
    // has no release call.
    uint64_t id;
} WGPUFuture;
typedef struct WGPUFutureWaitInfo {
    WGPUFuture future;
    // Written by wgpuInstanceWaitAny; after a successful wait over several futures this tells
    // which ones are done.
    WGPUBool completed;
} WGPUFutureWaitInfo;
// Doubles whatever the target format, so that 32-bit integer formats can be cleared to exact
// values as well as float ones.
typedef struct WGPUColor {
    double r;
    double g;
    double b;
    double a;
} WGPUColor;
typedef struct WGPUExtent3D {
    uint32_t width;
    uint32_t height;
    // A plain 2D texture needs 1 here. Leaving it zero describes an empty extent: invalid for
    // creating a texture, and a copy that moves nothing.
    uint32_t depthOrArrayLayers;
} WGPUExtent3D;
typedef struct WGPUOrigin3D {
    uint32_t x;
    uint32_t y;
    // The depth slice for a 3D texture but the first array layer for a 2D one, so face 4 of a cube
    // is reached with z = 4.
    uint32_t z;
} WGPUOrigin3D;

// ---- callbacks -----------------------------------------------------------------------------
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
                                           void* userdata1, void* userdata2);
// The device is meaningful only on Success. The message belongs to the library and lasts as long
// as the callback, so text that is kept must be copied.
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
                                          void* userdata1, void* userdata2);
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1,
                                      void* userdata2);
// Receives a pointer to the handle, not the handle itself, so it has to be dereferenced once
// before use in a call.
typedef void (*WGPUUncapturedErrorCallback)(WGPUDevice const* device, WGPUErrorType type, WGPUStringView message,
                                            void* userdata1, void* userdata2);
typedef void (*WGPUDeviceLostCallback)(WGPUDevice const* device, WGPUDeviceLostReason reason, WGPUStringView message,
                                       void* userdata1, void* userdata2);
typedef void (*WGPUPopErrorScopeCallback)(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message,
                                          void* userdata1, void* userdata2);

// Passed by value, but the two userdata pointers inside are stored and given back unchanged. What
// they point to must live until the callback has run; a local variable works only if the function
// waits before it returns.
typedef struct WGPURequestAdapterCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPURequestAdapterCallback callback;
    void* userdata1;
    void* userdata2;
} WGPURequestAdapterCallbackInfo;
typedef struct WGPURequestDeviceCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPURequestDeviceCallback callback;
    void* userdata1;
    void* userdata2;
} WGPURequestDeviceCallbackInfo;
typedef struct WGPUBufferMapCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPUBufferMapCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUBufferMapCallbackInfo;
// The report may come long after the device was created, so userdata has to outlive the device and
// not just the request for it.
typedef struct WGPUDeviceLostCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPUDeviceLostCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUDeviceLostCallbackInfo;
typedef struct WGPUPopErrorScopeCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPUPopErrorScopeCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUPopErrorScopeCallbackInfo;
typedef void (*WGPUQueueWorkDoneCallback)(WGPUQueueWorkDoneStatus status, WGPUStringView message, void* userdata1,
                                          void* userdata2);
typedef struct WGPUQueueWorkDoneCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUCallbackMode mode;
    WGPUQueueWorkDoneCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUQueueWorkDoneCallbackInfo;
// Has no mode field, unlike the callback infos above: there is no future to wait for, and errors
// can be reported more than once during the device's life.
typedef struct WGPUUncapturedErrorCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPUUncapturedErrorCallback callback;
    void* userdata1;
    void* userdata2;
} WGPUUncapturedErrorCallbackInfo;

// ---- instance, adapter, device -----------------------------------------------------------
typedef struct WGPUInstanceCapabilities {
    WGPUChainedStruct* nextInChain;
    // Without this, wgpuInstanceWaitAny may only poll with a timeout of zero. It is fixed when the
    // instance is created, so a program that blocks on futures must ask for it up front.
    WGPUBool timedWaitAnyEnable;
    size_t timedWaitAnyMaxCount;
} WGPUInstanceCapabilities;
typedef struct WGPUInstanceDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUInstanceCapabilities capabilities;
} WGPUInstanceDescriptor;
typedef struct WGPURequestAdapterOptions {
    WGPUChainedStruct* nextInChain;
    WGPUFeatureLevel featureLevel;
    WGPUPowerPreference powerPreference;
    // Asks for a software adapter, slow but available without a suitable GPU; the request fails if
    // there is none.
    WGPUBool forceFallbackAdapter;
    WGPUBackendType backendType;
    // Restricts the choice to adapters that can present to this surface, which is why the surface
    // is created before the adapter is requested. Null suits off-screen work.
    WGPUSurface compatibleSurface;
} WGPURequestAdapterOptions;
// Filled by the library, which allocates the four strings; wgpuAdapterInfoFreeMembers gives them
// back, and the views must not be read after that.
typedef struct WGPUAdapterInfo {
    WGPUChainedStruct* nextInChain;
    WGPUStringView vendor;
    WGPUStringView architecture;
    WGPUStringView device;
    WGPUStringView description;
    WGPUBackendType backendType;
    WGPUAdapterType adapterType;
    uint32_t vendorID;
    uint32_t deviceID;
    uint32_t subgroupMinSize;
    uint32_t subgroupMaxSize;
} WGPUAdapterInfo;
// Serves both ways: filled by the GetLimits calls and passed in as requiredLimits. The mixed
// widths matter: on a 64-bit target the first fourteen 32-bit fields end at offset 64, but four
// bytes of padding follow maxVertexBuffers to bring maxBufferSize to 96.
typedef struct WGPULimits {
    WGPUChainedStruct* nextInChain;
    uint32_t maxTextureDimension1D;
    uint32_t maxTextureDimension2D;
    uint32_t maxTextureDimension3D;
    uint32_t maxTextureArrayLayers;
    uint32_t maxBindGroups;
    uint32_t maxBindGroupsPlusVertexBuffers;
    uint32_t maxBindingsPerBindGroup;
    uint32_t maxDynamicUniformBuffersPerPipelineLayout;
    uint32_t maxDynamicStorageBuffersPerPipelineLayout;
    uint32_t maxSampledTexturesPerShaderStage;
    uint32_t maxSamplersPerShaderStage;
    uint32_t maxStorageBuffersPerShaderStage;
    uint32_t maxStorageTexturesPerShaderStage;
    uint32_t maxUniformBuffersPerShaderStage;
    uint64_t maxUniformBufferBindingSize;
    uint64_t maxStorageBufferBindingSize;
    // Alignments work in reverse, a smaller value being the better one. With a limit of 256,
    // uniform blocks of 80 bytes reached by dynamic offset must be placed 256 bytes apart.
    uint32_t minUniformBufferOffsetAlignment;
    uint32_t minStorageBufferOffsetAlignment;
    uint32_t maxVertexBuffers;
    uint64_t maxBufferSize;
    uint32_t maxVertexAttributes;
    uint32_t maxVertexBufferArrayStride;
    uint32_t maxInterStageShaderVariables;
    uint32_t maxColorAttachments;
    uint32_t maxColorAttachmentBytesPerSample;
    uint32_t maxComputeWorkgroupStorageSize;
    uint32_t maxComputeInvocationsPerWorkgroup;
    uint32_t maxComputeWorkgroupSizeX;
    uint32_t maxComputeWorkgroupSizeY;
    uint32_t maxComputeWorkgroupSizeZ;
    uint32_t maxComputeWorkgroupsPerDimension;
    uint32_t maxImmediateSize;
} WGPULimits;
typedef struct WGPUSupportedFeatures {
    size_t featureCount;
    WGPUFeatureName const* features;
} WGPUSupportedFeatures;
typedef struct WGPUQueueDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUQueueDescriptor;
typedef struct WGPUDeviceDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t requiredFeatureCount;
    WGPUFeatureName const* requiredFeatures;
    // Null accepts the default limits, even on an adapter that offers more. A higher limit counts
    // on the device only if it was requested here, and a request beyond the adapter's limits
    // fails.
    WGPULimits const* requiredLimits;
    WGPUQueueDescriptor defaultQueue;
    // Set in the descriptor because there is no later call for it here, which also covers a loss
    // during creation.
    WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
    WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
} WGPUDeviceDescriptor;

// ---- resources ----------------------------------------------------------------------------
typedef struct WGPUBufferDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUBufferUsage usage;
    uint64_t size;
    // Lets the first contents be written without a map request and without MapWrite usage. The
    // size must then be a multiple of 4, and the buffer has to be unmapped before the GPU uses it.
    WGPUBool mappedAtCreation;
} WGPUBufferDescriptor;
typedef struct WGPUTextureDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUTextureUsage usage;
    WGPUTextureDimension dimension;
    WGPUExtent3D size;
    WGPUTextureFormat format;
    // At least 1, so zero is invalid. The maximum follows from the longer side: 256x64 allows 9
    // levels, from 256 down to 1.
    uint32_t mipLevelCount;
    // WebGPU accepts 1 or 4; a multisampled texture must be 2D with a single level and a single
    // layer.
    uint32_t sampleCount;
    size_t viewFormatCount;
    // Formats other than the texture's own that views may use. They may differ only in being sRGB
    // or not, as with RGBA8Unorm and RGBA8UnormSrgb.
    WGPUTextureFormat const* viewFormats;
} WGPUTextureDescriptor;
typedef struct WGPUTextureViewDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    // Undefined takes over the texture's format; another one must have been announced in
    // viewFormats.
    WGPUTextureFormat format;
    WGPUTextureViewDimension dimension;
    uint32_t baseMipLevel;
    // Zero is not a default here: pass WGPU_MIP_LEVEL_COUNT_UNDEFINED for the remaining levels. A
    // view used as a render attachment must cover exactly one.
    uint32_t mipLevelCount;
    uint32_t baseArrayLayer;
    uint32_t arrayLayerCount;
    WGPUTextureAspect aspect;
    WGPUTextureUsage usage;
} WGPUTextureViewDescriptor;
typedef struct WGPUSamplerDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUAddressMode addressModeU;
    WGPUAddressMode addressModeV;
    WGPUAddressMode addressModeW;
    WGPUFilterMode magFilter;
    WGPUFilterMode minFilter;
    WGPUMipmapFilterMode mipmapFilter;
    float lodMinClamp;
    // A zeroed value pins sampling to the first level of the view, so mipmaps would appear to have
    // no effect.
    float lodMaxClamp;
    WGPUCompareFunction compare;
    // Must be at least 1, which means off. Above that, the magnification, minification and mipmap
    // filters all have to be Linear.
    uint16_t maxAnisotropy;
} WGPUSamplerDescriptor;
typedef struct WGPUQuerySetDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUQueryType type;
    uint32_t count;
} WGPUQuerySetDescriptor;

// ---- shaders and pipelines --------------------------------------------------------------------
typedef struct WGPUShaderModuleDescriptor {
    // Carries the source as well, since the descriptor has no field for code: a
    // WGPUShaderSourceWGSL is linked in here.
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUShaderModuleDescriptor;
typedef struct WGPUShaderSourceWGSL {
    // Comes first so that its address is also the address of the whole struct, which lets the
    // library get from the header to the fields after it. Its sType must be
    // WGPUSType_ShaderSourceWGSL.
    WGPUChainedStruct chain;
    WGPUStringView code;
} WGPUShaderSourceWGSL;
typedef struct WGPUConstantEntry {
    WGPUChainedStruct* nextInChain;
    // The name of the override in the shader, or its number written as text if it was declared
    // with an id. The double value is converted to the override's own type.
    WGPUStringView key;
    double value;
} WGPUConstantEntry;

typedef struct WGPUBufferBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUBufferBindingType type;
    // Leaves part of the offset open until SetBindGroup, so one bind group can serve many objects.
    // The call must then bring one offset for each dynamic binding, in order of binding number.
    WGPUBool hasDynamicOffset;
    // Zero puts off the size check until a draw or dispatch; a nonzero value has it done when the
    // bind group is created.
    uint64_t minBindingSize;
} WGPUBufferBindingLayout;
typedef struct WGPUSamplerBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUSamplerBindingType type;
} WGPUSamplerBindingLayout;
typedef struct WGPUTextureBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUTextureSampleType sampleType;
    WGPUTextureViewDimension viewDimension;
    WGPUBool multisampled;
} WGPUTextureBindingLayout;
typedef struct WGPUStorageTextureBindingLayout {
    WGPUChainedStruct* nextInChain;
    WGPUStorageTextureAccess access;
    WGPUTextureFormat format;
    WGPUTextureViewDimension viewDimension;
} WGPUStorageTextureBindingLayout;
// One slot of a group, in which exactly one of the four kinds may be active while the others stay
// at BindingNotUsed. The binding number is the one in the shader's @binding, and need not follow
// the order of the array.
typedef struct WGPUBindGroupLayoutEntry {
    WGPUChainedStruct* nextInChain;
    uint32_t binding;
    WGPUShaderStage visibility;
    uint32_t bindingArraySize;
    WGPUBufferBindingLayout buffer;
    WGPUSamplerBindingLayout sampler;
    WGPUTextureBindingLayout texture;
    WGPUStorageTextureBindingLayout storageTexture;
} WGPUBindGroupLayoutEntry;
typedef struct WGPUBindGroupLayoutDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t entryCount;
    WGPUBindGroupLayoutEntry const* entries;
} WGPUBindGroupLayoutDescriptor;
// The counterpart of a layout entry, matched by binding number. Exactly one of buffer, sampler and
// textureView is set; offset and size count for a buffer only.
typedef struct WGPUBindGroupEntry {
    WGPUChainedStruct* nextInChain;
    uint32_t binding;
    WGPUBuffer buffer;
    uint64_t offset;
    uint64_t size;
    WGPUSampler sampler;
    WGPUTextureView textureView;
} WGPUBindGroupEntry;
typedef struct WGPUBindGroupDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUBindGroupLayout layout;
    size_t entryCount;
    WGPUBindGroupEntry const* entries;
} WGPUBindGroupDescriptor;
typedef struct WGPUPipelineLayoutDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t bindGroupLayoutCount;
    // The position in this array is the group index, the same number as @group in the shader and
    // groupIndex in SetBindGroup.
    WGPUBindGroupLayout const* bindGroupLayouts;
    uint32_t immediateSize;
} WGPUPipelineLayoutDescriptor;

typedef struct WGPUVertexAttribute {
    WGPUChainedStruct* nextInChain;
    WGPUVertexFormat format;
    // Counted from the start of one element. With a Float32x3 position at 0 and a Unorm8x4 colour
    // at 12, the arrayStride is 16.
    uint64_t offset;
    uint32_t shaderLocation;
} WGPUVertexAttribute;
typedef struct WGPUVertexBufferLayout {
    WGPUChainedStruct* nextInChain;
    WGPUVertexStepMode stepMode;
    // A multiple of 4 in WebGPU. Zero is permitted and gives the same element to each vertex or
    // instance.
    uint64_t arrayStride;
    size_t attributeCount;
    WGPUVertexAttribute const* attributes;
} WGPUVertexBufferLayout;
typedef struct WGPUVertexState {
    WGPUChainedStruct* nextInChain;
    WGPUShaderModule module;
    // An absent name, null data with WGPU_STRLEN, picks the module's only entry point for the
    // stage; with several of them a name is needed.
    WGPUStringView entryPoint;
    size_t constantCount;
    WGPUConstantEntry const* constants;
    size_t bufferCount;
    WGPUVertexBufferLayout const* buffers;
} WGPUVertexState;
typedef struct WGPUPrimitiveState {
    WGPUChainedStruct* nextInChain;
    WGPUPrimitiveTopology topology;
    // Needed for indexed draws with a strip topology, where it also fixes the value that starts a
    // new strip, 0xFFFF or 0xFFFFFFFF. List topologies leave it Undefined.
    WGPUIndexFormat stripIndexFormat;
    WGPUFrontFace frontFace;
    WGPUCullMode cullMode;
    WGPUBool unclippedDepth;
} WGPUPrimitiveState;
typedef struct WGPUStencilFaceState {
    WGPUCompareFunction compare;
    WGPUStencilOperation failOp;
    WGPUStencilOperation depthFailOp;
    WGPUStencilOperation passOp;
} WGPUStencilFaceState;
typedef struct WGPUDepthStencilState {
    WGPUChainedStruct* nextInChain;
    WGPUTextureFormat format;
    // Formats with depth require an explicit True or False here, which is why the field has three
    // states.
    WGPUOptionalBool depthWriteEnabled;
    WGPUCompareFunction depthCompare;
    WGPUStencilFaceState stencilFront;
    WGPUStencilFaceState stencilBack;
    // Zero masks out the stored and the reference value before the comparison, so Equal would then
    // pass everywhere. All bits set means no masking.
    uint32_t stencilReadMask;
    uint32_t stencilWriteMask;
    // An integer in steps of the depth format's smallest unit, unlike the two float fields that
    // follow; a positive value pushes the surface towards greater depth.
    int32_t depthBias;
    float depthBiasSlopeScale;
    float depthBiasClamp;
} WGPUDepthStencilState;
typedef struct WGPUMultisampleState {
    WGPUChainedStruct* nextInChain;
    uint32_t count;
    // One bit for each sample. A zeroed mask discards the samples and nothing is drawn, so the
    // usual value is 0xFFFFFFFF.
    uint32_t mask;
    WGPUBool alphaToCoverageEnabled;
} WGPUMultisampleState;
// The result is source times srcFactor combined with destination times dstFactor. With Add,
// SrcAlpha and OneMinusSrcAlpha, a source of 1.0 at alpha 0.25 over 0.0 gives 0.25.
typedef struct WGPUBlendComponent {
    WGPUBlendOperation operation;
    WGPUBlendFactor srcFactor;
    WGPUBlendFactor dstFactor;
} WGPUBlendComponent;
typedef struct WGPUBlendState {
    WGPUBlendComponent color;
    WGPUBlendComponent alpha;
} WGPUBlendState;
typedef struct WGPUColorTargetState {
    WGPUChainedStruct* nextInChain;
    WGPUTextureFormat format;
    // Null writes the shader's output unchanged. Formats that cannot be blended, such as the
    // integer ones, must have null here.
    WGPUBlendState const* blend;
    WGPUColorWriteMask writeMask;
} WGPUColorTargetState;
typedef struct WGPUFragmentState {
    WGPUChainedStruct* nextInChain;
    WGPUShaderModule module;
    WGPUStringView entryPoint;
    size_t constantCount;
    WGPUConstantEntry const* constants;
    size_t targetCount;
    // The position in this array is the @location of the shader output and also the place of the
    // attachment in the render pass; formats and sample counts have to agree with that pass.
    WGPUColorTargetState const* targets;
} WGPUFragmentState;
typedef struct WGPURenderPipelineDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    // Null lets the layout be derived from the shaders. Bind groups must then use layouts fetched
    // from this very pipeline, since a derived layout does not fit another one.
    WGPUPipelineLayout layout;
    WGPUVertexState vertex;
    WGPUPrimitiveState primitive;
    WGPUDepthStencilState const* depthStencil;
    WGPUMultisampleState multisample;
    // Null makes a pipeline without colour output, as for drawing depth alone.
    WGPUFragmentState const* fragment;
} WGPURenderPipelineDescriptor;
typedef struct WGPUComputeState {
    WGPUChainedStruct* nextInChain;
    WGPUShaderModule module;
    WGPUStringView entryPoint;
    size_t constantCount;
    WGPUConstantEntry const* constants;
} WGPUComputeState;
typedef struct WGPUComputePipelineDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUPipelineLayout layout;
    WGPUComputeState compute;
} WGPUComputePipelineDescriptor;

// ---- command encoding ----------------------------------------------------------------------
typedef struct WGPUCommandEncoderDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUCommandEncoderDescriptor;
typedef struct WGPUCommandBufferDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUCommandBufferDescriptor;
// Both indices point into the same Timestamp query set and must differ.
// WGPU_QUERY_SET_INDEX_UNDEFINED leaves one of them out, while a zeroed struct would write both to
// query 0.
typedef struct WGPUPassTimestampWrites {
    WGPUChainedStruct* nextInChain;
    WGPUQuerySet querySet;
    uint32_t beginningOfPassWriteIndex;
    uint32_t endOfPassWriteIndex;
} WGPUPassTimestampWrites;
typedef struct WGPURenderPassColorAttachment {
    WGPUChainedStruct* nextInChain;
    WGPUTextureView view;
    uint32_t depthSlice;
    // Takes the averaged single-sample picture at the end of the pass. The view above must be
    // multisampled and this one not, with equal size and format.
    WGPUTextureView resolveTarget;
    WGPULoadOp loadOp;
    WGPUStoreOp storeOp;
    WGPUColor clearValue;
} WGPURenderPassColorAttachment;
typedef struct WGPURenderPassDepthStencilAttachment {
    WGPUChainedStruct* nextInChain;
    WGPUTextureView view;
    WGPULoadOp depthLoadOp;
    WGPUStoreOp depthStoreOp;
    // Must lie from 0 to 1 when depthLoadOp is Clear. With a reversed depth range the far value is
    // 0, with the usual one it is 1.
    float depthClearValue;
    // Allows the same depth texture to be tested against and sampled within one pass; the depth
    // load and store operations must then be Undefined.
    WGPUBool depthReadOnly;
    WGPULoadOp stencilLoadOp;
    WGPUStoreOp stencilStoreOp;
    uint32_t stencilClearValue;
    WGPUBool stencilReadOnly;
} WGPURenderPassDepthStencilAttachment;
typedef struct WGPURenderPassDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    size_t colorAttachmentCount;
    WGPURenderPassColorAttachment const* colorAttachments;
    WGPURenderPassDepthStencilAttachment const* depthStencilAttachment;
    WGPUQuerySet occlusionQuerySet;
    WGPUPassTimestampWrites const* timestampWrites;
} WGPURenderPassDescriptor;
typedef struct WGPUComputePassDescriptor {
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
    WGPUPassTimestampWrites const* timestampWrites;
} WGPUComputePassDescriptor;
typedef struct WGPUTexelCopyBufferLayout {
    uint64_t offset;
    // For copies recorded on an encoder this must be a multiple of 256. A row of 100 RGBA8 texels
    // has 400 bytes, so it takes 512 in the buffer, and the reader has to skip 112 bytes after
    // each row. wgpuQueueWriteTexture has no such rule.
    uint32_t bytesPerRow;
    // Counts rows of blocks rather than texels for compressed formats: a 64-high BC1 image has 16.
    uint32_t rowsPerImage;
} WGPUTexelCopyBufferLayout;
typedef struct WGPUTexelCopyBufferInfo {
    WGPUTexelCopyBufferLayout layout;
    WGPUBuffer buffer;
} WGPUTexelCopyBufferInfo;
typedef struct WGPUTexelCopyTextureInfo {
    WGPUTexture texture;
    // The origin and the copy size are measured in this level's own texels, so a full copy of
    // level 2 of a 256x256 texture is 64x64.
    uint32_t mipLevel;
    WGPUOrigin3D origin;
    WGPUTextureAspect aspect;
} WGPUTexelCopyTextureInfo;

// ---- surfaces ---------------------------------------------------------------------------------
typedef struct WGPUSurfaceDescriptor {
    // Must lead to one of the window structs below, which say what to draw on; the descriptor
    // alone names no window.
    WGPUChainedStruct* nextInChain;
    WGPUStringView label;
} WGPUSurfaceDescriptor;
typedef struct WGPUSurfaceSourceXlibWindow {
    WGPUChainedStruct chain;
    void* display;
    // An X11 window identifier, a number and not a pointer, unlike the display before it.
    uint64_t window;
} WGPUSurfaceSourceXlibWindow;
typedef struct WGPUSurfaceSourceWaylandSurface {
    // Needs the Wayland tag in sType. The display and surface pointers stay the property of the
    // windowing code and have to outlive the WGPUSurface.
    WGPUChainedStruct chain;
    void* display;
    void* surface;
} WGPUSurfaceSourceWaylandSurface;
typedef struct WGPUSurfaceSourceWindowsHWND {
    WGPUChainedStruct chain;
    void* hinstance;
    void* hwnd;
} WGPUSurfaceSourceWindowsHWND;
// The three lists are allocated by the library and returned with
// wgpuSurfaceCapabilitiesFreeMembers. What they hold depends on the adapter passed along with the
// surface.
typedef struct WGPUSurfaceCapabilities {
    WGPUChainedStruct* nextInChain;
    WGPUTextureUsage usages;
    size_t formatCount;
    WGPUTextureFormat const* formats;
    size_t presentModeCount;
    WGPUPresentMode const* presentModes;
    size_t alphaModeCount;
    WGPUCompositeAlphaMode const* alphaModes;
} WGPUSurfaceCapabilities;
typedef struct WGPUSurfaceConfiguration {
    WGPUChainedStruct* nextInChain;
    WGPUDevice device;
    WGPUTextureFormat format;
    WGPUTextureUsage usage;
    // Width and height must both be nonzero, so a minimised window has to be skipped instead of
    // configured.
    uint32_t width;
    uint32_t height;
    size_t viewFormatCount;
    WGPUTextureFormat const* viewFormats;
    WGPUCompositeAlphaMode alphaMode;
    WGPUPresentMode presentMode;
} WGPUSurfaceConfiguration;
typedef struct WGPUSurfaceTexture {
    WGPUChainedStruct* nextInChain;
    WGPUTexture texture;
    // To be checked before the texture is used, since the failing states bring no usable texture.
    WGPUSurfaceGetCurrentTextureStatus status;
} WGPUSurfaceTexture;

// ---- functions ----------------------------------------------------------------------------------
WGPUInstance wgpuCreateInstance(WGPUInstanceDescriptor const* descriptor);
// Returns before there is an adapter. The handle arrives in the callback, so the caller waits on
// the future or processes events first.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance, WGPURequestAdapterOptions const* options,
                                      WGPURequestAdapterCallbackInfo callbackInfo);
// Runs the callbacks of completed futures before it returns. A timeout of 0 polls once; a longer
// one requires timedWaitAnyEnable on the instance.
WGPUWaitStatus wgpuInstanceWaitAny(WGPUInstance instance, size_t futureCount, WGPUFutureWaitInfo* futures,
                                   uint64_t timeoutNS);
void wgpuInstanceProcessEvents(WGPUInstance instance);
WGPUSurface wgpuInstanceCreateSurface(WGPUInstance instance, WGPUSurfaceDescriptor const* descriptor);
void wgpuInstanceAddRef(WGPUInstance instance);
// Gives back one reference. Handles returned by the create and get calls come with one that the
// caller owns, and an AddRef must be matched by its own Release.
void wgpuInstanceRelease(WGPUInstance instance);

WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo value);
WGPUStatus wgpuAdapterGetLimits(WGPUAdapter adapter, WGPULimits* limits);
WGPUBool wgpuAdapterHasFeature(WGPUAdapter adapter, WGPUFeatureName feature);
void wgpuAdapterGetFeatures(WGPUAdapter adapter, WGPUSupportedFeatures* features);
void wgpuSupportedFeaturesFreeMembers(WGPUSupportedFeatures value);
WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter, WGPUDeviceDescriptor const* descriptor,
                                    WGPURequestDeviceCallbackInfo callbackInfo);
void wgpuAdapterAddRef(WGPUAdapter adapter);
void wgpuAdapterRelease(WGPUAdapter adapter);

// Returns the device's single queue with a new reference, so each call needs a matching
// wgpuQueueRelease.
WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
WGPUStatus wgpuDeviceGetLimits(WGPUDevice device, WGPULimits* limits);
WGPUBool wgpuDeviceHasFeature(WGPUDevice device, WGPUFeatureName feature);
WGPUStatus wgpuDeviceGetAdapterInfo(WGPUDevice device, WGPUAdapterInfo* adapterInfo);
// Invalid arguments do not show as a null handle in the first place: the call yields an error
// object and the fault goes to the error scope or the uncaptured-error callback.
WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, WGPUBufferDescriptor const* descriptor);
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, WGPUTextureDescriptor const* descriptor);
WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device, WGPUSamplerDescriptor const* descriptor);
WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device, WGPUShaderModuleDescriptor const* descriptor);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice device, WGPUBindGroupLayoutDescriptor const* descriptor);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device, WGPUBindGroupDescriptor const* descriptor);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device, WGPUPipelineLayoutDescriptor const* descriptor);
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device, WGPURenderPipelineDescriptor const* descriptor);
WGPUComputePipeline wgpuDeviceCreateComputePipeline(WGPUDevice device, WGPUComputePipelineDescriptor const* descriptor);
WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice device, WGPUCommandEncoderDescriptor const* descriptor);
// Scopes form a stack. An error goes to the innermost one whose filter matches, and each push
// needs one pop; the result comes later through the callback of wgpuDevicePopErrorScope.
void wgpuDevicePushErrorScope(WGPUDevice device, WGPUErrorFilter filter);
WGPUFuture wgpuDevicePopErrorScope(WGPUDevice device, WGPUPopErrorScopeCallbackInfo callbackInfo);
// A Dawn addition that lets the device notice finished work and run callbacks that are due, for
// loops that poll instead of waiting on a future.
void wgpuDeviceTick(WGPUDevice device);
// Ends the device at once for everybody who holds it and makes its resources unusable, whereas
// wgpuDeviceRelease gives up a single reference.
void wgpuDeviceDestroy(WGPUDevice device);
void wgpuDeviceAddRef(WGPUDevice device);
void wgpuDeviceRelease(WGPUDevice device);

void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, WGPUCommandBuffer const* commands);
// Copies the data before returning, so the source may be reused at once. The write takes effect
// before command buffers submitted later, not between commands already recorded in one. Offset and
// size are multiples of 4.
void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset, void const* data, size_t size);
WGPUFuture wgpuQueueOnSubmittedWorkDone(WGPUQueue queue, WGPUQueueWorkDoneCallbackInfo callbackInfo);
void wgpuQueueWriteTexture(WGPUQueue queue, WGPUTexelCopyTextureInfo const* destination, void const* data,
                           size_t dataSize, WGPUTexelCopyBufferLayout const* dataLayout, WGPUExtent3D const* writeSize);
void wgpuQueueRelease(WGPUQueue queue);

// The offset must be a multiple of 8 and the size of 4. The request completes only after the work
// already submitted on the buffer, so a copy has to be submitted before its target is mapped.
WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size,
                              WGPUBufferMapCallbackInfo callbackInfo);
// The variant for MapRead mappings; wgpuBufferGetMappedRange is for writing. Either pointer
// becomes invalid with wgpuBufferUnmap, so the data must be copied out first.
void const* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void* wgpuBufferGetMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
uint64_t wgpuBufferGetSize(WGPUBuffer buffer);
WGPUBufferMapState wgpuBufferGetMapState(WGPUBuffer buffer);
void wgpuBufferUnmap(WGPUBuffer buffer);
void wgpuBufferDestroy(WGPUBuffer buffer);
void wgpuBufferAddRef(WGPUBuffer buffer);
void wgpuBufferRelease(WGPUBuffer buffer);

// A null descriptor gives a view of the whole texture in its own format.
WGPUTextureView wgpuTextureCreateView(WGPUTexture texture, WGPUTextureViewDescriptor const* descriptor);
uint32_t wgpuTextureGetWidth(WGPUTexture texture);
uint32_t wgpuTextureGetHeight(WGPUTexture texture);
WGPUTextureFormat wgpuTextureGetFormat(WGPUTexture texture);
// Frees the memory without waiting for the remaining references; the handle itself still has to be
// released.
void wgpuTextureDestroy(WGPUTexture texture);
void wgpuTextureAddRef(WGPUTexture texture);
void wgpuTextureRelease(WGPUTexture texture);
void wgpuTextureViewAddRef(WGPUTextureView textureView);
void wgpuTextureViewRelease(WGPUTextureView textureView);
void wgpuSamplerAddRef(WGPUSampler sampler);
void wgpuSamplerRelease(WGPUSampler sampler);
void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);
void wgpuBindGroupLayoutAddRef(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupAddRef(WGPUBindGroup bindGroup);
void wgpuBindGroupRelease(WGPUBindGroup bindGroup);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);
void wgpuRenderPipelineAddRef(WGPURenderPipeline renderPipeline);
void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);
// Returns a new reference that the caller releases; useful with derived layouts, where no other
// handle to the layout exists.
WGPUBindGroupLayout wgpuRenderPipelineGetBindGroupLayout(WGPURenderPipeline renderPipeline, uint32_t groupIndex);
void wgpuComputePipelineAddRef(WGPUComputePipeline computePipeline);
void wgpuComputePipelineRelease(WGPUComputePipeline computePipeline);
WGPUBindGroupLayout wgpuComputePipelineGetBindGroupLayout(WGPUComputePipeline computePipeline, uint32_t groupIndex);

WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder,
                                                        WGPURenderPassDescriptor const* descriptor);
WGPUComputePassEncoder wgpuCommandEncoderBeginComputePass(WGPUCommandEncoder commandEncoder,
                                                          WGPUComputePassDescriptor const* descriptor);
void wgpuCommandEncoderCopyBufferToBuffer(WGPUCommandEncoder commandEncoder, WGPUBuffer source, uint64_t sourceOffset,
                                          WGPUBuffer destination, uint64_t destinationOffset, uint64_t size);
void wgpuCommandEncoderCopyBufferToTexture(WGPUCommandEncoder commandEncoder, WGPUTexelCopyBufferInfo const* source,
                                           WGPUTexelCopyTextureInfo const* destination, WGPUExtent3D const* copySize);
// The texture needs CopySrc and the buffer CopyDst. The call only records: the bytes are there
// once the command buffer has been submitted and completed.
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder, WGPUTexelCopyTextureInfo const* source,
                                           WGPUTexelCopyBufferInfo const* destination, WGPUExtent3D const* copySize);
void wgpuCommandEncoderCopyTextureToTexture(WGPUCommandEncoder commandEncoder, WGPUTexelCopyTextureInfo const* source,
                                            WGPUTexelCopyTextureInfo const* destination, WGPUExtent3D const* copySize);
// Fills the range with zeros; offset and size must be multiples of 4.
void wgpuCommandEncoderClearBuffer(WGPUCommandEncoder commandEncoder, WGPUBuffer buffer, uint64_t offset,
                                   uint64_t size);
void wgpuCommandEncoderPushDebugGroup(WGPUCommandEncoder commandEncoder, WGPUStringView groupLabel);
void wgpuCommandEncoderPopDebugGroup(WGPUCommandEncoder commandEncoder);
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder,
                                           WGPUCommandBufferDescriptor const* descriptor);
void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);
void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);

void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder, WGPURenderPipeline pipeline);
// The offsets are read in the order of the dynamic bindings and must respect the device's
// alignment limits. The group stays in force for later draws until replaced, also across a change
// to a compatible pipeline.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex,
                                       WGPUBindGroup group, size_t dynamicOffsetCount, uint32_t const* dynamicOffsets);
void wgpuRenderPassEncoderSetVertexBuffer(WGPURenderPassEncoder renderPassEncoder, uint32_t slot, WGPUBuffer buffer,
                                          uint64_t offset, uint64_t size);
void wgpuRenderPassEncoderSetIndexBuffer(WGPURenderPassEncoder renderPassEncoder, WGPUBuffer buffer,
                                         WGPUIndexFormat format, uint64_t offset, uint64_t size);
// Takes floats in pixels from the top left, with depths from 0 to 1. It scales the picture but
// does not crop by itself; cutting off is the scissor's job.
void wgpuRenderPassEncoderSetViewport(WGPURenderPassEncoder renderPassEncoder, float x, float y, float width,
                                      float height, float minDepth, float maxDepth);
// Whole pixels, and the rectangle must lie inside the attachments, so a computed one has to be
// clamped beforehand.
void wgpuRenderPassEncoderSetScissorRect(WGPURenderPassEncoder renderPassEncoder, uint32_t x, uint32_t y,
                                         uint32_t width, uint32_t height);
void wgpuRenderPassEncoderSetBlendConstant(WGPURenderPassEncoder renderPassEncoder, WGPUColor const* color);
void wgpuRenderPassEncoderSetStencilReference(WGPURenderPassEncoder renderPassEncoder, uint32_t reference);
// Offset and size are multiples of 4 and must stay within the immediateSize of the pipeline
// layout.
void wgpuRenderPassEncoderSetImmediateData(WGPURenderPassEncoder renderPassEncoder, uint32_t offset, void const* data,
                                           size_t size);
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount, uint32_t instanceCount,
                               uint32_t firstVertex, uint32_t firstInstance);
// baseVertex is added to each index after it is read and may be negative, so several meshes can
// share one vertex buffer: index 5 with a base of 100 fetches vertex 105.
void wgpuRenderPassEncoderDrawIndexed(WGPURenderPassEncoder renderPassEncoder, uint32_t indexCount,
                                      uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                                      uint32_t firstInstance);
void wgpuRenderPassEncoderPushDebugGroup(WGPURenderPassEncoder renderPassEncoder, WGPUStringView groupLabel);
void wgpuRenderPassEncoderPopDebugGroup(WGPURenderPassEncoder renderPassEncoder);
// Must come before the encoder is finished or opens another pass; releasing the pass encoder does
// not replace it.
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);

void wgpuComputePassEncoderSetPipeline(WGPUComputePassEncoder computePassEncoder, WGPUComputePipeline pipeline);
void wgpuComputePassEncoderSetBindGroup(WGPUComputePassEncoder computePassEncoder, uint32_t groupIndex,
                                        WGPUBindGroup group, size_t dynamicOffsetCount, uint32_t const* dynamicOffsets);
// Counts workgroups, not invocations: 1000 items at a workgroup size of 64 need 16 groups, and the
// shader has to ignore the 24 surplus ones.
void wgpuComputePassEncoderDispatchWorkgroups(WGPUComputePassEncoder computePassEncoder, uint32_t workgroupCountX,
                                              uint32_t workgroupCountY, uint32_t workgroupCountZ);
void wgpuComputePassEncoderEnd(WGPUComputePassEncoder computePassEncoder);
void wgpuComputePassEncoderRelease(WGPUComputePassEncoder computePassEncoder);

// Needed before the first frame and again after each change of size; it replaces the former
// configuration.
void wgpuSurfaceConfigure(WGPUSurface surface, WGPUSurfaceConfiguration const* config);
void wgpuSurfaceUnconfigure(WGPUSurface surface);
WGPUStatus wgpuSurfaceGetCapabilities(WGPUSurface surface, WGPUAdapter adapter, WGPUSurfaceCapabilities* capabilities);
void wgpuSurfaceCapabilitiesFreeMembers(WGPUSurfaceCapabilities value);
void wgpuSurfaceGetCurrentTexture(WGPUSurface surface, WGPUSurfaceTexture* surfaceTexture);
// Shows the texture last obtained from wgpuSurfaceGetCurrentTexture, so the work that draws into
// it must be submitted first. That texture cannot be used afterwards.
void wgpuSurfacePresent(WGPUSurface surface);
void wgpuSurfaceRelease(WGPUSurface surface);

// ---- logging, Dawn chains and further references -------------------------------------------
typedef enum WGPULoggingType {
    WGPULoggingType_Verbose = 1,
    WGPULoggingType_Info = 2,
    WGPULoggingType_Warning = 3,
    WGPULoggingType_Error = 4,
    WGPULoggingType_Force32 = 0x7FFFFFFF
} WGPULoggingType;
typedef void (*WGPULoggingCallback)(WGPULoggingType type, WGPUStringView message, void* userdata1, void* userdata2);
typedef struct WGPULoggingCallbackInfo {
    WGPUChainedStruct* nextInChain;
    WGPULoggingCallback callback;
    void* userdata1;
    void* userdata2;
} WGPULoggingCallbackInfo;
// Carries the library's messages, which are separate from the errors delivered to scopes and the
// uncaptured-error callback.
void wgpuDeviceSetLoggingCallback(WGPUDevice device, WGPULoggingCallbackInfo callbackInfo);

// Dawn's chained toggles and blob-cache descriptors (sType values checked by behaviour in the
// layer's device tests).
#define WGPUSType_CompatibilityModeLimits ((WGPUSType)0x00020000)
// These per-stage limits have no place in WGPULimits and travel as a struct chained to it, tagged
// with the constant above.
typedef struct WGPUCompatibilityModeLimits {
    WGPUChainedStruct chain;
    uint32_t maxStorageBuffersInVertexStage;
    uint32_t maxStorageTexturesInVertexStage;
    uint32_t maxStorageBuffersInFragmentStage;
    uint32_t maxStorageTexturesInFragmentStage;
} WGPUCompatibilityModeLimits;
#define WGPUSType_DawnCacheDeviceDescriptor ((WGPUSType)0x00050007)
#define WGPUSType_DawnTogglesDescriptor ((WGPUSType)0x0005000A)
// The toggles are given by name as zero-terminated strings, not as WGPUStringView, each list with
// its own count. The arrays have to last through the call that receives the descriptor.
typedef struct WGPUDawnTogglesDescriptor {
    WGPUChainedStruct chain;
    size_t enabledToggleCount;
    const char* const* enabledToggles;
    size_t disabledToggleCount;
    const char* const* disabledToggles;
} WGPUDawnTogglesDescriptor;
// Called with a null value first to learn the size of the entry, then again with a buffer to fill.
// A result of 0 means that the key is not in the cache.
typedef size_t (*WGPUDawnLoadCacheDataFunction)(void const* key, size_t keySize, void* value, size_t valueSize,
                                                void* userdata);
// Key and value belong to the library and are only lent for the call, so an implementation has to
// write or copy them before it returns.
typedef void (*WGPUDawnStoreCacheDataFunction)(void const* key, size_t keySize, void const* value, size_t valueSize,
                                               void* userdata);
typedef struct WGPUDawnCacheDeviceDescriptor {
    WGPUChainedStruct chain;
    // Becomes part of what separates cache entries, so devices with different keys do not share
    // them.
    WGPUStringView isolationKey;
    WGPUDawnLoadCacheDataFunction loadDataFunction;
    WGPUDawnStoreCacheDataFunction storeDataFunction;
    // Handed to both functions, which can be called as long as the device lives, so it must not be
    // freed earlier.
    void* functionUserdata;
} WGPUDawnCacheDeviceDescriptor;

// Taking a reference lets a second owner keep the object after the first has released it; each
// call here needs one more Release.
void wgpuSurfaceAddRef(WGPUSurface surface);
void wgpuQueueAddRef(WGPUQueue queue);
void wgpuShaderModuleAddRef(WGPUShaderModule shaderModule);
void wgpuPipelineLayoutAddRef(WGPUPipelineLayout pipelineLayout);
void wgpuCommandBufferAddRef(WGPUCommandBuffer commandBuffer);
void wgpuCommandEncoderAddRef(WGPUCommandEncoder commandEncoder);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // ORVELAN_WEBGPU_H
