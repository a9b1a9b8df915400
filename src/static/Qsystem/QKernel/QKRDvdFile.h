// Engine files over the disc: one read at a time per file, completion through the file's
// own message queue; read_full retries a bounded number of times.
#pragma once

#include <atomic>
#include <cstdint>

#include "console/os/os_types.h"
#include "static/Qsystem/QKernel/QKRHeap.h"
#include "static/Qsystem/QSUPtrList.h"

class QKRFile : public QKRDisposer {
public:
    virtual bool open_by_path(const char* path) = 0;
    virtual bool close_file() = 0;
    virtual int32_t read_bytes_at(void* buffer, int32_t length, int32_t offset) = 0;
    virtual int32_t write_bytes_at(const void* buffer, int32_t length, int32_t offset) = 0;
    virtual int32_t length() = 0;

    bool is_open() const { return open_; }
    // Reads until exactly `length` bytes came back, waiting a retrace between attempts; gives
    // up after kDiscReadAttempts and returns the last result.
    int32_t read_full(void* buffer, int32_t length, int32_t offset);

protected:
    bool open_ = false;
};

class QKRDvdFile : public QKRFile {
public:
    QKRDvdFile();
    explicit QKRDvdFile(int32_t entry);
    explicit QKRDvdFile(const char* path);
    ~QKRDvdFile() override;

    bool open_by_path(const char* path) override;
    virtual bool open_by_entry(int32_t entry);
    bool close_file() override;
    int32_t read_bytes_at(void* buffer, int32_t length, int32_t offset) override;
    int32_t write_bytes_at(const void*, int32_t, int32_t) override { return -1; }
    int32_t length() override { return static_cast<int32_t>(length_); }

    OSMutexObject* aram_mutex() { return &aram_mutex_; }
    std::atomic<OSThreadObject*>& aram_user() { return aram_user_; }

    static QSUPtrList open_list;

private:
    static void read_done(int32_t result, void* context);
    void init();

    OSMutexObject read_mutex_;
    OSMutexObject aram_mutex_;
    std::atomic<OSThreadObject*> aram_user_{nullptr};
    void* handle_ = nullptr;
    uint32_t length_ = 0;
    OSMessageQueueObject done_queue_;
    OSMessage done_slot_[1];
    std::atomic<OSThreadObject*> reader_{nullptr};
    QSUPtrLink open_link_;
};
