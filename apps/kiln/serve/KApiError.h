#pragma once

#include <stdexcept>
#include <string>

namespace Quorvel::Kiln {

/// A request the editor's API refuses: the HTTP status and the message of the JSON error body.
class KApiError : public std::runtime_error {
 public:
  KApiError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

}  // namespace Quorvel::Kiln
