// Registry of qv-devtool areas. Usage: qv-devtool <area> <command> [args].
// An area file defines a handler and registers it with a static Area object;
// the handler writes its answer to `out` and throws DevtoolError (or any
// std::exception) on failure, which main prints as "error: <message>", exit 1.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::devtool {

struct DevtoolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Invocation {
  std::string command;            // the word after the area
  std::vector<std::string> args;  // the words after the command
  std::istream& in;
  std::ostream& out;

  // Whole standard input as text.
  std::string readAll() const;
  // Standard input parsed as JSON, keys in their written order.
  nlohmann::ordered_json readJson() const;
  // Writes compact JSON and a newline.
  void writeJson(const nlohmann::ordered_json& value) const;
  // Fails unless there are between min and max arguments.
  void expectArgs(std::size_t min, std::size_t max, const char* usage) const;
};

using Handler = std::function<void(const Invocation&)>;

struct Area {
  Area(const char* name, const char* usage, Handler handler);
};

}  // namespace quorvex::devtool
