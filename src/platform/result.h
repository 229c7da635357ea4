#pragma once
// A small expected-style result for recoverable failures: a value, or an error text that
// names what failed and why (and the errno behind it, when there was one).

#include <optional>
#include <string>
#include <utility>

namespace tallimo {

// The failure half of a result. errorNumber is the errno of a failed system call, 0 when
// the failure is not one (a malformed line, a value out of range).
struct Failure {
    std::string message;
    int errorNumber = 0;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}              // NOLINT: implicit by design
    Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    T& Value() { return *value_; }
    const T& Value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Only when !Ok().
    const std::string& Error() const { return failure_.message; }
    int ErrorNumber() const { return failure_.errorNumber; }
    const Failure& GetFailure() const { return failure_; }

  private:
    std::optional<T> value_;
    Failure failure_;
};

// The result of an operation that gives nothing back but may fail.
class [[nodiscard]] Status {
  public:
    Status() = default;                                                       // success
    Status(Failure failure) : failed_(true), failure_(std::move(failure)) {}  // NOLINT

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return failure_.message; }
    int ErrorNumber() const { return failure_.errorNumber; }
    const Failure& GetFailure() const { return failure_; }

  private:
    bool failed_ = false;
    Failure failure_;
};

}  // namespace tallimo
