// A YAML syntax error as the user reads it: "YAML error at line 3, column 5:
// <reason>", without the reader library's name. It is still the reader's
// ParserException, so code that tells syntax errors apart keeps working.
#pragma once

#include <yaml-cpp/exceptions.h>

#include <string>

namespace quorvex {

class YamlSyntaxError : public YAML::ParserException {
 public:
  explicit YamlSyntaxError(const YAML::Exception& e) : YAML::ParserException(e.mark, e.msg), text_(describe(e)) {}
  const char* what() const noexcept override { return text_.c_str(); }

  // The text for any error of the reader; positions count from 1.
  static std::string describe(const YAML::Exception& e) {
    if (e.mark.is_null()) return "YAML error: " + e.msg;
    return "YAML error at line " + std::to_string(e.mark.line + 1) + ", column " + std::to_string(e.mark.column + 1) +
           ": " + e.msg;
  }

 private:
  std::string text_;
};

}  // namespace quorvex
