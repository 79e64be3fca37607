// The cause of a failed system call, kept with the failure: which
// operation failed and the system's own code for why (errno on Linux,
// GetLastError on Windows, or the shell's result for a shell file
// operation). Callers map it onto their own answers and may log it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tav::platform {

enum class Operation : unsigned char {
  NONE,
  OPEN,
  READ,
  WRITE,
  FLUSH,
  SEEK,
  SET_END,
  CLOSE,
  LOOK_UP,
  LIST,
  COPY,
  MOVE,
  REMOVE,
  MAKE_FOLDER,
  LINK,
};
// "open", "make folder" and so on.
std::string_view operationName(Operation operation);

class Status {
 public:
  enum Source : unsigned char { SYSTEM, SHELL };
  // Success.
  Status() = default;
  Status(Operation operation, int code, Source source = SYSTEM)
      : operation_(operation), source_(source), code_(code) {}
  // The failure of `operation` with the calling thread's last system error.
  static Status lastError(Operation operation);

  explicit operator bool() const { return operation_ == Operation::NONE; }
  Operation operation() const { return operation_; }
  Source source() const { return source_; }
  int code() const { return code_; }
  // The system's words for the code ("Permission denied") and the code.
  std::string description() const;

 private:
  Operation operation_ = Operation::NONE;
  Source source_ = SYSTEM;
  int code_ = 0;
};

// A value, or the failure that left none: reads like std::optional, with
// the cause in status().
template <typename T>
class Result : public std::optional<T> {
 public:
  Result(T value) : std::optional<T>(std::move(value)) {}
  Result(Status failure) : status_(failure) {}
  const Status& status() const { return status_; }

 private:
  Status status_;
};

}  // namespace tav::platform
