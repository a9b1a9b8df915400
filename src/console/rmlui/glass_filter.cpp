/*
 * Turns a style sheet's glass declaration into a filter object and later into the parameters the
 * render manager compiles. The instancer registers its properties on construction and keeps their
 * ids, through which InstanceFilter reads the parsed values. The filter keeps lengths unresolved,
 * because parameters() and ExtendInkOverflow resolve them against whichever element they are
 * given.
 */
#include "console/rmlui/glass_filter.h"

#include "console/rmlui/engine/element.h"

namespace vantor::rmlui {

namespace {
// Units are single bits, so a length of any kind passes one AND with this mask. Plain numbers and
// percentages are left out.
constexpr Rml::Unit kLengthUnits =
    Rml::Unit(uint32_t(Rml::Unit::PX) | uint32_t(Rml::Unit::DP) | uint32_t(Rml::Unit::VW) | uint32_t(Rml::Unit::VH) |
              uint32_t(Rml::Unit::EM) | uint32_t(Rml::Unit::REM) | uint32_t(Rml::Unit::INCH) | uint32_t(Rml::Unit::CM) |
              uint32_t(Rml::Unit::MM) | uint32_t(Rml::Unit::PT) | uint32_t(Rml::Unit::PC));
bool is_length(Rml::Unit unit) { return (uint32_t(unit) & uint32_t(kLengthUnits)) != 0; }
// Indexes ids_ and the lookup array in InstanceFilter, so a new entry needs both arrays and the
// loop bound enlarged.
enum Id { Bezel, Refraction, Specular, Tint, Saturation, Profile, Dome, Edges };
} // namespace

GlassFilterInstancer::GlassFilterInstancer() {
    ids_[Bezel] = RegisterProperty("bezel", "30dp").AddParser("length").GetId();
    ids_[Refraction] = RegisterProperty("refraction", "35dp").AddParser("length").GetId();
    ids_[Specular] = RegisterProperty("specular", "0.3").AddParser("number").GetId();
    ids_[Tint] = RegisterProperty("tint", "transparent").AddParser("color").GetId();
    ids_[Saturation] = RegisterProperty("saturation", "1").AddParser("number").GetId();
    // Keywords count from zero, so convex stores 0 and lip stores 1; the number parser then
    // accepts values the keywords do not cover.
    ids_[Profile] =
        RegisterProperty("profile", "convex").AddParser("keyword", "convex, lip").AddParser("number").GetId();
    ids_[Dome] = RegisterProperty("dome", "0").AddParser("number").GetId();
    ids_[Edges] = RegisterProperty("edges", "auto").AddParser("keyword", "auto=-1, all=15").AddParser("number").GetId();
    // Fall-through gives the values to the properties in this order, and a value that one property
    // cannot parse is tried on the next.
    RegisterShorthand("filter", "bezel, refraction, specular, tint, saturation, profile, dome, edges",
                      Rml::ShorthandType::FallThrough);
}

Rml::SharedPtr<Rml::Filter> GlassFilterInstancer::InstanceFilter(const Rml::String&,
                                                                 const Rml::PropertyDictionary& properties) {
    const Rml::Property* p[8];
    // One absent property rejects the whole filter, so the reads below need no null checks.
    for (int i = 0; i < 8; ++i)
        if (!(p[i] = properties.GetProperty(ids_[i]))) return nullptr;
    auto filter = std::make_shared<GlassFilter>();
    filter->edges = p[Edges]->Get<float>();
    filter->dome = p[Dome]->Get<float>();
    filter->profile = p[Profile]->Get<float>();
    filter->saturation = p[Saturation]->Get<float>();
    filter->tint = p[Tint]->value.Get<Rml::Colourb>();
    filter->specular = p[Specular]->Get<float>();
    filter->refraction = p[Refraction]->GetNumericValue();
    filter->bezel = p[Bezel]->GetNumericValue();
    // Lengths are later resolved with a base of 0, against which a percentage would vanish, so
    // other units are refused here.
    if (!is_length(filter->bezel.unit) || !is_length(filter->refraction.unit)) return nullptr;
    return filter;
}

Rml::Dictionary GlassFilter::parameters(Rml::Element* element) const {
    Rml::Dictionary d;
    d["bezel"] = element->ResolveNumericValue(bezel, 0);
    d["refraction"] = element->ResolveNumericValue(refraction, 0);
    d["specular"] = specular;
    d["tint"] = tint;
    d["saturation"] = saturation;
    d["profile"] = profile;
    d["dome"] = dome;
    d["edges"] = edges;
    d["rect_size"] = element->GetBox().GetSize(Rml::BoxArea::Border);
    d["radii"] = element->GetComputedValues().border_radius();
    return d;
}

Rml::CompiledFilter GlassFilter::CompileFilter(Rml::Element* element) const {
    Rml::RenderManager* manager = element->GetRenderManager();
    if (!manager) return {};
    return manager->CompileFilter("glass", parameters(element));
}

void GlassFilter::ExtendInkOverflow(Rml::Element* element, Rml::Rectanglef& scissor_region) const {
    // Widens every side by the bezel plus one pixel: a bezel resolved to 30 extends the region by
    // 31.
    scissor_region = scissor_region.Extend(element->ResolveNumericValue(bezel, 0) + 1);
}

GlassFilterInstancer& glass_filter_instancer() {
    static GlassFilterInstancer* instancer = new GlassFilterInstancer; // lives until the process ends
    return *instancer;
}

} // namespace vantor::rmlui
