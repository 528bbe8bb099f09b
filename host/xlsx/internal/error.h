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
  // A failure at a line of the part: the message reads "line N: detail".
  LoadError(std::string part, int line, std::string detail)
      : std::runtime_error("line " + std::to_string(line) + ": " + detail),
        part_(std::move(part)), line_(line), detail_(std::move(detail)) {}
  // The part name without its leading "/", or "" when the package as a whole failed.
  const std::string& part() const { return part_; }
  void set_part(std::string p) { part_ = std::move(p); }
  // The line of a failure at a line (0 for other failures) and its message without the line.
  int line() const { return line_; }
  const std::string& detail() const { return detail_; }
  // The same failure with its line moved down by `lines` (text read before the failing reader
  // started); other failures come back unchanged.
  LoadError MovedDown(int lines) const {
    if (line_ == 0) return *this;
    return LoadError(part_, line_ + lines, detail_);
  }

 private:
  std::string part_;
  int line_ = 0;
  std::string detail_;
};

}  // namespace qg::xlsx::detail
