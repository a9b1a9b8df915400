/*
 * Runs the debug overlay's frames and carries them from the thread that builds the interface to
 * the one that draws it. initialize() creates the context and init_backends() picks SDL's renderer
 * or WebGPU, a choice that later calls branch on. For each frame, new_frame() sets size and time,
 * render() queues texture work and clones the draw lists, and draw() first applies the queue, then
 * submits the clone. The two sides share the request queue and the proxies, with backend_mutex
 * guarding the queue. shutdown() undoes all this and needs the context to be still alive.
 */
#include "console/imgui/glue.h"

#include "console/config/layer_config.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/imgui/runtime_hooks.h"
#include "console/window/window.h"

#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_impl_wgpu.h>

#include <SDL3/SDL.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vantor::imgui {

// An atlas texture as the render worker's backend sees it: a proxy record that only the worker
// touches (under backend_mutex), so the live texture of the context is never shared.
struct TextureSlot {
    // Cloned draw commands hold the address of this member, so a slot must neither move nor die
    // while a frame copy refers to it; hence the shared pointers.
    ImTextureData proxy;
};

namespace {

// One queued change to a proxy. The request shares ownership of its slot, so the proxy outlives
// the removal of its map entry. A destroy request leaves format, size and pixels at their
// defaults.
struct TextureRequest {
    std::shared_ptr<TextureSlot> slot;
    ImTextureStatus status = ImTextureStatus_OK;
    ImTextureFormat format = ImTextureFormat_RGBA32;
    int width = 0, height = 0;
    ImTextureRect rect{};
    std::vector<unsigned char> pixels; // the whole image at the time of the request
};

// State shared by the functions below. The backend flags are set in init_backends() and the
// started and platform flags are cleared again in shutdown().
struct GlueState {
    bool use_sdl_renderer = false;
    bool sdl_platform_ready = false;
    bool backends_started = false;
    uint64_t last_frame_ns = 0;
    std::string ini_path, log_path;
    std::mutex backend_mutex;
    std::deque<TextureRequest> requests;                                    // under backend_mutex
    // Keyed by the live texture's address. The entry goes when that texture is destroyed, so a
    // later texture at the same address gets a fresh slot.
    std::unordered_map<ImTextureData*, std::shared_ptr<TextureSlot>> slots; // main thread
    std::vector<SDL_Texture*> sdl_textures;
    // Holds the creation reference of each texture made by add_texture() until shutdown() releases
    // it.
    std::vector<WGPUTexture> gpu_textures;
};
GlueState& glue() {
    static GlueState s;
    return s;
}

// Forwards the runtime's virtual call to the free function. The qualified name matters: a plain
// draw() here would find this member and recurse without end.
class DrawHooks final : public RuntimeHooks {
public:
    void draw(WGPURenderPassEncoder pass, const std::shared_ptr<ImDrawData>& data) override { imgui::draw(pass, data); }
};

void update_backend_texture(ImTextureData* tex) {
    if (glue().use_sdl_renderer)
        ImGui_ImplSDLRenderer3_UpdateTexture(tex);
    else
        ImGui_ImplWGPU_UpdateTexture(tex);
}

// Brings a proxy to the destroyed state from any other. A proxy that was never created already has
// that status, so the backend is not called for it and a repeated call does no harm.
void destroy_proxy(ImTextureData& proxy) {
    if (proxy.Status != ImTextureStatus_Destroyed) {
        proxy.Status = ImTextureStatus_WantDestroy;
        // The WebGPU backend frees a texture only once it has been unused for at least one frame,
        // so the count is set by hand to have it freed in this call.
        proxy.UnusedFrames = 1;
        update_backend_texture(&proxy);
    }
    proxy.SetTexID(ImTextureID_Invalid);
    proxy.BackendUserData = nullptr;
    proxy.Status = ImTextureStatus_Destroyed;
}

// Applies queued texture requests to their proxies (render worker, under backend_mutex).
void apply_requests_locked() {
    GlueState& g = glue();
    while (!g.requests.empty()) {
        // Moved out before the pop, so the request keeps its slot alive until the end of this pass
        // even if it is the last owner.
        TextureRequest r = std::move(g.requests.front());
        g.requests.pop_front();
        ImTextureData& proxy = r.slot->proxy;
        if (r.status == ImTextureStatus_WantDestroy) {
            destroy_proxy(proxy);
            continue;
        }
        // An update turns into a full create when the proxy has no pixels or another size. For
        // example, a 512×512 proxy that receives a 512×1024 image is destroyed and built anew.
        if (r.status == ImTextureStatus_WantCreate || !proxy.Pixels || proxy.Width != r.width ||
            proxy.Height != r.height) {
            // Create() expects a texture in the destroyed state, so the old backend texture has to
            // go first.
            destroy_proxy(proxy);
            proxy.Create(r.format, r.width, r.height);
        } else {
            proxy.Status = ImTextureStatus_WantUpdates;
            // The same region goes into the bounding rectangle and into the list, because the SDL
            // backend walks the list while the WebGPU one reads the rectangle.
            proxy.UpdateRect = r.rect;
            proxy.Updates.resize(0);
            proxy.Updates.push_back(r.rect);
        }
        // Copies the whole image, even for a partial update, so the proxy's pixels stay complete.
        // The smaller of the two sizes bounds the copy.
        std::memcpy(proxy.Pixels, r.pixels.data(), std::min(r.pixels.size(), size_t(proxy.GetSizeInBytes())));
        update_backend_texture(&proxy);
    }
}

// Turns the live context's texture wishes into queued requests and settles them on the live
// side at once; the proxies follow on the worker in queue order.
void take_texture_requests(ImDrawData* data) {
    GlueState& g = glue();
    if (!data->Textures) return;
    // Requests are gathered without the lock, which is then held just for the append; copying
    // large atlas images would otherwise keep the worker waiting.
    std::vector<TextureRequest> batch;
    for (ImTextureData* tex : *data->Textures) {
        if (tex->Status == ImTextureStatus_OK || tex->Status == ImTextureStatus_Destroyed) continue;
        TextureRequest r;
        r.status = tex->Status;
        if (tex->Status == ImTextureStatus_WantDestroy) {
            // A texture without a slot never reached the worker, so it is settled on the live side
            // with no request. Otherwise the request takes over the map's reference.
            auto it = g.slots.find(tex);
            if (it != g.slots.end()) {
                r.slot = it->second;
                g.slots.erase(it);
                batch.push_back(std::move(r));
            }
            tex->SetTexID(ImTextureID_Invalid);
            tex->BackendUserData = nullptr;
            tex->SetStatus(ImTextureStatus_Destroyed);
            continue;
        }
        // An update reuses the slot of the first request, which keeps the proxy address the same
        // from frame to frame.
        std::shared_ptr<TextureSlot>& slot = g.slots[tex];
        if (!slot) slot = std::make_shared<TextureSlot>();
        r.slot = slot;
        r.format = tex->Format;
        r.width = tex->Width;
        r.height = tex->Height;
        r.rect = tex->UpdateRect;
        // The live context may change its pixels as soon as the next frame starts, so the worker
        // gets its own copy.
        if (tex->Pixels) {
            const auto* pixels = static_cast<const unsigned char*>(tex->GetPixels());
            r.pixels.assign(pixels, pixels + tex->GetSizeInBytes());
        }
        batch.push_back(std::move(r));
        // The slot's address serves as a valid, non-null id for the live texture. It is not used
        // for drawing: render() points each such command at the proxy, whose own id comes from the
        // backend.
        tex->SetTexID(ImTextureID(reinterpret_cast<uintptr_t>(slot.get())));
        // With the status back to OK, the next frame does not queue the same work again.
        tex->SetStatus(ImTextureStatus_OK);
    }
    if (batch.empty()) return;
    std::lock_guard lock(g.backend_mutex);
    for (TextureRequest& r : batch) g.requests.push_back(std::move(r));
}

} // namespace

