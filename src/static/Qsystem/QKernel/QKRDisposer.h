// Base of every engine object that registers with the heap holding it, so that freeing a
// region of that heap first destroys the objects living there. Engine objects come from
// the engine heaps through the operators below; arrays must use QKR_NEW_ARRAY.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "static/Qsystem/QSUPtrList.h"

class QKRHeap;

void* qkr_heap_new(size_t size, int32_t alignment, QKRHeap* heap);
void qkr_heap_delete(void* pointer);
inline void qkr_heap_delete_sized(void* pointer, size_t) { qkr_heap_delete(pointer); }

class QKRDisposer {
public:
    QKRDisposer();
    virtual ~QKRDisposer();
    QKRDisposer(const QKRDisposer&) = delete;
    QKRDisposer& operator=(const QKRDisposer&) = delete;

    QKRHeap* disposer_heap() const { return heap_; }

    static void* operator new(size_t size) { return qkr_heap_new(size, 8, nullptr); }
    static void* operator new(size_t size, int32_t alignment) { return qkr_heap_new(size, alignment, nullptr); }
    static void* operator new(size_t size, QKRHeap* heap, int32_t alignment) {
        return qkr_heap_new(size, alignment, heap);
    }
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* pointer) { qkr_heap_delete(pointer); }
    static void operator delete(void* pointer, int32_t) { qkr_heap_delete(pointer); }
    static void operator delete(void* pointer, QKRHeap*, int32_t) { qkr_heap_delete(pointer); }
    static void operator delete(void*, void*) {}
    // Plain array forms are refused (they panic); arrays go through QKR_NEW_ARRAY.
    static void* operator new[](size_t size);
    static void* operator new[](size_t size, int32_t alignment);
    static void* operator new[](size_t size, QKRHeap* heap, int32_t alignment);
    static void operator delete[](void* pointer) { qkr_heap_delete(pointer); }

private:
    friend class QKRHeap;
    QKRHeap* heap_;
    QSUPtrLink link_;
};

// Runs the virtual destructor, then gives the memory back to the heap that holds it.
template <typename T>
void qkr_delete_object(T* object) {
    if (object == nullptr) return;
    object->~T();
    qkr_heap_delete(object);
}

// Arrays of engine or plain objects from an engine heap.
template <typename T>
T* qkr_new_array(size_t count, QKRHeap* heap, int32_t alignment) {
    void* memory = qkr_heap_new(sizeof(T) * count, alignment, heap);
    if (memory == nullptr) return nullptr;
    T* items = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i) ::new (static_cast<void*>(items + i)) T();
    return items;
}
template <typename T>
void qkr_delete_array(T* items, size_t count) {
    if (items == nullptr) return;
    for (size_t i = count; i-- > 0;) items[i].~T();
    qkr_heap_delete(items);
}
#define QKR_NEW_ARRAY(T, count) qkr_new_array<T>((count), nullptr, 8)
#define QKR_NEW_ARRAY_ARGS(T, count, heap, alignment) qkr_new_array<T>((count), (heap), (alignment))
