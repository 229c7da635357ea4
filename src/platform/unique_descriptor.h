#pragma once
// A file descriptor with one owner: closed once, when the owner goes or is given another.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tallimo {

class UniqueDescriptor {
  public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
    UniqueDescriptor(UniqueDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.descriptor_, -1));
        }
        return *this;
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
    ~UniqueDescriptor() { Reset(); }

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }

    // Closes now and gives close's own errno, 0 when it succeeded (a deferred write error
    // shows up only here).
    int Close() {
        if (descriptor_ < 0) {
            return 0;
        }
        const int descriptor = std::exchange(descriptor_, -1);
        return ::close(descriptor) == 0 ? 0 : errno;
    }

    void Reset(int descriptor = -1) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

  private:
    int descriptor_ = -1;
};

}  // namespace tallimo
