// A fuzz input whose first bytes choose the setup: missing ones are zeros, so
// that every input, the empty one too, reaches the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <std::size_t kHeading>
class PaddedInput {
public:
    PaddedInput(const std::uint8_t* given, std::size_t size) : data_(given), size_(size) {
        if (size < kHeading) {
            std::memcpy(heading_, given, size);
            data_ = heading_;
            size_ = kHeading;
        }
    }
    PaddedInput(const PaddedInput&) = delete;
    PaddedInput& operator=(const PaddedInput&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t heading_[kHeading] = {};
    const std::uint8_t* data_;
    std::size_t size_;
};
