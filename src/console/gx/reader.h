// Bounds-checked big-endian reader over a byte range it does not own. Every read checks the
// remaining length first; an overrun is fatal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vantor {

// Spans and strings it returns point into the original range, so that range must outlive them as
// well as the reader.
class Reader {
public:
    Reader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

    uint8_t read_u8() {
        require(1);
        return data_[offset_++];
    }
    uint16_t read_u16() {
        require(2);
        // The first byte is the high one: 0x12, 0x34 reads as 0x1234.
        uint16_t v = static_cast<uint16_t>(data_[offset_] << 8 | data_[offset_ + 1]);
        offset_ += 2;
        return v;
    }
    uint32_t read_u32() { return read_be<uint32_t>(); }
    uint64_t read_u64() { return read_be<uint64_t>(); }
    float read_f32() { return std::bit_cast<float>(read_u32()); }
    // A 16-bit length comes first, then that many bytes with no terminator expected.
    std::string_view read_string() {
        uint16_t length = read_u16();
        auto bytes = read_bytes(length);
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
    std::span<const uint8_t> read_bytes(uint64_t n) {
        require(n);
        std::span<const uint8_t> s(data_ + offset_, n);
        offset_ += n;
        return s;
    }
    void skip(uint64_t n) {
        require(n);
        offset_ += n;
    }

    // Cannot wrap, since the offset moves forward only after a length check.
    uint64_t remaining() const { return size_ - offset_; }
    uint64_t offset() const { return offset_; }
    uint64_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

private:
    template <typename T>
    T read_be() {
        require(sizeof(T));
        T v;
        // Copied because the offset need not be aligned for T. The swaps that follow assume a
        // little-endian host and a T of 4 or 8 bytes.
        std::memcpy(&v, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        if constexpr (sizeof(T) == 4) {
            return __builtin_bswap32(v);
        } else {
            return __builtin_bswap64(v);
        }
    }
    void require(uint64_t need) const {
        // Subtracting from the size, rather than adding to the offset, keeps a huge `need` from
        // wrapping past the check.
        if (offset_ > size_ || size_ - offset_ < need) overrun(need);
    }
    [[noreturn]] void overrun(uint64_t need) const;

    const uint8_t* data_;
    uint64_t size_;
    uint64_t offset_ = 0;
};

} // namespace vantor