// Gives back the references render() took on user texture views, one for each entry, when the last
// owner of the frame copy lets go.
DrawDataImpl::~DrawDataImpl() {
    for (WGPUTextureView v : textures) wgpuTextureViewRelease(v);
}

size_t pending_texture_requests() {
    std::lock_guard lock(glue().backend_mutex);
    return glue().requests.size();
}

bool is_initialized() { return ImGui::GetCurrentContext() != nullptr; }

// Creates the context without any backend. A second call returns at once while a context exists.
void initialize() {
    if (is_initialized()) return;
    GlueState& g = glue();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    const VantorConfig& cfg = layer_config();
    // Without the layer's folders nothing is written (never into the working folder).
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (cfg.configDirectory) {
        // ImGui keeps the bare pointer and does not copy the name, so the string lives in the
        // static state. Changing it later could leave the pointer dangling.
        g.ini_path = std::string(cfg.configDirectory) + "/imgui.ini";
        io.IniFilename = g.ini_path.c_str();
    }
    if (cfg.cacheDirectory) {
        g.log_path = std::string(cfg.cacheDirectory) + "/imgui.log";
        io.LogFilename = g.log_path.c_str();
    }
}

// Needs the context from initialize(). A renderer selects the SDL backend, otherwise WebGPU is
// used; the platform backend depends on the window alone.
void init_backends() {
    if (!is_initialized()) return;
    GlueState& g = glue();
    SDL_Renderer* renderer = window::get_sdl_renderer();
    SDL_Window* window = window::get_sdl_window();
    g.sdl_platform_ready = window != nullptr;
    if (window) ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    g.use_sdl_renderer = renderer != nullptr;
    if (g.use_sdl_renderer) {
        ImGui_ImplSDLRenderer3_Init(renderer);
    } else {
        ImGui_ImplWGPU_InitInfo info;
        info.Device = gpu::device.get();
        info.NumFramesInFlight = 3;
        info.RenderTargetFormat = WGPUTextureFormat(gfx::surface_format());
        // WebGPU requires a pipeline's formats to match its pass, so the pass given to draw() must
        // have no depth-stencil attachment.
        info.DepthStencilFormat = WGPUTextureFormat_Undefined;
        ImGui_ImplWGPU_Init(&info);
    }
    g.backends_started = true;
    add_input_layer();
}

