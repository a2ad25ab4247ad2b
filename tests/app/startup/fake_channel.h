// A platform plugin of the runner as the app sees it: records calls and
// answers from a table; tests raise plugin-to-app calls through it.
#pragma once

#include "host_api/host_api.h"

#include <QVariantMap>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quorvex::test {

// Calls and replies are synchronous: invoke runs the reply handler once before it returns. Tests
// fill answers and read calls directly.
class FakeChannel : public PlatformChannel {
 public:
  explicit FakeChannel(QString name) : name_(std::move(name)) {}
  QString name() const override { return name_; }
  void invoke(const QString& method, const QVariant& arguments, ChannelReplyHandler reply) override {
    // Recorded before the answer runs, so an answer that looks at calls finds its own call there.
    calls.emplace_back(method, arguments);
    const auto it = answers.find(method);
    if (it == answers.end()) {
      // A method without an entry succeeds with no value, so tests list only the answers they care
      // about.
      reply(ChannelReply::success());
      return;
    }
    // The entry is in use while it runs, so an answer must not erase or replace itself.
    reply(it->second(arguments));
  }
  void setCallHandler(ChannelCallHandler handler) override { handler_ = std::move(handler); }
  void callApp(const QString& method, const QVariant& arguments = {}) {
    // Does nothing until the app has set a handler.
    if (handler_) handler_(method, arguments);
  }
  std::vector<QString> methods() const {
    std::vector<QString> out;
    for (const auto& c : calls) out.push_back(c.first);
    return out;
  }
  int count(const QString& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.first == method;
    return n;
  }

  std::map<QString, std::function<ChannelReply(const QVariant&)>> answers;
  std::vector<std::pair<QString, QVariant>> calls;

 private:
  QString name_;
  ChannelCallHandler handler_;
};

}  // namespace quorvex::test
