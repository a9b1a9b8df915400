// Byte streams with a sticky error bit: raw reads and writes, a random-access layer, and a
// file input stream over an engine disc file. Data is read raw; callers convert it.
#pragma once

#include <cstdint>

class QKRDvdFile;

class QSUIosBase {
public:
    static constexpr uint8_t kError = 1;
    virtual ~QSUIosBase() = default;
    uint8_t state() const { return state_; }
    bool good() const { return (state_ & kError) == 0; }
    void set_state(uint8_t bits) { state_ |= bits; }
    void clear_state(uint8_t bits) { state_ &= static_cast<uint8_t>(~bits); }

protected:
    uint8_t state_ = 0;
};

class QSUInputStream : public QSUIosBase {
public:
    virtual int32_t available() = 0;
    virtual int32_t skip_bytes(int32_t count); // by reading
    virtual int32_t read_raw(void* buffer, int32_t length) = 0;

    int32_t read(void* buffer, int32_t length);
    // Reads a 16-bit length in host order and that many bytes, ended with a NUL.
    char* read_string(char* buffer);
    char* read_fixed_string(char* buffer, uint16_t length);
    // The text in a new block of the current heap, or null.
    char* read_new_string();
};

class QSUOutputStream : public QSUIosBase {
public:
    virtual int32_t available() = 0;
    virtual int32_t skip_bytes(int32_t count); // by writing zero bytes
    virtual int32_t write_raw(const void* buffer, int32_t length) = 0;
};

class QSURandomInputStream : public QSUInputStream {
public:
    int32_t available() override { return length() - position(); }
    int32_t skip_bytes(int32_t count) override; // by seeking
    virtual int32_t length() = 0;
    virtual int32_t position() = 0;
    // whence 0 from the start, 1 from the position, 2 back from the end; returns the move.
    virtual int32_t seek_to(int32_t offset, int32_t whence) = 0;

    int32_t peek(void* buffer, int32_t length);
    int32_t seek(int32_t offset, int32_t whence);
    int32_t align(int32_t alignment);
};

class QSUFileInputStream : public QSURandomInputStream {
public:
    explicit QSUFileInputStream(QKRDvdFile* file) : file_(file) {}
    int32_t read_raw(void* buffer, int32_t length) override;
    int32_t length() override;
    int32_t position() override { return static_cast<int32_t>(position_); }
    int32_t seek_to(int32_t offset, int32_t whence) override;

private:
    QKRDvdFile* file_; // borrowed; stays open for the stream's life
    uint32_t position_ = 0;
};