// Derives the scale from window and framebuffer size: a 1280×720 window with a 2560×1440
// framebuffer gives a scale of 2 on both axes. A zero width or height yields 1 for that axis
// instead of a division by zero.
FrameGeometry frame_geometry(const VantorWindowSize& size) {
    FrameGeometry out;
    out.display_size = ImVec2(float(size.width), float(size.height));
    out.framebuffer_scale = ImVec2(size.width ? float(size.nativeFbWidth) / float(size.width) : 1.0f,
                                   size.height ? float(size.nativeFbHeight) / float(size.height) : 1.0f);
    return out;
}

// Stamps of 1,000,000,000 and 1,016,000,000 give 0.016. With no earlier frame, or a clock that
// stood still or ran back, the result is 1/60, since ImGui requires a positive delta. Subtracting
// as integers first keeps precision for large counters.
float frame_delta(uint64_t last_ns, uint64_t now_ns) {
    if (last_ns != 0 && now_ns > last_ns) return float(double(now_ns - last_ns) / 1e9);
    return 1.0f / 60.0f;
}

// Order matters here: the backends start their frame first, then the computed geometry is stored,
// and ImGui::NewFrame() reads it.
void new_frame(const VantorWindowSize& size) {
    if (!is_initialized()) return;
    GlueState& g = glue();
    FrameGeometry geometry = frame_geometry(size);
    if (g.use_sdl_renderer) {
        if (SDL_Renderer* renderer = window::get_sdl_renderer()) {
            float sx = 1, sy = 1;
            SDL_GetRenderScale(renderer, &sx, &sy);
            // When the renderer has a scale of its own, the interface is laid out in scaled units:
            // an output of 2560×1440 at scale 2 gives a display of 1280×720. Within 0.0001 of 1,
            // the window geometry stands.
            if (sx > 0 && sy > 0 && (std::abs(sx - 1) > 0.0001f || std::abs(sy - 1) > 0.0001f)) {
                int w = int(size.nativeFbWidth), h = int(size.nativeFbHeight);
                SDL_GetRenderOutputSize(renderer, &w, &h);
                geometry.display_size = ImVec2(float(w) / sx, float(h) / sy);
                geometry.framebuffer_scale = ImVec2(sx, sy);
            }
        }
        ImGui_ImplSDLRenderer3_NewFrame();
    } else if (g.backends_started) {
        // The backend's frame start touches the same backend state that draw() uses under this
        // lock.
        std::lock_guard lock(g.backend_mutex);
        ImGui_ImplWGPU_NewFrame();
    }
    if (g.sdl_platform_ready && window::get_sdl_window()) {
        ImGui_ImplSDL3_NewFrame();
    } else {
        // Without the platform backend nobody else sets the delta time, so it is measured here.
        const uint64_t now = SDL_GetTicksNS();
        ImGui::GetIO().DeltaTime = frame_delta(g.last_frame_ns, now);
        g.last_frame_ns = now;
    }
    ImGuiIO& io = ImGui::GetIO();
    // Written after the SDL platform backend has run, because that backend sets the display size
    // itself and would overwrite these values.
    io.DisplayFramebufferScale = geometry.framebuffer_scale;
    io.DisplaySize = geometry.display_size;
    ImGui::NewFrame();
    // Follows ImGui::NewFrame(), which updates the capture flags that layer_blocks_source() reads.
    input::refresh();
}

