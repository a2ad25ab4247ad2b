// A core for tests that speaks a toy link form, "x://TYPE/NAME/SERVER/PORT"
// (and "/PASSWORD" when reading):
// a link carries those four keys and nothing else, "direct" proxies have
// none, and a proxy whose server is "bad" is refused with a message that
// quotes its password. Answers can be made short to play a broken core.
#pragma once

#include "app/core/core_handler.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <string>
#include <vector>

namespace quorvex::testing_support {

class LinkCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    calls.push_back(method);
    Json answer = Json::array();
    if (method == CoreMethod::shareLinkEncode) {
      for (const Json& p : arguments["proxies"]) answer.push_back(linkOf(p));
    } else if (method == CoreMethod::shareLinkDecode) {
      for (const Json& l : arguments["lines"]) answer.push_back(decode(l.get<std::string>()));
      decodedLines.push_back(arguments["lines"].get<std::vector<std::string>>());
    } else if (method == CoreMethod::proxyValidate) {
      const Json& proxies = arguments["proxies"];
      validated.push_back(proxies);
      for (std::size_t i = 0; i < proxies.size(); ++i)
        if (proxies[i].value("server", "") == "bad")
          answer.push_back({{"index", i}, {"message", "cannot dial with password " + proxies[i].value("password", "")}});
      if (validateIndexOutOfRange) answer.push_back({{"index", proxies.size()}, {"message", "stray"}});
    } else {
      return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
    }
    if (shortAnswers && answer.is_array() && !answer.empty() && method != CoreMethod::proxyValidate)
      answer.erase(answer.size() - 1);
    return Task<CoreResult>::fromValue(CoreResult{answer, {}});
  }

  static std::string linkOf(const Json& p) {
    if (p.value("type", "") == "direct") return "";
    return "x://" + p.value("type", "") + "/" + p.value("name", "") + "/" + p.value("server", "") + "/" +
           std::to_string(p.value("port", 0));
  }
  static std::vector<Json> decode(const std::string& link) {
    const QString text = QString::fromStdString(link);
    if (!text.startsWith("x://")) return {};
    std::vector<Json> out;
    // "+" joins several proxies in one line.
    for (const QString& one : text.mid(4).split('+')) {
      const QStringList parts = one.split('/');
      if (parts.size() != 4 && parts.size() != 5) return {};
      Json p{{"name", parts[1].toStdString()},
             {"type", parts[0].toStdString()},
             {"server", parts[2].toStdString()},
             {"port", parts[3].toLongLong()}};
      if (parts.size() == 5) p["password"] = parts[4].toStdString();
      out.push_back(std::move(p));
    }
    return out;
  }
  int count(CoreMethod m) const { return int(std::count(calls.begin(), calls.end(), m)); }

  std::vector<CoreMethod> calls;
  std::vector<std::vector<std::string>> decodedLines;
  std::vector<Json> validated;
  bool shortAnswers = false;
  bool validateIndexOutOfRange = false;
};

}  // namespace quorvex::testing_support
