#include "assets/data_spans.h"

#include <algorithm>

void DataSpans::assign(std::vector<DataSpan> spans) {
    std::erase_if(spans, [](const DataSpan& s) { return s.end <= s.begin; });
    std::sort(spans.begin(), spans.end(), [](const DataSpan& a, const DataSpan& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });
    spans_ = std::move(spans);
    reach_.resize(spans_.size());
    uintptr_t reach = 0;
    for (size_t i = 0; i < spans_.size(); ++i) reach_[i] = reach = std::max(reach, spans_[i].end);
}

void DataSpans::clear() {
    spans_.clear();
    reach_.clear();
}

const DataSpan* DataSpans::find(const void* address) const {
    const auto p = reinterpret_cast<uintptr_t>(address);
    // The last range starting at or before p, then back over those that still reach past p (only
    // overlapping ranges, none for the records of a file).
    size_t i = static_cast<size_t>(
        std::upper_bound(spans_.begin(), spans_.end(), p, [](uintptr_t v, const DataSpan& s) { return v < s.begin; }) -
        spans_.begin());
    const DataSpan* best = nullptr;
    while (i-- > 0 && reach_[i] > p) {
        const DataSpan& s = spans_[i];
        if (p < s.end && (best == nullptr || s.order < best->order)) best = &s;
    }
    return best;
}
