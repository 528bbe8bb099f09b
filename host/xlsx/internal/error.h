// The reader's internal failure: one message, with the part it concerns. Thrown inside the
// reader only; LoadWorkbook turns it into its result.
#pragma once

#include <stdexcept>
#include <string>

namespace qg::xlsx::detail {

class LoadError : public std::runtime_error {
 public:
  LoadError(std::string part, const std::string& what)
      : std::runtime_error(what), part_(std::move(part)) {}
  // The part name without its leading "/", or "" when the package as a whole failed.
  const std::string& part() const { return part_; }
  void set_part(std::string p) { part_ = std::move(p); }

 private:
  std::string part_;
};

}  // namespace qg::xlsx::detail
