// Owner of render state between the engine and the render interface: geometry, textures,
// filters, shaders, scissor, clip masks, transforms and layers.
#pragma once

#include "console/rmlui/engine/interfaces.h"

namespace Rml {

class RenderManager;

// A shared reference to one resource: copying a Texture copies no pixels, and the handle is
// released once the last copy is gone.
class Texture {
public:
    Texture() = default;
    Vector2i GetDimensions() const;
    TextureHandle GetHandle() const;
    // Tells whether a resource is attached, not whether it could be loaded; a failed file still
    // tests true.
    explicit operator bool() const { return resource_ != nullptr; }
    // Compares identity, so two textures made from the same pixels are different.
    bool operator==(const Texture& o) const { return resource_ == o.resource_; }

private:
    friend class RenderManager;
    struct Resource;
    explicit Texture(SharedPtr<Resource> r) : resource_(std::move(r)) {}
    SharedPtr<Resource> resource_;
};

namespace detail {
enum class HandleKind { Geometry, Filter, Shader };
// Kept out of the template because RenderManager is still an incomplete type here.
void ReleaseHandle(RenderManager* manager, HandleKind kind, uintptr_t handle);

// Move-only owner of one render-interface handle, released through its render manager.
template <HandleKind Kind>
class UniqueRenderHandle {
public:
    UniqueRenderHandle() = default;
    UniqueRenderHandle(RenderManager* manager, uintptr_t handle) : manager_(manager), handle_(handle) {}
    // Relies on the member initialisers below: the new object starts with handle 0, so the Release
    // inside the assignment does nothing.
    UniqueRenderHandle(UniqueRenderHandle&& o) noexcept { *this = std::move(o); }
    // Frees the handle held so far before taking over the other one. Zeroing the source makes its
    // destructor harmless, and the self test keeps a self-move from releasing the live handle.
    UniqueRenderHandle& operator=(UniqueRenderHandle&& o) noexcept {
        if (this != &o) {
            Release();
            manager_ = o.manager_;
            handle_ = std::exchange(o.handle_, 0);
        }
        return *this;
    }
    ~UniqueRenderHandle() { Release(); }
    // Zeroing the handle makes repeated calls harmless, including the one from the destructor.
    void Release() {
        if (handle_ && manager_) ReleaseHandle(manager_, Kind, handle_);
        handle_ = 0;
    }
    explicit operator bool() const { return handle_ != 0; }

protected:
    // Not owned and not cleared when the manager dies, so a wrapper with a live handle must be
    // released or destroyed before its manager.
    RenderManager* manager_ = nullptr;
    uintptr_t handle_ = 0;
};
} // namespace detail

class CompiledShader : public detail::UniqueRenderHandle<detail::HandleKind::Shader> {
public:
    using UniqueRenderHandle::UniqueRenderHandle;
    CompiledShaderHandle GetHandle() const { return handle_; }
};

class CompiledFilter : public detail::UniqueRenderHandle<detail::HandleKind::Filter> {
public:
    using UniqueRenderHandle::UniqueRenderHandle;
    // Hands out the raw handle without ownership, so the filter must outlive the use of the list.
    // Empty filters are left out.
    void AddHandleTo(Vector<CompiledFilterHandle>& list) const {
        if (handle_) list.push_back(handle_);
    }
};

class Geometry : public detail::UniqueRenderHandle<detail::HandleKind::Geometry> {
public:
    using UniqueRenderHandle::UniqueRenderHandle;
    void Render(Vector2f translation, Texture texture = {}, const CompiledShader& shader = {}) const;
    CompiledGeometryHandle GetHandle() const { return handle_; }
};

// One step in building a clip mask. The geometry is borrowed and must be set before the entry goes
// to SetClipMask.
struct ClipMaskGeometry {
    ClipMaskOperation operation = ClipMaskOperation::Set;
    const Geometry* geometry = nullptr;
    Vector2f translation;
    bool has_transform = false;
    Matrix4f transform = Matrix4f::Identity();
    // Decides whether SetClipMask can keep the current mask. Geometry is compared by address, and
    // the matrices count only when both entries use a transform.
    bool operator==(const ClipMaskGeometry& o) const {
        return operation == o.operation && geometry == o.geometry && translation == o.translation &&
               has_transform == o.has_transform && (!has_transform || transform == o.transform);
    }
};

// Resource calls tolerate a null interface and give empty results, but the state, layer and frame
// calls use it directly and need a real one.
class RenderManager {
public:
    explicit RenderManager(RenderInterface* render_interface);
    ~RenderManager();
    RenderInterface* GetRenderInterface() const { return interface_; }

