#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

/// Base of every error the engine and Kiln raise; `what()` is the exact message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  const char* Message() const noexcept { return what(); }
};

/// An argument was not acceptable. `ParamName()` names it when known.
class ArgumentException : public Exception {
 public:
  explicit ArgumentException(const std::string& message, std::string paramName = {})
      : Exception(message), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const noexcept { return paramName_; }

 private:
  std::string paramName_;
};

/// A required argument was absent.
class ArgumentNullException : public ArgumentException {
 public:
  ArgumentNullException(std::string paramName, const std::string& message)
      : ArgumentException(message, std::move(paramName)) {}
};

/// Text did not have the expected form.
class FormatException : public Exception {
 public:
  using Exception::Exception;
};

/// The call is not valid in the object's current state.
class InvalidOperationException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace Engine
