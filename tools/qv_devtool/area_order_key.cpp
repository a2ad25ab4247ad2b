// qv-devtool order-key <low|-> <high|->: the order key between two bounds
// ("-" is an open bound), as plain text.
#include "app/common/order_key.h"
#include "tools/qv_devtool/devtool.h"

#include <optional>
#include <string>

namespace quorvex::devtool {
namespace {

constexpr const char* kOrderKeyUsage = "order-key <low|-> <high|->";

std::optional<std::string> bound(const std::string& text) {
  if (text == "-") return std::nullopt;
  return text;
}

void runOrderKey(const Invocation& inv) {
  // The area has no command word: the first argument arrives as the command.
  if (inv.command.empty() || inv.args.size() != 1) throw DevtoolError(std::string("usage: qv-devtool ") + kOrderKeyUsage);
  const std::optional<std::string> low = bound(inv.command);
  const std::optional<std::string> high = bound(inv.args[0]);
  inv.out << indexing().generateKeyBetween(low ? Indexing::Bound(*low) : std::nullopt,
                                           high ? Indexing::Bound(*high) : std::nullopt)
          << '\n';
}

const Area orderKeyArea("order-key", kOrderKeyUsage, runOrderKey);

}  // namespace
}  // namespace quorvex::devtool