// Ends the frame and returns a copy that no longer depends on the live draw lists, so the next
// frame may start while the worker still draws this one.
std::shared_ptr<ImDrawData> render() {
    if (!is_initialized()) return nullptr;
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    data->FramebufferScale = ImGui::GetIO().DisplayFramebufferScale;
    // Must come before the early return, or a frame that draws nothing would lose its texture
    // changes, and before the cloning, which looks up the slots created here.
    take_texture_requests(data);
    // Nothing drawn: no draw data (its pass would change nothing); the texture requests wait for
    // the next frame that draws, as they would with empty draw data.
    if (data->CmdListsCount == 0) return nullptr;
    auto copy = std::make_shared<DrawDataImpl>();
    copy->Valid = data->Valid;
    copy->CmdListsCount = data->CmdListsCount;
    copy->TotalIdxCount = data->TotalIdxCount;
    copy->TotalVtxCount = data->TotalVtxCount;
    copy->DisplayPos = data->DisplayPos;
    copy->DisplaySize = data->DisplaySize;
    copy->FramebufferScale = data->FramebufferScale;
    copy->OwnerViewport = data->OwnerViewport;
    // A backend updates any textures listed in the draw data. Leaving the list null keeps it off
    // the live textures; apply_requests_locked() does that work on the proxies.
    copy->Textures = nullptr;
    copy->lists.reserve(size_t(data->CmdListsCount));
    GlueState& g = glue();
    for (ImDrawList* list : data->CmdLists) {
        ClonedDrawList clone(list->CloneOutput());
        for (ImDrawCmd& cmd : clone->CmdBuffer) {
            // A callback command draws no texture, so there is no reference to resolve.
            if (cmd.UserCallback) continue;
            if (ImTextureData* tex = cmd.TexRef._TexData) {
                auto it = g.slots.find(tex);
                if (it == g.slots.end()) continue;
                cmd.TexRef._TexData = &it->second->proxy;
                // Keeps the slot alive as long as the frame. Only the last entry is compared:
                // textures A, A, B, A store A, B, A, and the extra reference costs little.
                if (copy->slots.empty() || copy->slots.back() != it->second) copy->slots.push_back(it->second);
            } else if (cmd.TexRef._TexID != ImTextureID_Invalid && !g.use_sdl_renderer) {
                auto view = reinterpret_cast<WGPUTextureView>(uintptr_t(cmd.TexRef._TexID));
                wgpuTextureViewAddRef(view);
                copy->textures.push_back(view);
            }
        }
        // The raw pointer is stored before the move. It stays valid afterwards because moving the
        // owner does not move the list.
        copy->list_pointers.push_back(clone.get());
        copy->lists.push_back(std::move(clone));
    }
    copy->CmdLists.resize(int(copy->list_pointers.size()));
    for (size_t i = 0; i < copy->list_pointers.size(); ++i) copy->CmdLists[int(i)] = copy->list_pointers[i];
    return copy;
}

