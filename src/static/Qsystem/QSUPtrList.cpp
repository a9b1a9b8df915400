/*
 * Implements a doubly linked list whose nodes live inside the member objects, so nothing is
 * allocated and no object is freed. A link's list_ field decides membership: adding first takes
 * the link out of the list it names, and remove refuses a link that names another. That keeps a
 * link in at most one list at a time.
 */
#include "static/Qsystem/QSUPtrList.h"

void QSUPtrLink::init(void* object) {
    object_ = object;
    list_ = nullptr;
    prev_ = nullptr;
    next_ = nullptr;
}

void QSUPtrLink::unlink() {
    if (list_ != nullptr) list_->remove(this);
}

void QSUPtrList::init() {
    first_ = nullptr;
    last_ = nullptr;
    count_ = 0;
}

// After this a link that outlives the list can still be destroyed or added elsewhere, because its
// unlink finds no list.
uint32_t QSUPtrList::release_links() {
    const uint32_t n = count_;
    for (QSUPtrLink* link = first_; link != nullptr;) {
        QSUPtrLink* next = link->next_;
        link->list_ = nullptr;
        link->prev_ = nullptr;
        link->next_ = nullptr;
        link = next;
    }
    init();
    return n;
}

void QSUPtrList::set_first(QSUPtrLink* link) {
    link->list_ = this;
    link->prev_ = nullptr;
    link->next_ = nullptr;
    first_ = link;
    last_ = link;
    count_ = 1;
}

bool QSUPtrList::take(QSUPtrLink* link) { return link->list_ == nullptr || link->list_->remove(link); }

bool QSUPtrList::append(QSUPtrLink* link) {
    // Leaving comes before the count is read. Appending the only member of this list again drops
    // the count to 0, so set_first rebuilds the list from it.
    if (link == nullptr || !take(link)) return false;
    if (count_ == 0) {
        set_first(link);
        return true;
    }
    link->list_ = this;
    link->prev_ = last_;
    link->next_ = nullptr;
    last_->next_ = link;
    last_ = link;
    ++count_;
    return true;
}

bool QSUPtrList::prepend(QSUPtrLink* link) {
    if (link == nullptr || !take(link)) return false;
    if (count_ == 0) {
        set_first(link);
        return true;
    }
    link->list_ = this;
    link->prev_ = nullptr;
    link->next_ = first_;
    first_->prev_ = link;
    first_ = link;
    ++count_;
    return true;
}

bool QSUPtrList::insert(QSUPtrLink* before, QSUPtrLink* link) {
    if (before == first_) return prepend(link);
    if (before == nullptr) return append(link);
    if (link == nullptr || before->list_ != this || before == link) return false;
    if (!take(link)) return false;
    QSUPtrLink* prev = before->prev_;
    link->list_ = this;
    link->prev_ = prev;
    link->next_ = before;
    prev->next_ = link;
    before->prev_ = link;
    ++count_;
    return true;
}

bool QSUPtrList::remove(QSUPtrLink* link) {
    if (link == nullptr || link->list_ != this) return false;
    // The only member has no neighbours, so this case is split off before the ones that follow
    // next_ or prev_.
    if (count_ == 1) {
        first_ = nullptr;
        last_ = nullptr;
    } else if (link == first_) {
        first_ = link->next_;
        first_->prev_ = nullptr;
    } else if (link == last_) {
        last_ = link->prev_;
        last_->next_ = nullptr;
    } else {
        link->prev_->next_ = link->next_;
        link->next_->prev_ = link->prev_;
    }
    link->list_ = nullptr;
    link->prev_ = nullptr;
    link->next_ = nullptr;
    --count_;
    return true;
}

QSUPtrLink* QSUPtrList::nth(uint32_t index) const {
    if (index >= count_) return nullptr;
    QSUPtrLink* link = first_;
    while (index-- > 0) link = link->next_;
    return link;
}