    Geometry MakeGeometry(Mesh&& mesh);
    Texture LoadTexture(const String& source, const String& document_path = "");
    // A texture made from pixel data (premultiplied RGBA); regenerated on demand after a release.
    Texture MakeTexture(Span<const byte> data, Vector2i dimensions);
    void UpdateTexture(Texture& texture, Span<const byte> data, Vector2i dimensions);
    CompiledFilter CompileFilter(const String& name, const Dictionary& parameters);
    CompiledShader CompileShader(const String& name, const Dictionary& parameters);

    // State changes are forwarded only when they differ from the current state.
    void SetScissorRegion(Rectanglei region); // invalid rectangle disables
    Rectanglei GetScissorRegion() const { return scissor_; }
    void SetTransform(const Matrix4f* transform);
    // Points into this object, so the matrix behind it changes with the next SetTransform; copy it
    // to keep it.
    const Matrix4f* GetTransform() const { return has_transform_ ? &transform_ : nullptr; }
    void DisableClipMask();
    void SetClipMask(Span<const ClipMaskGeometry> masks);
    LayerHandle PushLayer();
    void CompositeLayers(LayerHandle source, LayerHandle destination, BlendMode blend_mode,
                         Span<const CompiledFilterHandle> filters);
    void PopLayer();
    // Needs at least one entry in layers_, which holds because PopLayer never removes the last
    // one.
    LayerHandle GetTopLayer() const { return layers_.back(); }
    LayerHandle GetNextLayer() const;
    CompiledFilter SaveLayerAsMaskImage();
    Texture SaveLayerAsTexture();
    // Only records the size; nothing is sent to the interface. SaveLayerAsTexture reads it when no
    // scissor region is active.
    void SetViewport(Vector2i dimensions) { viewport_ = dimensions; }
    Vector2i GetViewport() const { return viewport_; }

    void BeginRender();
    void EndRender();
    // Drops every texture and geometry the render interface holds (at shutdown).
    void ReleaseResources();

    // Used by the handle wrappers.
    void ReleaseGeometry(CompiledGeometryHandle handle);
    void ReleaseFilter(CompiledFilterHandle handle);
    void ReleaseShader(CompiledShaderHandle handle);
    void RenderGeometry(CompiledGeometryHandle handle, Vector2f translation, Texture texture,
                        CompiledShaderHandle shader);
    TextureHandle ResolveTexture(Texture::Resource& resource);

private:
    // Borrowed; it must outlive the manager, whose destructor still releases textures through it.
    RenderInterface* interface_;
    Vector2i viewport_;
    // Invalid exactly when scissor_enabled_ is false, because SetScissorRegion and BeginRender
    // update the two together.
    Rectanglei scissor_ = Rectanglei::MakeInvalid();
    bool scissor_enabled_ = false;
    Matrix4f transform_ = Matrix4f::Identity();
    bool has_transform_ = false;
    bool clip_enabled_ = false;
    // The masks last drawn, kept for comparison while clipping is enabled. Its entries hold
    // borrowed geometry pointers.
    Vector<ClipMaskGeometry> clip_state_;
    Vector<LayerHandle> layers_{0};
    // Finds file textures by joined path, without keeping them alive.
    UnorderedMap<String, std::weak_ptr<Texture::Resource>> texture_cache_;
    // Includes textures from pixels and saved layers, which the cache lacks, so that
    // ReleaseResources reaches them too. EndRender prunes expired entries.
    Vector<std::weak_ptr<Texture::Resource>> all_textures_;
};

// State shared by all copies of a Texture. It is defined after RenderManager, which only needs
// references and smart pointers to it above.
struct Texture::Resource {
    RenderManager* manager = nullptr;
    // Empty for textures from pixels or saved layers; ResolveTexture picks its path by this.
    String source;
    Vector<byte> data;
    Vector2i dimensions;
    TextureHandle handle = 0;
    // Set after any attempt to resolve, even one that gave no handle, so handle itself must be
    // checked for success.
    bool loaded = false;
    bool failed = false;
    ~Resource();
};

namespace MeshUtilities {
void GenerateQuad(Mesh& mesh, Vector2f origin, Vector2f dimensions, ColourbPremultiplied colour,
                  Vector2f top_left_texcoord = {0, 0}, Vector2f bottom_right_texcoord = {1, 1});
// Background (inside the border) and border of a box with optional rounded corners; radii are
// top-left, top-right, bottom-right, bottom-left of the outer edge.
void GenerateBackgroundBorder(Mesh& mesh, Vector2f size, const float border_widths[4], ColourbPremultiplied background,
                              const ColourbPremultiplied border_colours[4], Vector4f radii = {});
// Filled (rounded) rectangle: the shape of a clip mask.
void GenerateRoundedRectangle(Mesh& mesh, Vector2f origin, Vector2f size, Vector4f radii, ColourbPremultiplied colour);
} // namespace MeshUtilities

} // namespace Rml