// The data must come from render(), since the cast relies on its concrete type. Null or empty data
// returns early and leaves queued requests in place.
void draw(WGPURenderPassEncoder pass, const std::shared_ptr<ImDrawData>& data) {
    if (!data || data->CmdListsCount == 0) return;
    auto* copy = static_cast<DrawDataImpl*>(data.get());
    GlueState& g = glue();
    if (g.use_sdl_renderer) {
        SDL_Renderer* renderer = window::get_sdl_renderer();
        if (!renderer) return;
        {
            std::lock_guard lock(g.backend_mutex);
            apply_requests_locked();
        }
        // On this path the overlay owns the whole window: it clears and presents by itself and
        // does not use the pass.
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(copy, renderer);
        SDL_RenderPresent(renderer);
        return;
    }
    // The lock spans both steps, so the proxies named by the draw commands have their backend
    // textures and cannot change during the draw.
    std::lock_guard lock(g.backend_mutex);
    apply_requests_locked();
    wgpuRenderPassEncoderPushDebugGroup(pass, gpu::string_view("Vantor: Dear Imgui"));
    ImGui_ImplWGPU_RenderDrawData(copy, pass);
    wgpuRenderPassEncoderPopDebugGroup(pass);
}

void process_event(const SDL_Event& event) {
    GlueState& g = glue();
    if (!g.sdl_platform_ready || !window::get_sdl_window()) return;
    // The conversion edits the event in place, so it works on a copy. It puts mouse positions into
    // the same scaled units as the display size from new_frame().
    SDL_Event copy = event;
    if (SDL_Renderer* renderer = window::get_sdl_renderer(); renderer && g.use_sdl_renderer)
        SDL_ConvertEventToRenderCoordinates(renderer, &copy);
    ImGui_ImplSDL3_ProcessEvent(&copy);
}

// Returns an id for use in ImGui image calls: an SDL_Texture with the SDL renderer, otherwise a
// texture view. Expects height rows of width × 4 bytes without padding.
void* add_texture(uint32_t width, uint32_t height, const uint8_t* pixels) {
    GlueState& g = glue();
    if (SDL_Renderer* renderer = window::get_sdl_renderer(); renderer && g.use_sdl_renderer) {
        SDL_Texture* t =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, int(width), int(height));
        SDL_UpdateTexture(t, nullptr, pixels, int(width * 4));
        SDL_SetTextureScaleMode(t, SDL_SCALEMODE_LINEAR);
        g.sdl_textures.push_back(t);
        return t;
    }
    WGPUTextureDescriptor desc{};
    desc.label = gpu::string_view("imgui texture");
    desc.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {width, height, 1};
    desc.format = WGPUTextureFormat_RGBA8Unorm;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    WGPUTexture texture = wgpuDeviceCreateTexture(gpu::device.get(), &desc);
    WGPUTextureViewDescriptor view_desc{};
    view_desc.label = gpu::string_view("imgui texture view");
    view_desc.format = WGPUTextureFormat_RGBA8Unorm;
    view_desc.dimension = WGPUTextureViewDimension_2D;
    view_desc.mipLevelCount = WGPU_MIP_LEVEL_COUNT_UNDEFINED;
    view_desc.arrayLayerCount = WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
    WGPUTextureView view = wgpuTextureCreateView(texture, &view_desc);
    // WebGPU wants rows in a buffer copy aligned to 256 bytes. A 100×50 image has 400-byte rows,
    // padded to 512, and needs a buffer of 25,600 bytes.
    const uint32_t pitch = upload_pitch(width);
    WGPUBufferDescriptor buffer_desc{};
    buffer_desc.label = gpu::string_view("imgui texture upload buffer");
    buffer_desc.usage = WGPUBufferUsage_CopySrc;
    buffer_desc.size = uint64_t(height) * pitch;
    buffer_desc.mappedAtCreation = true;
    WGPUBuffer buffer = wgpuDeviceCreateBuffer(gpu::device.get(), &buffer_desc);
    // Source rows are tight and staging rows padded, so each row is copied to its own offset.
    if (auto* mapped = static_cast<uint8_t*>(wgpuBufferGetMappedRange(buffer, 0, buffer_desc.size)))
        for (uint32_t r = 0; r < height; ++r)
            std::memcpy(mapped + size_t(r) * pitch, pixels + size_t(r) * width * 4, size_t(width) * 4);
    // The upload task takes over one reference and gpu_textures keeps the other, so neither
    // depends on when the other ends.
    wgpuTextureAddRef(texture);
    enqueue_texture_upload(buffer, {texture, 0, {0, 0, 0}, WGPUTextureAspect_All}, {0, pitch, height},
                           {width, height, 1});
    g.gpu_textures.push_back(texture);
    return view;
}

