// Share links: every proxy a line decodes to encodes to a link that decodes
// to the same proxy again.
#include "fuzz/fuzz_check.h"
#include "proxy_core/core_error.h"
#include "proxy_core/share_link.h"

using namespace quorvex;
using quorvex::core::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(fuzz::text(data, size));
  for (const Json& proxy : core::decodeShareLinks(line)) {
    fuzz::check(proxy.is_object(), "a decoded proxy is not a mapping");
    std::string link;
    try {
      link = core::encodeShareLink(proxy);
    } catch (const core::CoreError& e) {
      // A proxy the link form cannot hold (no server) is refused, not mangled.
      fuzz::check(e.code() == "invalid_arguments", "unexpected failure code " + e.code() + " for " + fuzz::shown(proxy));
      continue;
    }
    const std::vector<Json> again = core::decodeShareLinks(link);
    fuzz::check(again.size() == 1, "the encoded link does not decode to one proxy: " + link);
    fuzz::check(fuzz::sameJson(proxy, again.front()),
                "proxy changes through its link " + link + ":\n" + fuzz::shown(proxy) + "\n" + fuzz::shown(again.front()));
  }
  return 0;
}
