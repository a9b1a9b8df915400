/*
 * Checks two lists that link storage owned by the caller: QSUPtrList joins link objects that point
 * at a value, and CountedNodeList joins ListNode members inside larger items. The ordering test
 * reads its results through a helper that walks the links both ways, so a broken back pointer
 * shows up as well as a wrong order. The node test instead compares counts, node addresses and the
 * list's own check as nodes move between two lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "static/Qsystem/CountedNodeList.h"
#include "static/Qsystem/QSUPtrList.h"

namespace {

// Collects the values from first to last, then again from last to first. The backward walk inserts
// at the front, so both vectors must come out equal. The links must point at int objects.
std::vector<int> members(const QSUPtrList& list) {
    std::vector<int> out;
    for (QSUPtrLink* l = list.first(); l != nullptr; l = l->next()) out.push_back(*l->object_as<int>());
    std::vector<int> back;
    for (QSUPtrLink* l = list.last(); l != nullptr; l = l->prev()) back.insert(back.begin(), *l->object_as<int>());
    EXPECT_EQ(out, back) << "forward and backward walks differ";
    EXPECT_EQ(out.size(), list.count());
    return out;
}

TEST(QSUPtrList, AppendPrependInsertRemove) {
    int v[4] = {0, 1, 2, 3};
    QSUPtrLink a(&v[0]), b(&v[1]), c(&v[2]), d(&v[3]);
    QSUPtrList list;
    EXPECT_TRUE(list.append(&b));
    EXPECT_TRUE(list.prepend(&a));
    EXPECT_TRUE(list.insert(nullptr, &d)); // before null: append
    EXPECT_TRUE(list.insert(&d, &c));
    EXPECT_EQ(members(list), (std::vector<int>{0, 1, 2, 3}));
    // d is still linked at the end here; the insert must unlink it first, so the count stays at
    // four.
    EXPECT_TRUE(list.insert(list.first(), &d)); // before the first: prepend (moves d)
    EXPECT_EQ(members(list), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(list.nth(0), &d);
    EXPECT_EQ(list.nth(3), &c);
    EXPECT_EQ(list.nth(4), nullptr);
    EXPECT_TRUE(list.remove(&a));
    EXPECT_EQ(members(list), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(a.list(), nullptr);
    EXPECT_FALSE(list.remove(&a));
}

TEST(QSUPtrList, LinksMoveBetweenListsAndForeignLinksAreRefused) {
    int x = 7, y = 8;
    QSUPtrLink only(&x), other(&y);
    QSUPtrList one, two;
    one.append(&only);
    EXPECT_TRUE(two.append(&only));
    EXPECT_EQ(one.count(), 0u);
    EXPECT_EQ(one.first(), nullptr);
    EXPECT_EQ(one.last(), nullptr);
    EXPECT_EQ(two.count(), 1u);
    EXPECT_FALSE(one.remove(&only));
    one.append(&other);
    // The refused insert must leave `only` linked in `two`: the count stays 1 and the remove below
    // still succeeds.
    EXPECT_FALSE(two.insert(&other, &only)); // before a link of another list
    EXPECT_EQ(two.count(), 1u);
    EXPECT_TRUE(two.remove(&only));
    EXPECT_EQ(two.first(), nullptr);
    EXPECT_EQ(two.count(), 0u);
}

TEST(QSUPtrList, DestroyedLinksAndListsLetGo) {
    int v = 1;
    QSUPtrList list;
    {
        // The link must unhook itself when it dies, or the list would keep a pointer to a dead
        // stack object.
        QSUPtrLink temporary(&v);
        list.append(&temporary);
    }
    EXPECT_EQ(list.count(), 0u);
    QSUPtrLink survivor(&v);
    {
        QSUPtrList short_lived;
        short_lived.append(&survivor);
    }
    EXPECT_EQ(survivor.list(), nullptr);
}

struct Item {
    ListNode node;
    int value;
};

TEST(CountedNodeList, InsertEraseSpliceRemoveAndCheck) {
    Item items[6];
    CountedNodeList a, b;
    for (int i = 0; i < 6; ++i) {
        items[i].value = i;
        (i < 4 ? a : b).insert((i < 4 ? a : b).end(), &items[i].node);
    }
    EXPECT_EQ(a.count(), 4u);
    EXPECT_TRUE(a.check());
    // Move nodes 1..3 of a to the front of b.
    b.splice(b.begin(), a, &items[1].node, a.end());
    EXPECT_EQ(a.count(), 1u);
    EXPECT_EQ(b.count(), 5u);
    EXPECT_TRUE(a.check());
    EXPECT_TRUE(b.check());
    EXPECT_TRUE(b.check_position(&items[2].node));
    EXPECT_FALSE(a.check_position(&items[2].node));
    EXPECT_TRUE(a.check_position(a.end()));
    // One node within the same list keeps the count.
    b.splice(b.end(), b, &items[1].node);
    EXPECT_EQ(b.count(), 5u);
    EXPECT_EQ(b.end()->prev, &items[1].node);
    EXPECT_TRUE(b.check());
    // b holds items 2, 3, 4, 5, 1 before this line and 2, 3, 5, 1 after it, so erasing the first
    // node returns the node of item 3.
    b.remove(&items[4].node);
    EXPECT_EQ(b.count(), 4u);
    ListNode* next = b.erase(b.begin());
    EXPECT_EQ(next, &items[3].node);
    EXPECT_EQ(b.erase_range(b.begin(), b.end()), b.end());
    EXPECT_TRUE(b.empty());
    a.splice(a.end(), b); // empty whole-list splice does nothing
    EXPECT_EQ(a.count(), 1u);
    EXPECT_TRUE(b.check());
}

} // namespace
