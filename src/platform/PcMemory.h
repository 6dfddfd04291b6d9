#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace muravel::platform {

// The PC's megabyte of memory, all zero at power-on. It is taken from the
// system already zeroed (calloc), so the pages the program never touches (a
// command that draws nothing touches none) cost no resident memory; clearing
// it takes a fresh zeroed block instead of writing a megabyte of zeros.
class PcMemory {
public:
    static constexpr uint32_t kSize = 0x100000;

    PcMemory() : bytes_(fresh()) {}
    PcMemory(const PcMemory& other) : bytes_(fresh()) { std::memcpy(bytes_, other.bytes_, kSize); }
    PcMemory& operator=(const PcMemory& other) {
        if (this != &other) std::memcpy(bytes_, other.bytes_, kSize);
        return *this;
    }
    ~PcMemory() { std::free(bytes_); }

    // Every byte back to zero.
    void clear() {
        uint8_t* zeroed = fresh();
        std::free(bytes_);
        bytes_ = zeroed;
    }

    uint8_t& operator[](uint32_t address) { return bytes_[address]; }
    uint8_t operator[](uint32_t address) const { return bytes_[address]; }

private:
    static uint8_t* fresh() {
        auto* bytes = static_cast<uint8_t*>(std::calloc(kSize, 1));
        if (!bytes) throw std::bad_alloc();
        return bytes;
    }

    uint8_t* bytes_;
};

} // namespace muravel::platform
