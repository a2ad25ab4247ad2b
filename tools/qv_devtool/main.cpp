#include "tools/qv_devtool/devtool.h"

#include <QCoreApplication>

#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace quorvex::devtool {
namespace {

struct Entry {
  std::string usage;
  Handler handler;
};

std::map<std::string, Entry>& areas() {
  static std::map<std::string, Entry> instance;
  return instance;
}

}  // namespace

Area::Area(const char* name, const char* usage, Handler handler) {
  areas()[name] = Entry{usage, std::move(handler)};
}

std::string Invocation::readAll() const {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

nlohmann::ordered_json Invocation::readJson() const {
  const std::string text = readAll();
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw DevtoolError(std::string("standard input is not JSON: ") + e.what());
  }
}

void Invocation::writeJson(const nlohmann::ordered_json& value) const {
  out << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void Invocation::expectArgs(std::size_t min, std::size_t max, const char* usage) const {
  if (args.size() < min || args.size() > max) throw DevtoolError(std::string("usage: qv-devtool ") + usage);
}

}  // namespace quorvex::devtool

int main(int argc, char** argv) {
  using namespace quorvex::devtool;
  QCoreApplication app(argc, argv);
  auto usage = [] {
    std::ostringstream s;
    s << "usage: qv-devtool <area> <command> [args]\n";
    for (const auto& [name, entry] : areas()) s << "  " << entry.usage << '\n';
    return s.str();
  };
  if (argc < 2) {
    std::cerr << usage();
    return 1;
  }
  const auto it = areas().find(argv[1]);
  if (it == areas().end()) {
    std::cout << "error: unknown area: " << argv[1] << '\n';
    return 1;
  }
  Invocation inv{argc > 2 ? argv[2] : "", {}, std::cin, std::cout};
  for (int i = 3; i < argc; ++i) inv.args.emplace_back(argv[i]);
  try {
    it->second.handler(inv);
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << '\n';
    return 1;
  }
  std::cout.flush();
  return 0;
}
