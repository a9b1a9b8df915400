/*
 * Paints a laid-out element tree depth first, copying a small state of clip, transform and mask
 * range from parent to child. An element first rebuilds stale cached geometry, then draws its
 * shadows, background, decorators, own content and text, and after those its children, normal flow
 * before positioned ones. Rounded or transformed clips go through entries on a shared mask stack,
 * plain ones through the scissor. Filters, mask images and blurred shadows are drawn into pushed
 * layers, which have to be popped in reverse order. The walks share one set of stacks without
 * locking, so painting must stay on one thread.
 */
#include "console/rmlui/engine/paint.h"

#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/element_internal.h"
#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/property_parsers.h"

namespace Rml::paint {

namespace {

using P = PropertyId;

// Storage kept across frames, used as stacks over the walk through the tree: the children of the
// elements being painted in paint order, the clip masks in force, and the filter handles of one
// composite.
struct PaintStacks {
    // RenderElement appends its children above the range of its caller and cuts the list back once
    // they are painted.
    Vector<Element*> order;
    // PaintState refers to these entries by index, because a push may move the storage.
    Vector<ClipMaskGeometry> masks;
    // Refilled by Handles for each composite, so it holds one list at a time.
    Vector<CompiledFilterHandle> handles;
};

// The static is created on first use and keeps its capacity, so later frames can mostly paint
// without allocating.
PaintStacks& stacks() {
    static PaintStacks s;
    return s;
}

// Passed by value down the walk, so what an element changes reaches its descendants but not its
// siblings or parent.
struct PaintState {
    RenderManager& manager;
    // Narrowed by intersection at each clipping ancestor. It only feeds the scissor, which
    // ApplyClip turns off under a transform.
    Rectanglef clip = Rectanglef::MakeInvalid(); // in context pixels, invalid = none
    bool has_transform = false;
    // Product of the transforms from the root down to this element, outermost on the left; used
    // only when has_transform is set.
    Matrix4f transform = Matrix4f::Identity();
    // The clip masks in force: the mask stack's entries in [masks_begin, masks_end).
    size_t masks_begin = 0;
    // Equal bounds mean that no mask is in force.
    size_t masks_end = 0;
};

// The span points straight into the shared stack, so it has to be consumed before anything pushes
// to or resizes that stack.
Span<const ClipMaskGeometry> ClipMasks(const PaintState& st) {
    return {stacks().masks.data() + st.masks_begin, st.masks_end - st.masks_begin};
}

// The filter handles of `filters` in the shared list, for one composite.
Span<const CompiledFilterHandle> Handles(std::initializer_list<const Vector<CompiledFilter>*> filters,
                                         const CompiledFilter* extra = nullptr) {
    // The result is a view of the shared list and is overwritten by the next call, so pass it
    // directly to the composite. Filters keep the order of their lists and the extra one goes
    // last.
    Vector<CompiledFilterHandle>& handles = stacks().handles;
    handles.clear();
    for (const Vector<CompiledFilter>* list : filters)
        for (const CompiledFilter& f : *list) f.AddHandleTo(handles);
    if (extra) extra->AddHandleTo(handles);
    return handles;
}

// Builds the element's own transform in context space, around its transform origin. A missing or
// empty list gives the identity, which the caller takes as no transform at all.
Matrix4f ElementTransform(Element* e, Vector2f border_origin) {
    const Property* p = e->GetProperty(P::Transform);
    auto t = p ? p->value.Get<TransformPtr>() : nullptr;
    if (!t || t->primitives.empty()) return Matrix4f::Identity();
    const Vector2f size = e->GetBox().GetSize(BoxArea::Border);
    auto origin_axis = [&](P id, float len) {
        const Property* o = e->GetProperty(id);
        // A keyword origin is handled as a percentage of the border box: 50 on a box 200 pixels
        // wide gives 100. Other units resolve as lengths.
        if (o->unit == Unit::KEYWORD || o->unit == Unit::PERCENT) return o->Get<float>() * len / 100.f;
        return e->ResolveLength(o->GetNumericValue());
    };
    const Vector2f origin =
        border_origin + Vector2f(origin_axis(P::TransformOriginX, size.x), origin_axis(P::TransformOriginY, size.y));
    Matrix4f m = Matrix4f::Identity();
    // Each primitive is multiplied on the right, so the last one listed acts on a point first.
    // With a translation by 5 and then a scale by 2, x = 10 becomes 20 and then 25.
    for (const auto& prim : t->primitives) {
        auto len = [&](int i, float base) { return e->ResolveNumericValue(prim.values[i], base); };
        switch (prim.kind) {
        case TransformPrimitive::Translate:
            // Percentages resolve against the border box. A single value moves along x only.
            m = m * Matrix4f::Translate(len(0, size.x), prim.count > 1 ? len(1, size.y) : 0.f, 0);
            break;
        case TransformPrimitive::TranslateX: m = m * Matrix4f::Translate(len(0, size.x), 0, 0); break;
        case TransformPrimitive::TranslateY: m = m * Matrix4f::Translate(0, len(0, size.y), 0); break;
        case TransformPrimitive::Scale: {
            // A lone factor scales both axes, unlike a lone translation value.
            const float sx = prim.values[0].number, sy = prim.count > 1 ? prim.values[1].number : sx;
            m = m * Matrix4f::Scale(sx, sy, 1);
            break;
        }
        case TransformPrimitive::ScaleX: m = m * Matrix4f::Scale(prim.values[0].number, 1, 1); break;
        case TransformPrimitive::ScaleY: m = m * Matrix4f::Scale(1, prim.values[0].number, 1); break;
        case TransformPrimitive::Rotate: m = m * Matrix4f::RotateZ(e->ResolveNumericValue(prim.values[0], 1)); break;
        case TransformPrimitive::Matrix: {
            Matrix4f mm = Matrix4f::Identity();
            // The six values fill the matrix by columns: two for the x axis, two for the y axis,
            // and the last two as the translation in column 3.
            mm(0, 0) = prim.values[0].number;
            mm(1, 0) = prim.values[1].number;
            mm(0, 1) = prim.values[2].number;
            mm(1, 1) = prim.values[3].number;
            mm(0, 3) = prim.values[4].number;
            mm(1, 3) = prim.values[5].number;
            m = m * mm;
            break;
        }
        }
    }
    // Moves the origin to zero, applies the list and moves back. Scaling by 2 around x = 100 takes
    // 150 to 50, then 100, then 200.
    return Matrix4f::Translate(origin.x, origin.y, 0) * m * Matrix4f::Translate(-origin.x, -origin.y, 0);
}

// Rebuilds the cached meshes of one element. Vertices are relative to the border origin, which is
// added at render time, so moving an element needs no rebuild.
void GenerateGeometry(Element* e, RenderManager& manager) {
    auto& in = e->internal();
    in.geometry_dirty = false;
    const auto& cv = e->GetComputedValues();
    const float opacity = cv.opacity();
    if (e->IsTextNode()) {
        auto* t = static_cast<ElementText*>(e);
        // Font, colour, spacing and decoration come from the parent element; a text node without a
        // parent falls back to itself.
        Element* src = t->GetParentNode() ? t->GetParentNode() : t;
        const FontFaceHandle font = src->GetFontFaceHandle();
        const ColourbPremultiplied colour = src->GetComputedValues().color().ToPremultiplied(opacity);
        const Property* ls_prop = src->GetProperty(P::LetterSpacing);
        const float ls = ls_prop->unit == Unit::KEYWORD ? 0.f : src->ResolveLength(ls_prop->GetNumericValue());
        const auto decoration = Style::TextDecoration(src->GetProperty(P::TextDecoration)->Get<int>());
        const auto& metrics = font::GetMetrics(font);
        Vector<Mesh> meshes;
        for (const auto& line : t->Lines()) {
            font::GenerateString(font, line.text, line.position, colour, meshes, ls);
            if (decoration == Style::TextDecoration::None || line.width <= 0) continue;
            // Lines under, over or through the text, drawn with the atlas's white texel.
            float y = line.position.y + metrics.underline_position;
            if (decoration == Style::TextDecoration::Overline)
                y = line.position.y - metrics.ascent;
            else if (decoration == Style::TextDecoration::LineThrough)
                y = line.position.y - metrics.x_height / 2;
            // Decoration quads go into the mesh of page 0, which does not exist yet if no glyph
            // has been generated so far.
            if (meshes.empty()) meshes.resize(1);
            const Vector2f uv = font::WhiteTexel();
            MeshUtilities::GenerateQuad(meshes[0], {line.position.x, std::round(y)},
                                        {line.width, std::max(1.f, std::round(metrics.underline_thickness))}, colour,
                                        uv, uv);
        }
        // Without an atlas page there is no texture to draw the meshes with.
        if (!meshes.empty() && font::GetNumPages() == 0) meshes.clear();
        in.text_geometry.clear();
        in.text_pages.clear();
        for (size_t page = 0; page < meshes.size(); ++page) {
            // Empty pages are skipped, so the page number is stored beside each geometry: glyphs
            // on pages 0 and 2 give two geometries with pages {0, 2}.
            if (meshes[page].indices.empty()) continue;
            in.text_geometry.push_back(manager.MakeGeometry(std::move(meshes[page])));
            in.text_pages.push_back(int(page));
        }
        return;
    }
    const Box& box = e->GetBox();
    Mesh mesh;
    float bw[4];
    ColourbPremultiplied bc[4];
    for (int i = 0; i < 4; ++i) {
        bw[i] = box.GetEdge(BoxArea::Border, BoxEdge(i));
        // Relies on the four border colour ids being consecutive and in the order of BoxEdge.
        bc[i] = e->GetProperty(P(int(P::BorderTopColor) + i))->value.Get<Colourb>().ToPremultiplied(opacity);
    }
    MeshUtilities::GenerateBackgroundBorder(mesh, box.GetSize(BoxArea::Border), bw,
                                            cv.background_color().ToPremultiplied(opacity), bc, cv.border_radius());
    in.background = manager.MakeGeometry(std::move(mesh));

    // Outer box shadows: the border box moved, grown by the spread, and blurred through a layer.
    in.shadows.clear();
    Vector<BoxShadow> shadows;
    const Property* sp = e->GetProperty(P::BoxShadow);
    if (sp && sp->unit == Unit::BOXSHADOW && ParseBoxShadows(sp->Get<String>(), shadows)) {
        const Vector2f size = box.GetSize(BoxArea::Border);
        // Painted bottom first: the first shadow is on top.
        for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
            if (it->inset) continue;
            const float ox = e->ResolveLength(it->offset_x), oy = e->ResolveLength(it->offset_y);
            const float blur = std::max(0.f, e->ResolveLength(it->blur)), spread = e->ResolveLength(it->spread);
            Vector4f radii = cv.border_radius();
            // A square corner stays square whatever the spread. A radius of 8 becomes 12 with a
            // spread of 4, and 0 with a spread of -10.
            for (int k = 0; k < 4; ++k) radii[k] = radii[k] > 0 ? std::max(0.f, radii[k] + spread) : 0.f;
            // The spread grows every side: offset 5 and spread 3 put the left edge at 2, and a
            // width of 100 becomes 106. A large negative spread stops at size zero.
            const Vector2f pos = {ox - spread, oy - spread};
            const Vector2f shadow_size = {std::max(0.f, size.x + 2 * spread), std::max(0.f, size.y + 2 * spread)};
            Mesh m;
            MeshUtilities::GenerateRoundedRectangle(m, pos, shadow_size, radii, it->colour.ToPremultiplied(opacity));
            Element::Internal::Shadow shadow;
            shadow.geometry = manager.MakeGeometry(std::move(m));
            if (blur > 0) {
                Dictionary params;
                params["sigma"] = blur / 2;
                shadow.blur = manager.CompileFilter("blur", params);
            }
            // The blur reaches beyond the shape, so the ink area adds three sigmas and one pixel:
            // a blur of 8 has sigma 4 and extends the area by 13. Too small an area would cut the
            // soft edge.
            shadow.ink = Rectanglef::FromPositionSize(pos, shadow_size).Extend(blur * 1.5f + 1);
            in.shadows.push_back(std::move(shadow));
        }
    }
}

// Instances the decorators, mask images and filters named by the element's properties and keeps
// them for later frames.
void UpdateDecorators(Element* e, RenderManager& manager) {
    auto& in = e->internal();
    const Vector2f size = e->GetBox().GetSize(BoxArea::Border);
    auto decl = e->GetProperty(P::Decorator)->value.Get<DecoratorsPtr>();
    auto masks = e->GetProperty(P::MaskImage)->value.Get<DecoratorsPtr>();
    // The size takes part in the test because the element data is generated for the element's box.
    if (decl == in.decorators_source && masks == in.masks_source && size == in.decorated_size && !in.geometry_dirty)
        return;
    // The build step only appends, so the old entries and their element data have to go first.
    in.ReleaseDecorators();
    in.decorators_source = decl;
    in.masks_source = masks;
    in.decorated_size = size;
    const String path = e->GetOwnerDocument() ? e->GetOwnerDocument()->GetSourceURL() : String();
    auto build = [&](const DecoratorsPtr& list, Vector<Element::Internal::DecoratorEntry>& out) {
        if (!list) return;
        for (const auto& d : list->list) {
            if (!d.instancer) continue;
            DecoratorInstancerInterface iface(manager, path);
            auto dec = d.instancer->InstanceDecorator(d.type, d.properties, iface);
            if (!dec) continue;
            // Auto means the padding box. The resolved area is stored with the entry, next to the
            // data generated for it.
            const BoxArea area = d.paint_area == BoxArea::Auto ? BoxArea::Padding : d.paint_area;
            out.push_back({dec, dec->GenerateElementData(e, area), area});
        }
    };
    build(decl, in.decorators);
    build(masks, in.masks);
    auto build_filters = [&](P id, FiltersPtr& source, Vector<SharedPtr<Filter>>& out) {
        auto f = e->GetProperty(id)->value.Get<FiltersPtr>();
        source = f;
        out.clear();
        if (!f) return;
        // Entries without an instancer, or whose instancer returns nothing, are left out and the
        // rest still apply.
        for (const auto& d : f->list)
            if (d.instancer)
                if (auto filter = d.instancer->InstanceFilter(d.type, d.properties)) out.push_back(filter);
    };
    build_filters(P::Filter, in.filters_source, in.filters);
    build_filters(P::BackdropFilter, in.backdrop_source, in.backdrop_filters);
}

// Sends the clip and masks of a state to the manager. Code that narrows the clip for one step
// calls this again with the old state afterwards.
void ApplyClip(PaintState& st) {
    // The scissor is an axis-aligned rectangle and cannot follow a transformed box, so clipping is
    // left to the masks that overflow handling pushes in this case.
    if (st.has_transform) {
        st.manager.SetScissorRegion(Rectanglei::MakeInvalid());
        st.manager.SetClipMask(ClipMasks(st));
        return;
    }
    // Rounded clips use masks in addition to the scissor.
    st.manager.SetClipMask(ClipMasks(st));
    if (!st.clip.Valid()) {
        st.manager.SetScissorRegion(Rectanglei::MakeInvalid());
    } else {
        // Rounds outwards so that partly covered pixels survive: 10.4 to 20.2 becomes 10 to 21.
        const Rectanglei r = {{int(std::floor(st.clip.p0.x)), int(std::floor(st.clip.p0.y))},
                              {int(std::ceil(st.clip.p1.x)), int(std::ceil(st.clip.p1.y))}};
        st.manager.SetScissorRegion(r);
    }
}

// Paints one element and its subtree. The state is a private copy, so the transform and clip set
// up here end with the call.
void RenderElement(Element* e, PaintState st) {
    if (!e->IsTextNode()) {
        const auto& cv = e->GetComputedValues();
        // Skips the whole subtree and leaves stale geometry marked dirty until the element is
        // displayed again.
        if (cv.display() == Style::Display::None) return;
    }
    auto& in = e->internal();
    // Hidden elements skip only their own drawing. Their children are still walked, since a child
    // can be visible under a hidden parent.
    const bool visible =
        e->IsTextNode()
            ? (e->GetParentNode() ? e->GetParentNode()->GetComputedValues().visibility() == Style::Visibility::Visible
                                  : true)
            : e->GetComputedValues().visibility() == Style::Visibility::Visible;
    const Vector2f origin = e->GetAbsoluteOffset(BoxArea::Border);

    if (!e->IsTextNode()) {
        const Matrix4f local = ElementTransform(e, origin);
        if (!(local == Matrix4f::Identity())) {
            // The parent's transform stays on the left, so the local one acts on points first.
            st.transform = st.transform * local;
            st.has_transform = true;
        }
    }
    // Set for each element, because the one painted before may have left another transform in the
    // manager.
    st.manager.SetTransform(st.has_transform ? &st.transform : nullptr);
    if (in.geometry_dirty) GenerateGeometry(e, st.manager);

    // Remembers that a layer was pushed for filters or masks, so that it is composited and popped
    // after the children. The compiled filters must live until then.
    bool layered = false;
    Vector<CompiledFilter> compiled;
    if (visible) {
        ApplyClip(st);
        if (!e->IsTextNode()) {
            UpdateDecorators(e, st.manager);
            if (!in.backdrop_filters.empty()) {
                Rectanglef region = Rectanglef::FromPositionSize(origin, e->GetBox().GetSize(BoxArea::Border));
                PaintState bs = st;
                bs.clip = st.clip.Valid() ? st.clip.Intersect(region) : region;
                ApplyClip(bs);
                Vector<CompiledFilter> backdrop;
                for (auto& f : in.backdrop_filters) backdrop.push_back(f->CompileFilter(e));
                // The layer to read from has to be taken before the push, which puts the new layer
                // on top.
                const LayerHandle source = st.manager.GetTopLayer();
                const LayerHandle dest = st.manager.PushLayer();
                st.manager.CompositeLayers(source, dest, BlendMode::Replace, Handles({&backdrop}));
                // The filtered copy is written back over the original backdrop; the element itself
                // is then drawn on top of it.
                st.manager.CompositeLayers(dest, source, BlendMode::Replace, {});
                st.manager.PopLayer();
                ApplyClip(st);
            }
            if (!in.filters.empty() || !in.masks.empty()) {
                Rectanglef ink = Rectanglef::FromPositionSize(origin, e->GetBox().GetSize(BoxArea::Border));
                // Filters may draw outside the border box, so each one widens the area before it
                // becomes the clip.
                for (auto& f : in.filters) f->ExtendInkOverflow(e, ink);
                PaintState fs = st;
                fs.clip = st.clip.Valid() ? st.clip.Intersect(ink) : ink;
                ApplyClip(fs);
                for (auto& f : in.filters) compiled.push_back(f->CompileFilter(e));
                // From here the element and its children draw into this layer, so filters and
                // masks act on the subtree as a whole.
                st.manager.PushLayer();
                layered = true;
            }
        }
        for (auto& shadow : in.shadows) {
            // A sharp shadow needs no layer and is drawn directly.
            if (!shadow.blur) {
                shadow.geometry.Render(origin);
                continue;
            }
            PaintState ss = st;
            // The stored ink area is relative to the border origin and is moved into context
            // pixels here.
            const Rectanglef ink = Rectanglef::FromCorners(shadow.ink.p0 + origin, shadow.ink.p1 + origin);
            ss.clip = st.clip.Valid() ? st.clip.Intersect(ink) : ink;
            ApplyClip(ss);
            // The shape is drawn alone into a layer, because the blur filter runs when that layer
            // is composited onto the one below.
            st.manager.PushLayer();
            shadow.geometry.Render(origin);
            st.manager.CompositeLayers(st.manager.GetTopLayer(), st.manager.GetNextLayer(), BlendMode::Blend,
                                       Handles({}, &shadow.blur));
            st.manager.PopLayer();
            ApplyClip(st);
        }
        if (in.background) in.background.Render(origin);
        for (auto& d : in.decorators) d.decorator->RenderElement(e, d.data);
        if (e->IsReplaced()) {
            // Replaced content stays inside the element's padding box.
            PaintState rs = st;
            const Rectanglef pad = Rectanglef::FromPositionSize(e->GetAbsoluteOffset(BoxArea::Padding),
                                                                e->GetBox().GetSize(BoxArea::Padding));
            rs.clip = st.clip.Valid() ? st.clip.Intersect(pad) : pad;
            ApplyClip(rs);
            e->OnPaint(origin);
            ApplyClip(st);
        } else {
            e->OnPaint(origin);
        }
        for (size_t i = 0; i < in.text_geometry.size(); ++i)
            in.text_geometry[i].Render(origin, font::GetPageTexture(st.manager, in.text_pages[i]));
    }

    if (!e->IsTextNode() && !e->Children().empty()) {
        // A value other than visible on either axis clips both axes to the padding box.
        const auto ox = e->GetComputedValues().overflow_x(), oy = e->GetComputedValues().overflow_y();
        PaintState child = st;
        if (ox != Style::Overflow::Visible || oy != Style::Overflow::Visible) {
            const Rectanglef pad = Rectanglef::FromPositionSize(e->GetAbsoluteOffset(BoxArea::Padding),
                                                                e->GetBox().GetSize(BoxArea::Padding));
            // Inner radii of the padding box follow the border radii less the border widths.
            const Box& b = e->GetBox();
            Vector4f radii = e->GetComputedValues().border_radius();
            const float left = b.GetEdge(BoxArea::Border, BoxEdge::Left),
                        right = b.GetEdge(BoxArea::Border, BoxEdge::Right);
            const float top = b.GetEdge(BoxArea::Border, BoxEdge::Top),
                        bottom = b.GetEdge(BoxArea::Border, BoxEdge::Bottom);
            // Each corner loses the thicker of its two adjoining borders: a radius of 10 with
            // borders of 2 and 3 leaves 7. Borders at least as thick as the radius give a square
            // inner corner.
            radii = {std::max(0.f, radii.x - std::max(left, top)), std::max(0.f, radii.y - std::max(right, top)),
                     std::max(0.f, radii.z - std::max(right, bottom)), std::max(0.f, radii.w - std::max(left, bottom))};
            const bool rounded = !(radii == Vector4f(0.f));
            // The scissor can express neither rounded corners nor a transformed box, so these
            // cases need a mask.
            if (st.has_transform || rounded) {
                const Vector2f size = pad.Size();
                // The mask shape is built at the origin and cached by size and radii; its position
                // comes from the translation, so scrolling or moving does not rebuild it.
                if (!(in.clip_geometry_size == size) || !(in.clip_geometry_radii == radii)) {
                    Mesh m;
                    MeshUtilities::GenerateRoundedRectangle(m, {0, 0}, size, radii,
                                                            ColourbPremultiplied(255, 255, 255, 255));
                    in.clip_geometry = st.manager.MakeGeometry(std::move(m));
                    in.clip_geometry_size = size;
                    in.clip_geometry_radii = radii;
                }
                ClipMaskGeometry mask;
                // The first mask in the range starts afresh, and later ones cut it down further.
                mask.operation =
                    child.masks_end == child.masks_begin ? ClipMaskOperation::Set : ClipMaskOperation::Intersect;
                // Only a pointer is stored, so the element's clip geometry has to stay in place
                // while its children are painted.
                mask.geometry = &in.clip_geometry;
                mask.translation = pad.p0;
                // The mask carries the transform of this element, since descendants may be painted
                // under a different one.
                mask.has_transform = st.has_transform;
                mask.transform = st.transform;
                // Above this element's masks, whatever a painted sibling's subtree left is gone.
                Vector<ClipMaskGeometry>& masks = stacks().masks;
                masks.resize(child.masks_end);
                masks.push_back(mask);
                child.masks_end = masks.size();
            }
            child.clip = st.clip.Valid() ? st.clip.Intersect(pad) : pad;
        }
        // Normal flow first, then positioned children by z-index (equal ones in document order).
        // The children painted reach the same stack above this range, so it is read by index.
        Vector<Element*>& order = stacks().order;
        // Start of this element's part of the shared list; the ancestors still iterate over the
        // entries below it.
        const size_t begin = order.size();
        auto positioned = [](Element* c) {
            // A z-index alone moves a static child into the positioned group.
            return !c->IsTextNode() && (c->GetComputedValues().position() != Style::Position::Static ||
                                        c->GetComputedValues().has_z_index());
        };
        for (auto& c : e->Children())
            if (!positioned(c.get())) order.push_back(c.get());
        const size_t flow_end = order.size();
        for (auto& c : e->Children())
            if (positioned(c.get())) order.push_back(c.get());
        // Insertion sort over the positioned part only. The strict comparison keeps equal values
        // in document order: 2, 0, 2, 1 becomes 0, 1, 2, 2 with the first 2 still ahead. Negative
        // values also stay after normal flow.
        for (size_t i = flow_end + 1; i < order.size(); ++i) {
            Element* c = order[i];
            const float z = c->GetZIndex();
            size_t j = i;
            for (; j > flow_end && order[j - 1]->GetZIndex() > z; --j) order[j] = order[j - 1];
            order[j] = c;
        }
        const size_t end = order.size();
        // The end is fixed before the loop, and each call restores the list size, so entries
        // pushed by descendants are not painted twice.
        for (size_t i = begin; i < end; ++i) RenderElement(order[i], child);
        order.resize(begin);
    }

    if (layered) {
        // Stays default constructed when the element has no mask images.
        CompiledFilter mask;
        if (!in.masks.empty()) {
            // The mask images are drawn into a layer of their own and saved as a filter, before
            // the pop brings the content layer back to the top.
            st.manager.PushLayer();
            for (auto& d : in.masks) d.decorator->RenderElement(e, d.data);
            mask = st.manager.SaveLayerAsMaskImage();
            st.manager.PopLayer();
        }
        ApplyClip(st);
        // The content layer goes onto the one below with the element's filters first and the mask
        // last.
        st.manager.CompositeLayers(st.manager.GetTopLayer(), st.manager.GetNextLayer(), BlendMode::Blend,
                                   Handles({&compiled}, &mask));
        st.manager.PopLayer();
    }
}

} // namespace

// Entry point: starts with no clip and no transform, and with an empty mask range.
void RenderElementTree(Element* root, RenderManager& manager) {
    // A tree painted from within another one's paint starts above the other's masks.
    PaintState st{manager};
    st.masks_begin = st.masks_end = stacks().masks.size();
    RenderElement(root, st);
}

} // namespace Rml::paint
