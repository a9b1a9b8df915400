// The engine's intrusive pointer list: each member object embeds a link that names the object
// and the one list it belongs to.
#pragma once

#include <cstdint>

class QSUPtrList;

class QSUPtrLink {
public:
    explicit QSUPtrLink(void* object = nullptr) { init(object); }
    ~QSUPtrLink() { unlink(); }
    QSUPtrLink(const QSUPtrLink&) = delete;
    QSUPtrLink& operator=(const QSUPtrLink&) = delete;

    void init(void* object);
    // Leaves its list, if any.
    void unlink();

    void* object() const { return object_; }
    template <typename T>
    T* object_as() const {
        return static_cast<T*>(object_);
    }
    QSUPtrList* list() const { return list_; }
    QSUPtrLink* prev() const { return prev_; }
    QSUPtrLink* next() const { return next_; }

private:
    friend class QSUPtrList;
    void* object_;
    QSUPtrList* list_;
    QSUPtrLink* prev_;
    QSUPtrLink* next_;
};

class QSUPtrList {
public:
    QSUPtrList() { init(); }
    ~QSUPtrList() { release_links(); }
    QSUPtrList(const QSUPtrList&) = delete;
    QSUPtrList& operator=(const QSUPtrList&) = delete;

    void init();
    // Every member forgets this list (links are not freed); returns how many there were.
    uint32_t release_links();

    // A link of another list is moved. False when it cannot leave that list.
    bool append(QSUPtrLink* link);
    bool prepend(QSUPtrLink* link);
    // Before the first link: prepend; before null: append; before a link of another list: false.
    bool insert(QSUPtrLink* before, QSUPtrLink* link);
    // False when the link is not a member of this list.
    bool remove(QSUPtrLink* link);
    QSUPtrLink* nth(uint32_t index) const;

    QSUPtrLink* first() const { return first_; }
    QSUPtrLink* last() const { return last_; }
    uint32_t count() const { return count_; }

private:
    void set_first(QSUPtrLink* link);
    bool take(QSUPtrLink* link); // leaves its old list; false when that fails

    QSUPtrLink* first_;
    QSUPtrLink* last_;
    uint32_t count_;
};
