/*
 * Links and unlinks nodes owned by the caller in a ring closed by a sentinel, so no neighbor is
 * null and the ends need no special case. The count follows every change: removals go through
 * erase, and the splices end in the range version, which moves the count between lists.
 */
#include "static/Qsystem/CountedNodeList.h"

ListNode* CountedNodeList::insert(ListNode* position, ListNode* node) {
    ListNode* prev = position->prev;
    node->next = position;
    node->prev = prev;
    prev->next = node;
    position->prev = node;
    ++count_;
    return node;
}

ListNode* CountedNodeList::erase(ListNode* position) {
    // The sentinel must stay linked, so erasing end() does nothing.
    if (position == end()) return position;
    ListNode* next = position->next;
    position->prev->next = next;
    next->prev = position->prev;
    position->next = position->prev = nullptr;
    --count_;
    return next;
}

ListNode* CountedNodeList::erase_range(ListNode* first, ListNode* last) {
    while (first != last && first != end()) first = erase(first);
    return first;
}

// position must not lie inside [first, last), and the range must belong to other.
void CountedNodeList::splice(ListNode* position, CountedNodeList& other, ListNode* first, ListNode* last) {
    if (first == last) return;
    uint32_t n = 0;
    // Counted before any link changes. For A, B, C with last at D, n is 3 and the tail is C.
    for (ListNode* p = first; p != last; p = p->next) ++n;
    ListNode* tail = last->prev;
    // Cut [first, last) out of the other list.
    first->prev->next = last;
    last->prev = first->prev;
    // Link it in front of position.
    ListNode* prev = position->prev;
    // prev was read after the cut, so it is right even when position equals last.
    prev->next = first;
    first->prev = prev;
    tail->next = position;
    position->prev = tail;
    if (&other != this) {
        other.count_ -= n;
        count_ += n;
    }
}

void CountedNodeList::splice(ListNode* position, CountedNodeList& other, ListNode* node) {
    // The node is already in front of position, or is position itself.
    if (node == position || node->next == position) return;
    splice(position, other, node, node->next);
}

void CountedNodeList::splice(ListNode* position, CountedNodeList& other) {
    if (&other == this) return;
    splice(position, other, other.begin(), other.end());
}

void CountedNodeList::remove(ListNode* node) {
    // erase clears the node's links, so the walk goes on from its return value.
    for (ListNode* p = begin(); p != end();) p = p == node ? erase(p) : p->next;
}

bool CountedNodeList::check() {
    uint32_t n = 0;
    for (ListNode* p = begin(); p != end(); p = p->next) {
        if (p->next->prev != p || p->prev->next != p) return false;
        // Stops the walk in a damaged ring that never gets back to the sentinel.
        if (++n > count_) return false;
    }
    return n == count_ && end()->next->prev == end() && end()->prev->next == end();
}

bool CountedNodeList::check_position(ListNode* position) {
    if (position == end()) return true;
    for (ListNode* p = begin(); p != end(); p = p->next)
        if (p == position) return true;
    return false;
}