// Takes over the buffer, which must still be mapped, and one reference to the destination texture.
// The task holds both, so the raw handle inside the destination stays valid until the copy has
// been submitted.
void enqueue_texture_upload(WGPUBuffer buffer, WGPUTexelCopyTextureInfo destination, WGPUTexelCopyBufferLayout layout,
                            WGPUExtent3D size) {
    auto owned_buffer = std::make_shared<gpu::Handle<WGPUBuffer>>(buffer);
    auto owned_texture = std::make_shared<gpu::Handle<WGPUTexture>>(destination.texture);
    gfx::render_worker::submit_task([owned_buffer, owned_texture, destination, layout, size] {
        // A buffer that is still mapped may not be used in a submit, so this precedes the copy.
        wgpuBufferUnmap(owned_buffer->get());
        WGPUCommandEncoderDescriptor enc_desc{};
        enc_desc.label = gpu::string_view("imgui texture upload encoder");
        WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu::device.get(), &enc_desc);
        WGPUTexelCopyBufferInfo source{layout, owned_buffer->get()};
        wgpuCommandEncoderCopyBufferToTexture(encoder, &source, &destination, &size);
        WGPUCommandBufferDescriptor cb_desc{};
        cb_desc.label = gpu::string_view("imgui texture upload command buffer");
        WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, &cb_desc);
        wgpuQueueSubmit(gpu::queue.get(), 1, &commands);
        wgpuCommandBufferRelease(commands);
        wgpuCommandEncoderRelease(encoder);
    });
}

void shutdown() {
    if (!is_initialized()) return;
    GlueState& g = glue();
    // Done first, while the context still exists, because it resets a callback stored there.
    remove_input_layer();
    gfx::render_worker::sync();
    if (g.backends_started) {
        std::lock_guard lock(g.backend_mutex);
        g.requests.clear();
        for (auto& [live, slot] : g.slots) {
            // Needs the renderer backend, so it runs before that backend shuts down. Dropping the
            // queue first means no stale request can revive a proxy.
            destroy_proxy(slot->proxy);
            live->SetTexID(ImTextureID_Invalid);
            live->BackendUserData = nullptr;
            live->SetStatus(ImTextureStatus_Destroyed);
        }
        g.slots.clear();
        if (g.use_sdl_renderer)
            ImGui_ImplSDLRenderer3_Shutdown();
        else
            ImGui_ImplWGPU_Shutdown();
    }
    g.backends_started = false;
    // Both backends keep their data in the context, so they end before it is destroyed.
    if (g.sdl_platform_ready) ImGui_ImplSDL3_Shutdown();
    g.sdl_platform_ready = false;
    // Makes the first frame after a restart use the default delta instead of the time spent shut
    // down.
    g.last_frame_ns = 0;
    ImGui::DestroyContext();
    for (SDL_Texture* t : g.sdl_textures) SDL_DestroyTexture(t);
    g.sdl_textures.clear();
    for (WGPUTexture t : g.gpu_textures) wgpuTextureRelease(t);
    g.gpu_textures.clear();
}

void connect_runtime() {
    // Static because the runtime keeps the pointer after this function returns.
    static DrawHooks hooks;
    set_runtime_hooks(&hooks);
}

} // namespace vantor::imgui

extern "C" void* vantor_imgui_add_texture(uint32_t width, uint32_t height, const uint8_t* pixels) {
    return vantor::imgui::add_texture(width, height, pixels);
}
