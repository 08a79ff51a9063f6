// Error values shared by the platform interfaces and the core.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace kvt {

// What a failing system call left behind: errno and its text (strerror).
struct SysError {
  int code = 0;
  std::string text;
};

// A failure the user can meet: what failed, where, and the system's reason.
struct Error {
  std::string what;     // e.g. "cannot open", "block does not inflate"
  std::string path;     // the file or device concerned, may be empty
  int64_t offset = -1;  // byte offset in the file or device, -1 when none applies
  SysError sys;         // the system's reason, code 0 when none

  // One line for logs and message boxes: "what: path at offset N: reason".
  std::string Message() const {
    std::string m = what;
    if (!path.empty()) m += ": " + path;
    if (offset >= 0) m += " at offset " + std::to_string(offset);
    if (!sys.text.empty()) m += ": " + sys.text;
    return m;
  }
};

// A value or the Error that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success or the Error that prevented it.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace kvt
