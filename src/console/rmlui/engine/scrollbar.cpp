/*
 * Builds the scrollbar subtree of a scrolling element and keeps its slider and the element's
 * scroll offset in step. Ensure creates the parts once and stores the bar in the owner's internal
 * scrollbars slot, where Get and PlaceSliders find it again. Input flows from a part's default
 * action to the owner's ScrollTo, while PlaceSliders goes the other way and turns the current
 * offset into a slider position. Both directions use the same ratio of free track length to
 * scrollable extent, so a change to one formula needs the matching change in the other.
 */
#include "console/rmlui/engine/scrollbar.h"

#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/element_internal.h"

namespace Rml::scrollbar {

namespace {

// One part of a scrollbar; knows its owner and axis and reacts to presses and drags.
class ScrollPart : public Element {
public:
    // The owner is held through an observer pointer, so a part does not keep it alive and has to
    // check for null before use.
    ScrollPart(const String& tag, Element* owner, Axis axis)
        : Element(tag), owner_(owner->GetObserverPtr()), axis_(axis) {}
    void ProcessDefaultAction(Event& event) override {
        Element::ProcessDefaultAction(event);
        Element* owner = owner_.get();
        // Slider, track and bar are nested, so an event aimed at the slider can also reach its
        // ancestors; the target test makes sure that one press causes one scroll.
        if (!owner || event.GetTargetElement() != this) return;
        const float mouse =
            axis_ == Vertical ? event.GetParameter<float>("mouse_y", 0.f) : event.GetParameter<float>("mouse_x", 0.f);
        const float client = axis_ == Vertical ? owner->GetClientHeight() : owner->GetClientWidth();
        auto scroll_by = [&](float delta) {
            Vector2f to = {owner->GetScrollLeft(), owner->GetScrollTop()};
            (axis_ == Vertical ? to.y : to.x) += delta;
            owner->ScrollTo(to);
        };
        const String& tag = GetTagName();
        if (event == EventId::Mousedown) {
            if (tag == "sliderarrowdec")
                scroll_by(-owner->GetLineHeight());
            else if (tag == "sliderarrowinc")
                scroll_by(owner->GetLineHeight());
            else if (tag == "slidertrack") {
                // A press on the track pages towards the press.
                Element* bar = GetChild(0);
                const float bar_pos = bar ? (axis_ == Vertical ? bar->GetAbsoluteOffset(BoxArea::Border).y
                                                               : bar->GetAbsoluteOffset(BoxArea::Border).x)
                                          : 0.f;
                scroll_by(mouse < bar_pos ? -client : client);
            } else if (tag == "sliderbar") {
                // Remembers where inside the slider the press landed; the drag branch subtracts it
                // so that the slider's leading edge does not jump to the mouse.
                grab_ = mouse - (axis_ == Vertical ? GetAbsoluteOffset(BoxArea::Border).y
                                                   : GetAbsoluteOffset(BoxArea::Border).x);
            }
            event.StopPropagation();
        } else if ((event == EventId::Drag || event == EventId::Dragstart) && tag == "sliderbar") {
            Element* track = GetParentNode();
            if (!track) return;
            const float track_pos = axis_ == Vertical ? track->GetAbsoluteOffset(BoxArea::Content).y
                                                      : track->GetAbsoluteOffset(BoxArea::Content).x;
            const float track_len = axis_ == Vertical ? track->GetBox().GetSize().y : track->GetBox().GetSize().x;
            const float bar_len =
                axis_ == Vertical ? GetBox().GetSize(BoxArea::Margin).y : GetBox().GetSize(BoxArea::Margin).x;
            const float travel = track_len - bar_len;
            const float extent = axis_ == Vertical ? owner->GetScrollHeight() - owner->GetClientHeight()
                                                   : owner->GetScrollWidth() - owner->GetClientWidth();
            if (travel <= 0 || extent <= 0) return;
            // With a track of 200 and a slider of 50 the travel is 150; a slider edge dragged 75
            // into the track gives 0.5, which for an extent of 600 scrolls to 300. The clamp holds
            // drags past either end at the first or last offset.
            const float fraction = std::clamp((mouse - grab_ - track_pos) / travel, 0.f, 1.f);
            Vector2f to = {owner->GetScrollLeft(), owner->GetScrollTop()};
            (axis_ == Vertical ? to.y : to.x) = fraction * extent;
            owner->ScrollTo(to);
        }
    }

private:
    ObserverPtr<Element> owner_;
    Axis axis_;
    float grab_ = 0;
};

// Indexed by Axis, so the order has to follow that enum.
const char* kBarTags[2] = {"scrollbarvertical", "scrollbarhorizontal"};

} // namespace

bool IsPart(const Element* e) { return dynamic_cast<const ScrollPart*>(e) != nullptr; }

Element* Get(Element* owner, Axis axis) { return owner->internal().scrollbars[axis]; }

Element* Ensure(Element* owner, Axis axis) {
    // A reference to the slot, so the assignment at the end is what makes later calls return early
    // with the same bar.
    Element*& slot = owner->internal().scrollbars[axis];
    if (slot) return slot;
    auto bar = MakeUnique<ScrollPart>(kBarTags[axis], owner, axis);
    bar->SetScrollExempt(true);
    bar->SetProperty(PropertyId::Display, Property(int(Style::Display::None), Unit::KEYWORD));
    // PlaceSliders finds the track as child 1 and the slider as the track's child 0, so this order
    // of creation is relied on.
    for (const char* part : {"sliderarrowdec", "slidertrack", "sliderarrowinc"}) {
        Element* p = bar->AppendChild(MakeUnique<ScrollPart>(part, owner, axis));
        p->SetProperty(PropertyId::Display, Property(int(Style::Display::Block), Unit::KEYWORD));
        if (String(part) == "slidertrack") {
            Element* slider = p->AppendChild(MakeUnique<ScrollPart>("sliderbar", owner, axis));
            slider->SetProperty(PropertyId::Display, Property(int(Style::Display::Block), Unit::KEYWORD));
            slider->SetProperty(PropertyId::Drag, Property(3, Unit::KEYWORD)); // drag
        }
    }
    slot = owner->AppendChild(std::move(bar), false);
    return slot;
}

void PlaceSliders(Element* owner) {
    for (int a = 0; a < 2; ++a) {
        Element* bar = owner->internal().scrollbars[a];
        if (!bar || bar->GetNumChildren() < 3) continue;
        Element* track = bar->GetChild(1);
        Element* slider = track->GetChild(0);
        if (!slider) continue;
        const bool vertical = a == Vertical;
        const float track_len = vertical ? track->GetBox().GetSize().y : track->GetBox().GetSize().x;
        const float bar_len =
            vertical ? slider->GetBox().GetSize(BoxArea::Margin).y : slider->GetBox().GetSize(BoxArea::Margin).x;
        const float extent = vertical ? owner->GetScrollHeight() - owner->GetClientHeight()
                                      : owner->GetScrollWidth() - owner->GetClientWidth();
        const float scroll = vertical ? owner->GetScrollTop() : owner->GetScrollLeft();
        // Reverse of the drag computation: a free track of 150 and a scroll of 300 out of 600 give
        // 75. With nothing to scroll the slider rests at the start, which also avoids dividing by
        // zero.
        const float pos = extent > 0 ? (track_len - bar_len) * std::clamp(scroll / extent, 0.f, 1.f) : 0.f;
        const Box& tb = track->GetBox();
        // Starts at the track's content corner and steps over the slider's own margins, which
        // bar_len has already counted in the slider's length.
        Vector2f offset =
            tb.GetPosition(BoxArea::Content) + Vector2f(slider->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Left),
                                                        slider->GetBox().GetEdge(BoxArea::Margin, BoxEdge::Top));
        (vertical ? offset.y : offset.x) += pos;
        slider->SetRelativeOffsetRaw(offset);
    }
}

} // namespace Rml::scrollbar
