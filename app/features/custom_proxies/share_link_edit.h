// The custom proxies edited as share-link text, one link a line: which
// lines still stand for a stored proxy, which are new or changed, and the
// list the edited text makes. Lines are matched by their exact trimmed
// text; the core is asked only about the others (decodeShareLinks), and
// settings a link cannot carry survive on the proxy a changed line replaces.
#pragma once

#include "app/common/task.h"
#include "app/models/custom_proxy.h"
#include "app/models/json.h"
#include "app/models/ordered.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

class CoreHandlerInterface;

struct ShareLinkEntry {
  // Index into the proxies of the edit: the unchanged proxy this line stands for.
  std::optional<std::size_t> kept;
  // 1-based, empty lines counted.
  int line = 0;
  // Trimmed.
  std::string link;
  bool operator==(const ShareLinkEntry&) const = default;
};

// Line number -> the proxy maps the core read from it, in the core's order.
using DecodedLinks = std::map<int, std::vector<Json>>;
// Proxy id -> the one proxy map its old link decodes to.
using UnlinkedForms = std::map<Int, Json>;

class ShareLinkEdit {
 public:
  // The non-empty links joined by "\n".
  static std::string textOf(const std::vector<std::string>& links);
  // `links[i]` is the link of `proxies[i]` (empty when it has none); throws
  // std::invalid_argument when the two lists differ in length.
  static ShareLinkEdit read(std::string_view text, std::vector<std::string> links, std::vector<CustomProxy> proxies);

  const std::vector<CustomProxy>& proxies() const { return proxies_; }
  const std::vector<std::string>& links() const { return links_; }
  const std::vector<ShareLinkEntry>& entries() const { return entries_; }

  // New and changed lines, in text order.
  std::vector<ShareLinkEntry> pending() const;
  // Proxy id -> old link, for the proxies with a link that no line keeps.
  OrderedMap<Int, std::string> droppedLinks() const;

  // The new list; `newId` gives ids to proxies that replace none. Throws
  // std::invalid_argument when a pending line has no decoded proxies.
  std::vector<CustomProxy> apply(const DecodedLinks& decoded, const std::set<std::string>& groupNames,
                                 const UnlinkedForms& unlinked, const std::function<Int()>& newId) const;

 private:
  std::vector<CustomProxy> proxies_;
  std::vector<std::string> links_;
  std::vector<ShareLinkEntry> entries_;
};

// Decodes the pending lines in one call and validates what they yield in
// one more. Fails with a MessageException naming the first line that yields
// no proxy or holds a proxy the core refuses ("Line N: ..."); an answer
// that does not fit the request (a list of another length, an index out of
// range) fails as a CoreMethodException. No pending lines: no call.
Task<DecodedLinks> decodeShareLinks(CoreHandlerInterface& core, std::vector<ShareLinkEntry> pending);

// Proxy id -> the single proxy map of its old link, for the dropped links;
// a link that yields none or several is left out. No dropped links: no call.
Task<UnlinkedForms> decodeUnlinkedForms(CoreHandlerInterface& core, OrderedMap<Int, std::string> dropped);

// One link a proxy, in order; fails when the core answers another count.
Task<std::vector<std::string>> encodeShareLinks(CoreHandlerInterface& core, const std::vector<CustomProxy>& proxies);

// The single-link quick edit of one proxy: decodes `text` together with the
// proxy's current link (when not empty) and answers the proxy to store,
// keeping what the current link cannot carry. Fails with a MessageException
// when the text yields no proxy or more than one.
Task<Json> decodeSingleShareLink(CoreHandlerInterface& core, std::string text, std::string currentLink,
                                 Json currentDefinition);

// A core message with the credentials of `proxies` and the user parts of
// `links` replaced by "***", so that it can be shown and logged.
std::string withoutSecrets(std::string message, const std::vector<Json>& proxies,
                           const std::vector<std::string>& links = {});

}  // namespace quorvex
