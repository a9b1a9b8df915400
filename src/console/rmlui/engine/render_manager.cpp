/*
 * Sits between drawing code and the RenderInterface: it turns meshes, textures, filters and
 * shaders into interface handles, tracks render state and builds meshes for boxes. A loaded or
 * generated Texture first records only a path or pixels, and ResolveTexture creates the handle
 * when it is first needed, for example from RenderGeometry. Textures are tracked through weak
 * pointers, so a resource lives as long as its Texture copies, and ReleaseResources detaches those
 * still alive. The scissor, transform and clip mask setters compare with remembered values, so
 * BeginRender must reset both sides before a frame's state calls and EndRender unwinds them
 * afterwards.
 */
#include "console/rmlui/engine/render_manager.h"

#include "console/rmlui/engine/core.h"

namespace Rml {

// Asking for the size can trigger the load, because a file texture has no known dimensions until
// ResolveTexture has run. An empty Texture gives a zero-argument Vector2i, and a detached one
// gives its last known size.
Vector2i Texture::GetDimensions() const {
    if (!resource_) return {};
    if (!resource_->loaded && resource_->manager) resource_->manager->ResolveTexture(*resource_);
    return resource_->dimensions;
}
TextureHandle Texture::GetHandle() const {
    if (!resource_ || !resource_->manager) return 0;
    return resource_->manager->ResolveTexture(*resource_);
}

// Runs when the last Texture copy goes away. ReleaseResources clears handle and manager first on
// resources that outlive the manager, so this neither releases twice nor follows a dangling
// pointer.
Texture::Resource::~Resource() {
    if (handle && manager && manager->GetRenderInterface()) manager->GetRenderInterface()->ReleaseTexture(handle);
}

// Maps the wrapper's compile-time kind back to the matching release call. The manager is
// dereferenced unchecked; UniqueRenderHandle::Release tests it beforehand.
void detail::ReleaseHandle(RenderManager* manager, HandleKind kind, uintptr_t handle) {
    switch (kind) {
    case HandleKind::Geometry: manager->ReleaseGeometry(handle); break;
    case HandleKind::Filter: manager->ReleaseFilter(handle); break;
    case HandleKind::Shader: manager->ReleaseShader(handle); break;
    }
}

// An empty Geometry draws nothing. A default shader has handle 0, which
// RenderManager::RenderGeometry takes as a plain draw.
void Geometry::Render(Vector2f translation, Texture texture, const CompiledShader& shader) const {
    if (handle_ && manager_) manager_->RenderGeometry(handle_, translation, std::move(texture), shader.GetHandle());
}

// ---------------------------------------------------------------------------------------------

RenderManager::RenderManager(RenderInterface* render_interface) : interface_(render_interface) {}
RenderManager::~RenderManager() { ReleaseResources(); }

// Detaches each live texture instead of destroying it, since Texture copies elsewhere may still
// share the resource. With manager cleared, their GetHandle returns 0 from then on. The interface
// must still be alive here, which also applies to the destructor.
void RenderManager::ReleaseResources() {
    for (auto& weak : all_textures_)
        if (auto r = weak.lock()) {
            if (r->handle && interface_) interface_->ReleaseTexture(r->handle);
            r->handle = 0;
            r->loaded = false;
            r->manager = nullptr;
        }
    all_textures_.clear();
    texture_cache_.clear();
}

// A mesh without indices is never sent to the interface and yields an empty Geometry, so callers
// can pass the result of a fully transparent box straight in.
Geometry RenderManager::MakeGeometry(Mesh&& mesh) {
    if (!interface_ || mesh.indices.empty()) return {};
    const CompiledGeometryHandle h = interface_->CompileGeometry(mesh.vertices, mesh.indices);
    return Geometry(this, h);
}

// Only registers the texture; the file is read later by ResolveTexture. The cache key is the path
// after JoinPath, so one relative source used from documents in different folders can map to
// different entries.
Texture RenderManager::LoadTexture(const String& source, const String& document_path) {
    String path = source;
    if (!document_path.empty() && GetSystemInterface()) GetSystemInterface()->JoinPath(path, document_path, source);
    // The cache holds weak pointers, so a found entry may have expired. In that case lock() gives
    // null and the code below replaces the entry with a new resource.
    if (auto it = texture_cache_.find(path); it != texture_cache_.end())
        if (auto r = it->second.lock()) return Texture(r);
    auto r = std::make_shared<Texture::Resource>();
    r->manager = this;
    r->source = path;
    texture_cache_[path] = r;
    all_textures_.push_back(r);
    return Texture(r);
}

// Copies the pixels, so the caller's buffer may go away before the handle is generated. These
// textures have no source and stay out of texture_cache_, so two calls with equal data give two
// distinct textures.
Texture RenderManager::MakeTexture(Span<const byte> data, Vector2i dimensions) {
    auto r = std::make_shared<Texture::Resource>();
    r->manager = this;
    r->data.assign(data.begin(), data.end());
    r->dimensions = dimensions;
    all_textures_.push_back(r);
    return Texture(r);
}

// Changes the shared resource in place, so every copy of the Texture refers to the new state. The
// old handle is released at once, and the next ResolveTexture makes a new one. An empty Texture is
// given a fresh resource instead.
void RenderManager::UpdateTexture(Texture& texture, Span<const byte> data, Vector2i dimensions) {
    if (!texture.resource_) {
        texture = MakeTexture(data, dimensions);
        return;
    }
    auto& r = *texture.resource_;
    if (r.handle && interface_) interface_->ReleaseTexture(r.handle);
    r.handle = 0;
    r.loaded = false;
    r.data.assign(data.begin(), data.end());
    r.dimensions = dimensions;
}

// Creates the handle on first use and returns the stored one afterwards. A non-empty source takes
// precedence over pixel data. Without an interface, the stored handle is returned and nothing is
// marked as loaded.
TextureHandle RenderManager::ResolveTexture(Texture::Resource& r) {
    if (r.loaded || r.failed || !interface_) return r.handle;
    if (!r.source.empty()) {
        Vector2i dims;
        r.handle = interface_->LoadTexture(dims, r.source);
        if (!r.handle) {
            // Remembering the failure keeps later draws from trying the file again and logging the
            // warning each time; they get handle 0.
            r.failed = true;
            Log::Message(Log::LT_WARNING, "Could not load texture '%s'.", r.source.c_str());
        }
        // For files the interface reports the size, while for generated textures the dimensions
        // were given by the caller and must be positive on both axes before anything is generated.
        r.dimensions = dims;
    } else if (r.dimensions.x > 0 && r.dimensions.y > 0) {
        r.handle = interface_->GenerateTexture(Span<const byte>(r.data.data(), r.data.size()), r.dimensions);
    }
    r.loaded = true;
    return r.handle;
}

CompiledFilter RenderManager::CompileFilter(const String& name, const Dictionary& parameters) {
    if (!interface_) return {};
    return CompiledFilter(this, interface_->CompileFilter(name, parameters));
}
CompiledShader RenderManager::CompileShader(const String& name, const Dictionary& parameters) {
    if (!interface_) return {};
    return CompiledShader(this, interface_->CompileShader(name, parameters));
}

void RenderManager::ReleaseGeometry(CompiledGeometryHandle h) {
    if (interface_) interface_->ReleaseGeometry(h);
}
void RenderManager::ReleaseFilter(CompiledFilterHandle h) {
    if (interface_) interface_->ReleaseFilter(h);
}
void RenderManager::ReleaseShader(CompiledShaderHandle h) {
    if (interface_) interface_->ReleaseShader(h);
}

// Resolving the texture here means that a texture which is never drawn or measured is never
// loaded. An empty or failed texture passes 0 on to the interface, and the geometry is still
// submitted.
void RenderManager::RenderGeometry(CompiledGeometryHandle handle, Vector2f translation, Texture texture,
                                   CompiledShaderHandle shader) {
    if (!interface_) return;
    const TextureHandle tex = texture.GetHandle();
    if (shader)
        interface_->RenderShader(shader, handle, translation, tex);
    else
        interface_->RenderGeometry(handle, translation, tex);
}

// Enabling and the rectangle are tracked separately. Moving from one valid region to another sends
// only the rectangle, while going from disabled to valid sends both, because scissor_ is then the
// invalid rectangle and differs from the new region.
void RenderManager::SetScissorRegion(Rectanglei region) {
    const bool enable = region.Valid();
    if (enable != scissor_enabled_) {
        scissor_enabled_ = enable;
        interface_->EnableScissorRegion(enable);
    }
    if (enable && !(region == scissor_)) interface_->SetScissorRegion(region);
    scissor_ = enable ? region : Rectanglei::MakeInvalid();
}

// Null means no transform. The old matrix stays in transform_ but counts for nothing while
// has_transform_ is false, so setting the same matrix again after a null is still forwarded.
void RenderManager::SetTransform(const Matrix4f* transform) {
    if (!transform) {
        if (has_transform_) interface_->SetTransform(nullptr);
        has_transform_ = false;
        return;
    }
    if (has_transform_ && transform_ == *transform) return;
    transform_ = *transform;
    has_transform_ = true;
    interface_->SetTransform(&transform_);
}

void RenderManager::DisableClipMask() {
    if (clip_enabled_) {
        interface_->EnableClipMask(false);
        clip_enabled_ = false;
    }
    clip_state_.clear();
}

// Draws the masks in order, each under its own transform, then puts the previous transform back.
// Every entry needs a geometry, as it is dereferenced without a test.
void RenderManager::SetClipMask(Span<const ClipMaskGeometry> masks) {
    if (masks.empty()) {
        DisableClipMask();
        return;
    }
    // Unchanged masks (same geometry at the same place) are kept.
    if (clip_enabled_ && std::equal(masks.begin(), masks.end(), clip_state_.begin(), clip_state_.end())) return;
    if (!clip_enabled_) {
        interface_->EnableClipMask(true);
        clip_enabled_ = true;
    }
    const Matrix4f* saved = GetTransform();
    // The value has to be copied: GetTransform returns a pointer to transform_, which the
    // SetTransform calls in the loop overwrite.
    const Matrix4f saved_value = saved ? *saved : Matrix4f::Identity();
    const bool had = saved != nullptr;
    for (const auto& m : masks) {
        SetTransform(m.has_transform ? &m.transform : nullptr);
        interface_->RenderToClipMask(m.operation, m.geometry->GetHandle(), m.translation);
    }
    SetTransform(had ? &saved_value : nullptr);
    clip_state_.assign(masks.begin(), masks.end());
}

LayerHandle RenderManager::PushLayer() {
    const LayerHandle h = interface_->PushLayer();
    layers_.push_back(h);
    return h;
}
void RenderManager::CompositeLayers(LayerHandle source, LayerHandle destination, BlendMode blend_mode,
                                    Span<const CompiledFilterHandle> filters) {
    interface_->CompositeLayers(source, destination, blend_mode, filters);
}
// The bottom entry stands for the base layer and is never popped, which keeps GetTopLayer valid.
// An unmatched call is logged and does not reach the interface.
void RenderManager::PopLayer() {
    if (layers_.size() <= 1) {
        Log::Message(Log::LT_ERROR, "PopLayer without a pushed layer.");
        return;
    }
    layers_.pop_back();
    interface_->PopLayer();
}
// Gives the layer just below the top: with layers {0, 5, 7} the result is 5. With the base layer
// alone it is 0.
LayerHandle RenderManager::GetNextLayer() const { return layers_.size() >= 2 ? layers_[layers_.size() - 2] : 0; }
CompiledFilter RenderManager::SaveLayerAsMaskImage() {
    return CompiledFilter(this, interface_->SaveLayerAsMaskImage());
}
// The handle already exists, so loaded is set at once and ResolveTexture leaves it alone. The
// recorded size is that of the active scissor region, or the whole viewport when scissoring is
// off.
Texture RenderManager::SaveLayerAsTexture() {
    auto r = std::make_shared<Texture::Resource>();
    r->manager = this;
    r->handle = interface_->SaveLayerAsTexture();
    r->loaded = true;
    r->dimensions = scissor_.Valid() ? scissor_.Size() : viewport_;
    all_textures_.push_back(r);
    return Texture(r);
}

// Sends the reset calls without comparing, since the interface may not match the remembered values
// between frames. Skipping this would let a setter wrongly drop a change as already applied.
void RenderManager::BeginRender() {
    layers_.assign(1, 0);
    scissor_ = Rectanglei::MakeInvalid();
    scissor_enabled_ = false;
    interface_->EnableScissorRegion(false);
    has_transform_ = false;
    interface_->SetTransform(nullptr);
    clip_enabled_ = false;
    clip_state_.clear();
    interface_->EnableClipMask(false);
}

// Goes through the normal setters, so only state that is still active costs a call. Layers left
// open are popped one by one to keep the interface's stack in step with layers_.
void RenderManager::EndRender() {
    SetScissorRegion(Rectanglei::MakeInvalid());
    SetTransform(nullptr);
    DisableClipMask();
    while (layers_.size() > 1) PopLayer();
    // Forget expired textures.
    all_textures_.erase(std::remove_if(all_textures_.begin(), all_textures_.end(), [](auto& w) { return w.expired(); }),
                        all_textures_.end());
}

namespace MeshUtilities {

// Appends to whatever the mesh already holds, hence the base offset: with 4 vertices present, the
// new indices are 4, 5, 6, 4, 6, 7.
void GenerateQuad(Mesh& mesh, Vector2f origin, Vector2f dimensions, ColourbPremultiplied colour, Vector2f tl,
                  Vector2f br) {
    const int base = int(mesh.vertices.size());
    mesh.vertices.push_back({origin, colour, tl});
    mesh.vertices.push_back({{origin.x + dimensions.x, origin.y}, colour, {br.x, tl.y}});
    mesh.vertices.push_back({origin + dimensions, colour, br});
    mesh.vertices.push_back({{origin.x, origin.y + dimensions.y}, colour, {tl.x, br.y}});
    for (int i : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(base + i);
}

namespace {

// Clamps corner radii so that adjacent corners never overlap.
Vector4f ClampRadii(Vector4f r, Vector2f size) {
    for (int i = 0; i < 4; ++i) r[i] = std::max(0.f, r[i]);
    float f = 1.f;
    auto limit = [&](float a, float b, float len) {
        if (a + b > len && a + b > 0) f = std::min(f, len / (a + b));
    };
    limit(r[0], r[1], size.x);
    limit(r[1], r[2], size.y);
    limit(r[2], r[3], size.x);
    limit(r[3], r[0], size.y);
    for (int i = 0; i < 4; ++i) r[i] *= f;
    return r;
}

// One segment per two units of radius, held between 2 and 16: radius 1 gives 2, radius 10 gives 5
// and radius 40 gives 16. A square corner gives 0.
int ArcSegments(float radius) { return radius <= 0 ? 0 : std::clamp(int(std::ceil(radius / 2.f)), 2, 16); }

// Contour of a rectangle with elliptical corners, clockwise from the top-left corner's left end.
// Each corner contributes segments + 1 points (one when square); the counts are given so that
// an inner and an outer contour line up point for point.
void Contour(Vector<Vector2f>& out, Vector2f origin, Vector2f size, const Vector2f radii[4], const int segments[4]) {
    constexpr float pi = 3.14159265f;
    const Vector2f corners[4] = {origin, {origin.x + size.x, origin.y}, origin + size, {origin.x, origin.y + size.y}};
    // Direction from each corner towards the box's interior, used to place the ellipse centre one
    // radius inwards on both axes.
    const Vector2f sign[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int c = 0; c < 4; ++c) {
        const Vector2f r = radii[c];
        const Vector2f centre = corners[c] + Vector2f(sign[c].x * r.x, sign[c].y * r.y);
        // With y pointing down, the first corner sweeps from pi (its left end) to 3pi/2 (its top
        // end), and each following corner starts a quarter turn later.
        const float start = pi + float(c) * pi / 2;
        for (int k = 0; k <= segments[c]; ++k) {
            const float a = segments[c] == 0 ? start : start + (pi / 2) * float(k) / float(segments[c]);
            out.push_back(centre + Vector2f(std::cos(a) * r.x, std::sin(a) * r.y));
        }
    }
}

// Builds a triangle fan around the first point, which is correct only for convex outlines. Five
// points give three triangles: 0-1-2, 0-2-3 and 0-3-4. Fully transparent colours add nothing.
void FillConvex(Mesh& mesh, const Vector<Vector2f>& points, ColourbPremultiplied colour) {
    if (points.size() < 3 || colour.alpha == 0) return;
    const int base = int(mesh.vertices.size());
    for (const auto& p : points) mesh.vertices.push_back({p, colour, {0, 0}});
    for (int i = 1; i + 1 < int(points.size()); ++i) {
        mesh.indices.push_back(base);
        mesh.indices.push_back(base + i);
        mesh.indices.push_back(base + i + 1);
    }
}

} // namespace

// Falls back to a plain quad when all clamped radii are zero. Only that path writes varying
// texture coordinates; the fan sets them all to zero.
void GenerateRoundedRectangle(Mesh& mesh, Vector2f origin, Vector2f size, Vector4f radii, ColourbPremultiplied colour) {
    radii = ClampRadii(radii, size);
    if (radii == Vector4f(0.f)) {
        GenerateQuad(mesh, origin, size, colour);
        return;
    }
    Vector2f r[4];
    int seg[4];
    for (int i = 0; i < 4; ++i) r[i] = {radii[i], radii[i]}, seg[i] = ArcSegments(radii[i]);
    Vector<Vector2f> points;
    Contour(points, origin, size, r, seg);
    FillConvex(mesh, points, colour);
}

// Square boxes are built from up to five quads. Rounded ones use an inner contour filled as a fan,
// plus a ring of quads between the outer and inner contours. Widths and colours are indexed top,
// right, bottom, left.
void GenerateBackgroundBorder(Mesh& mesh, Vector2f size, const float bw[4], ColourbPremultiplied background,
                              const ColourbPremultiplied bc[4], Vector4f radii) {
    radii = ClampRadii(radii, size);
    if (radii == Vector4f(0.f)) {
        if (background.alpha > 0)
            GenerateQuad(mesh, {bw[3], bw[0]}, {size.x - bw[1] - bw[3], size.y - bw[0] - bw[2]}, background);
        // Top, right, bottom, left bands; top and bottom span the corners.
        if (bw[0] > 0 && bc[0].alpha) GenerateQuad(mesh, {0, 0}, {size.x, bw[0]}, bc[0]);
        if (bw[2] > 0 && bc[2].alpha) GenerateQuad(mesh, {0, size.y - bw[2]}, {size.x, bw[2]}, bc[2]);
        // The side bands stop short of the top and bottom ones, so translucent borders are not
        // blended twice in the corners. At 100 by 50 with widths of 2, they start at y = 2 and are
        // 46 high.
        if (bw[1] > 0 && bc[1].alpha)
            GenerateQuad(mesh, {size.x - bw[1], bw[0]}, {bw[1], size.y - bw[0] - bw[2]}, bc[1]);
        if (bw[3] > 0 && bc[3].alpha) GenerateQuad(mesh, {0, bw[0]}, {bw[3], size.y - bw[0] - bw[2]}, bc[3]);
        return;
    }
    // Outer corners are circles; inner corners are ellipses shrunk by the adjacent border widths.
    const int horizontal[4] = {3, 1, 1, 3}; // left/right border beside each corner
    const int vertical[4] = {0, 0, 2, 2};   // top/bottom border beside each corner
    Vector2f outer_r[4], inner_r[4];
    int seg[4];
    for (int c = 0; c < 4; ++c) {
        outer_r[c] = {radii[c], radii[c]};
        // A radius of 10 with a left border of 2 and a top border of 4 gives an inner ellipse of 8
        // by 6. Borders wider than the radius give 0, a square inner corner.
        inner_r[c] = {std::max(0.f, radii[c] - bw[horizontal[c]]), std::max(0.f, radii[c] - bw[vertical[c]])};
        // The count comes from the outer radius and serves both contours. Where the inner radii
        // are 0, the inner points simply coincide, and the pairing by index still holds.
        seg[c] = ArcSegments(radii[c]);
    }
    Vector<Vector2f> outer, inner;
    Contour(outer, {0, 0}, size, outer_r, seg);
    Contour(inner, {bw[3], bw[0]}, {size.x - bw[1] - bw[3], size.y - bw[0] - bw[2]}, inner_r, seg);
    FillConvex(mesh, inner, background);
    if (bw[0] + bw[1] + bw[2] + bw[3] <= 0) return;
    // Border ring: each corner's first half belongs to the edge before it, the second to the one after.
    const int before[4] = {3, 0, 1, 2}, after[4] = {0, 1, 2, 3};
    Vector<int> edge_of_segment;
    for (int c = 0; c < 4; ++c) {
        // With 5 segments, k = 0, 1, 2 go to the edge before the corner and k = 3, 4 to the one
        // after. The extra entry per corner matches Contour's segments + 1 points, so the list is
        // as long as outer.
        for (int k = 0; k < seg[c]; ++k) edge_of_segment.push_back(2 * k < seg[c] ? before[c] : after[c]);
        edge_of_segment.push_back(after[c]); // straight edge to the next corner
    }
    const size_t n = outer.size();
    for (size_t i = 0; i < n; ++i) {
        const int edge = edge_of_segment[i];
        const ColourbPremultiplied colour = bc[edge];
        if (colour.alpha == 0 || bw[edge] <= 0) continue;
        // The last point joins back to the first, closing the ring. Each quad has its own four
        // vertices because neighbouring edges can differ in colour.
        const size_t j = (i + 1) % n;
        const int base = int(mesh.vertices.size());
        mesh.vertices.push_back({outer[i], colour, {0, 0}});
        mesh.vertices.push_back({outer[j], colour, {0, 0}});
        mesh.vertices.push_back({inner[j], colour, {0, 0}});
        mesh.vertices.push_back({inner[i], colour, {0, 0}});
        for (int k : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(base + k);
    }
}

} // namespace MeshUtilities

} // namespace Rml
