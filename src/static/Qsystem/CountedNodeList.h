// A circular doubly linked list through a sentinel, with its node count kept alongside.
// Positions are node pointers; end() is the sentinel.
#pragma once

#include <cstdint>

struct ListNode {
    ListNode* next = nullptr;
    ListNode* prev = nullptr;
};

class CountedNodeList {
public:
    CountedNodeList() { sentinel_.next = sentinel_.prev = &sentinel_; }
    CountedNodeList(const CountedNodeList&) = delete;
    CountedNodeList& operator=(const CountedNodeList&) = delete;

    ListNode* begin() { return sentinel_.next; }
    ListNode* end() { return &sentinel_; }
    uint32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

    ListNode* insert(ListNode* position, ListNode* node); // before position; returns node
    ListNode* erase(ListNode* position);                  // returns the next position
    ListNode* erase_range(ListNode* first, ListNode* last);
    void splice(ListNode* position, CountedNodeList& other, ListNode* first, ListNode* last);
    void splice(ListNode* position, CountedNodeList& other, ListNode* node);
    void splice(ListNode* position, CountedNodeList& other);
    void remove(ListNode* node); // unlinks every occurrence; nodes are not freed

    bool check();
    bool check_position(ListNode* position);

private:
    uint32_t count_ = 0;
    ListNode sentinel_;
};
