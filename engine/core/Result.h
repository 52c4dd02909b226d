#pragma once
// The engine's way of reporting an error as a value: a Result<T> holds either a T or an error
// message. Build a failed one from `Failure{"message"}`; a successful one from the value itself
// (or `{}` for Result<void>). Asking value() of a failed result is a programming error.
// A Result is a plain value: use it from any thread, like the T it holds.

#include <optional>
#include <string>
#include <utility>

namespace engine {

// The error half of a Result; converts to any Result<T>.
struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : _value(std::move(value)) {}
  Result(Failure failure) : _error(std::move(failure.message)) {}

  bool ok() const { return _value.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; on a failed result this throws std::bad_optional_access (a programming error).
  const T& value() const& { return _value.value(); }
  T& value() & { return _value.value(); }
  T&& value() && { return std::move(_value).value(); }

  // The error message; empty on success.
  const std::string& error() const { return _error; }

 private:
  std::optional<T> _value;
  std::string _error;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : _failed(true), _error(std::move(failure.message)) {}

  bool ok() const { return !_failed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return _error; }

 private:
  bool _failed = false;
  std::string _error;
};

}  // namespace engine
