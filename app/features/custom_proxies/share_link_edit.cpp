/*
 * Turns a text of share links, one per line, into a new list of proxies while keeping what the
 * links did not change. ShareLinkEdit::read matches lines to existing proxies by their encoded
 * link. The lines left over go through decodeShareLinks, and the links no longer present through
 * decodeUnlinkedForms. apply then merges both answers into the list without calling the core.
 * Errors from validation name the line and have credentials masked first.
 */
#include "app/features/custom_proxies/share_link_edit.h"

#include "app/common/app_exception.h"
#include "app/common/text_helpers.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/features/custom_proxies/proxy_field_rules.h"
#include "app/features/import/proxy_import.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/proxy_verdicts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace quorvex {

namespace {

std::string lineIssue(int line, const std::string& message) {
  return currentAppLocalizations().lineIssueTip(line, QString::fromStdString(message)).toStdString();
}

std::string linksInvalidText() { return currentAppLocalizations().shareLinksInvalid().toStdString(); }

// Ends the operation when an answer does not fit its request. The code after each check indexes by
// position and relies on this not returning.
[[noreturn]] void badAnswer(const std::string& method, const std::string& what) {
  throw CoreMethodException("bad_result", "Core answered " + method + " with " + what);
}

void replaceAll(std::string& text, const std::string& secret) {
  // An empty search text matches at every position, so the loop would insert masks without end.
  if (secret.empty()) return;
  static const std::string mask = "***";
  // Continues behind the inserted mask. A secret of "*" would otherwise be found again inside
  // "***" forever.
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + mask.size()))
    text.replace(at, secret.size(), mask);
}

// Credential values anywhere in a proxy map (nested settings too).
void collectSecrets(const Json& proxy, std::vector<std::string>& out) {
  // Reads the map in two passes: through the known fields, which reach nested settings by their
  // paths, then through fixed keys at the top level. Anything but an object has nothing to
  // collect.
  if (!proxy.is_object()) return;
  const CustomProxy p = CustomProxy::fromDefinition(proxy, 0);
  for (ProxyField f : enumValues<ProxyField>()) {
    // Either test is enough: isCredential covers fields such as username, the kind covers secrets
    // outside that list.
    if (!isCredential(f) && kindOf(f) != ProxyFieldKind::secret) continue;
    const Json v = p.valueOf(f);
    // Numbers are taken as text too, because a numeric password would appear in a message as its
    // digits.
    if (v.is_string() || v.is_number()) out.push_back(json::textForm(v));
  }
  for (const char* key : {"password", "network-secret", "auth", "token", "private-key", "pre-shared-key"}) {
    const auto it = proxy.find(key);
    if (it != proxy.end() && (it->is_string() || it->is_number())) out.push_back(json::textForm(*it));
  }
}

// The user part of a link ("scheme://USER@host...") and every query value
// whose name looks like a secret.
void collectLinkSecrets(const std::string& link, std::vector<std::string>& out) {
  // Works on the raw text without decoding, so it also copes with links the core refuses. Without
  // "://" nothing is collected.
  const std::size_t scheme = link.find("://");
  if (scheme == std::string::npos) return;
  const std::size_t start = scheme + 3;
  const std::size_t end = link.find_first_of("/?#", start);
  const std::size_t at = link.rfind('@', end == std::string::npos ? link.size() : end);
  if (at != std::string::npos && at > start) out.push_back(link.substr(start, at - start));
  // A whole base64 body ("vmess://eyJ...") holds everything in one piece.
  if (at == std::string::npos || at < start) {
    const std::string body = link.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The dot rules out bodies like "example.com:443", and the length spares short words that
    // could occur in any message.
    if (body.size() > 16 && body.find('.') == std::string::npos) out.push_back(body);
  }
  const std::size_t query = link.find('?', start);
  if (query == std::string::npos) return;
  std::size_t pos = query + 1;
  // Goes through the name=value pairs: "?a=1&token=x#n" gives the pairs "a=1" and "token=x", and
  // the second value is collected.
  while (pos < link.size()) {
    std::size_t amp = link.find_first_of("&#", pos);
    if (amp == std::string::npos) amp = link.size();
    const std::string pair = link.substr(pos, amp - pos);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos) {
      std::string name = pair.substr(0, eq);
      // Lowercased so that "Password" matches as well. The unsigned char parameter matters,
      // because tolower is undefined for negative values.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      const bool secret = name.find("pass") != std::string::npos || name.find("key") != std::string::npos ||
                          name.find("secret") != std::string::npos || name.find("auth") != std::string::npos ||
                          name.find("token") != std::string::npos || name == "pbk" || name == "uuid";
      if (secret) out.push_back(pair.substr(eq + 1));
    }
    // A '#' starts the fragment, usually the proxy's name, which is not searched for secrets.
    if (amp >= link.size() || link[amp] == '#') break;
    pos = amp + 1;
  }
}

}  // namespace

std::string withoutSecrets(std::string message, const std::vector<Json>& proxies,
                           const std::vector<std::string>& links) {
  std::vector<std::string> secrets;
  for (const Json& p : proxies) collectSecrets(p, secrets);
  for (const std::string& l : links) collectLinkSecrets(l, secrets);
  // Longest first, so a secret that holds another is masked whole.
  std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  // With "abc" and "abcdef" in the other order, "abcdef" would become "***def" and show the rest
  // of the longer secret.
  for (const std::string& s : secrets) replaceAll(message, s);
  return message;
}

// Proxies without a link leave no blank line, so a line's number need not match the proxy's
// position in the list.
std::string ShareLinkEdit::textOf(const std::vector<std::string>& links) {
  std::string out;
  for (const std::string& l : links) {
    if (l.empty()) continue;
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// Each non-blank line becomes an entry; kept holds the index of the proxy whose link it equals and
// stays empty for a new or changed line. The two lists are parallel, hence the size check.
ShareLinkEdit ShareLinkEdit::read(std::string_view text, std::vector<std::string> links,
                                  std::vector<CustomProxy> proxies) {
  if (links.size() != proxies.size()) throw std::invalid_argument("one link per proxy");
  ShareLinkEdit edit;
  edit.proxies_ = std::move(proxies);
  // Moved in before the queues are built: their keys are views into these strings, which must not
  // move or change while the map is in use.
  edit.links_ = std::move(links);
  // Proxies that encode to the same link share one queue, in list order.
  std::unordered_map<std::string_view, std::deque<std::size_t>> queues;
  queues.reserve(edit.links_.size());
  // A proxy without a link can't be matched by any line; apply places it by its neighbours
  // instead.
  for (std::size_t i = 0; i < edit.links_.size(); ++i)
    if (!edit.links_[i].empty()) queues[edit.links_[i]].push_back(i);
  int line = 0;
  std::size_t pos = 0;
  // The <= lets a last line without a newline through. When nl is the text's end, pos becomes size
  // + 1 and the loop stops; an empty text is one blank line without an entry. Blank lines still
  // count, so line numbers match what the user sees.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    ++line;
    std::string trimmed = trimText(text.substr(pos, nl - pos));
    if (!trimmed.empty()) {
      ShareLinkEntry entry;
      entry.line = line;
      // Taking the index off the queue keeps a proxy from being used twice. If two proxies share a
      // link that stands in the text three times, the third line is left pending.
      if (auto it = queues.find(trimmed); it != queues.end() && !it->second.empty()) {
        entry.kept = it->second.front();
        it->second.pop_front();
      }
      entry.link = std::move(trimmed);
      edit.entries_.push_back(std::move(entry));
    }
    pos = nl + 1;
  }
  return edit;
}

std::vector<ShareLinkEntry> ShareLinkEdit::pending() const {
  std::vector<ShareLinkEntry> out;
  for (const auto& e : entries_)
    if (!e.kept) out.push_back(e);
  return out;
}

// These proxies have a link but no line any more. They are keyed by id because apply looks up the
// decoded forms by the replaced proxy's id.
OrderedMap<Int, std::string> ShareLinkEdit::droppedLinks() const {
  std::vector<bool> kept(proxies_.size(), false);
  for (const auto& e : entries_)
    if (e.kept) kept[*e.kept] = true;
  OrderedMap<Int, std::string> out;
  for (std::size_t i = 0; i < proxies_.size(); ++i)
    if (!links_[i].empty() && !kept[i]) out.appendNew(proxies_[i].id, links_[i]);
  return out;
}

// Needs a decoded, non-empty answer for every pending line and throws otherwise. The result
// follows the order of the lines, and a line that decodes to several proxies puts them in sequence
// at its place.
std::vector<CustomProxy> ShareLinkEdit::apply(const DecodedLinks& decoded, const std::set<std::string>& groupNames,
                                              const UnlinkedForms& unlinked, const std::function<Int()>& newId) const {
  std::vector<bool> kept(proxies_.size(), false);
  for (const auto& e : entries_)
    if (e.kept) kept[*e.kept] = true;

  // A later proxy of the same name takes the name's place.
  std::unordered_map<std::string, std::size_t> replaceable;
  // Proxies about to disappear, by name: a decoded proxy with the same name is treated as an edit
  // of the old one and inherits its id.
  for (std::size_t i = 0; i < proxies_.size(); ++i)
    if (!links_[i].empty() && !kept[i]) replaceable[proxies_[i].name()] = i;

  TakenNames taken(reservedProxyNames().begin(), reservedProxyNames().end());
  taken.insert(groupNames.begin(), groupNames.end());
  // Names of proxies that stay are taken. Those of replaceable ones are left out, so that an
  // edited link can keep its name.
  for (std::size_t i = 0; i < proxies_.size(); ++i)
    if (links_[i].empty() || kept[i]) taken.insert(proxies_[i].name());

  // Proxies without a link stay after their nearest kept neighbour above.
  std::vector<CustomProxy> front;
  std::unordered_map<std::size_t, std::vector<std::size_t>> after;
  std::optional<std::size_t> anchor;
  // With A kept, B unlinked, C dropped and D unlinked, both B and D follow A, since a dropped
  // proxy does not move the anchor. Without a kept proxy above, they go to the front.
  for (std::size_t i = 0; i < proxies_.size(); ++i) {
    if (links_[i].empty()) {
      if (anchor) after[*anchor].push_back(i);
      else front.push_back(proxies_[i]);
    } else if (kept[i]) {
      anchor = i;
    }
  }

  std::vector<CustomProxy> out = std::move(front);
  out.reserve(proxies_.size() + entries_.size());
  for (const auto& e : entries_) {
    if (e.kept) {
      out.push_back(proxies_[*e.kept]);
      if (auto it = after.find(*e.kept); it != after.end())
        for (std::size_t i : it->second) out.push_back(proxies_[i]);
      continue;
    }
    const auto lineIt = decoded.find(e.line);
    if (lineIt == decoded.end() || lineIt->second.empty())
      throw std::invalid_argument("line " + std::to_string(e.line) + " was not decoded");
    for (const Json& map : lineIt->second) {
      const std::string name = linkProxyName(map);
      std::optional<std::size_t> replaced;
      // A name already in use can't mean a replacement, so the lookup is skipped and freeProxyName
      // picks the name.
      if (!taken.count(name)) {
        if (auto it = replaceable.find(name); it != replaceable.end()) {
          replaced = it->second;
          // Each old proxy is replaced at most once; a second decoded proxy of that name gets a
          // new id.
          replaceable.erase(it);
        }
      }
      const std::string finalName = freeProxyName(name, taken);
      // An answer that is no object becomes an empty one, because assigning a key on most other
      // JSON values throws.
      Json definition = map.is_object() ? map : Json::object();
      definition["name"] = finalName;
      CustomProxy next;
      if (replaced) {
        const CustomProxy& old = proxies_[*replaced];
        // Carries over settings the link does not express, and only with the old link's decoded
        // form at hand and the same type on both sides, as settings of another type would not fit.
        if (auto u = unlinked.find(old.id); u != unlinked.end()) {
          const auto t = definition.find("type");
          const auto oldType = old.definition.find("type");
          if (t != definition.end() && oldType != old.definition.end() && *t == *oldType)
            definition = state::withUnlinkedFields(definition, u->second, old.definition);
        }
        // Keeping the id lets whatever refers to the proxy by id still find it after the edit.
        // Options still empty in the old record stay empty rows.
        next.id = old.id;
        for (ProxyField f : old.emptyOptions)
          if (old.valueOf(f).is_null()) next.emptyOptions.insert(f);
      } else {
        next.id = newId();
      }
      next.definition = std::move(definition);
      // A decoded proxy carries no stored order, not even that of the one it replaces; kept
      // proxies are copied with theirs.
      next.order = std::nullopt;
      out.push_back(std::move(next));
    }
  }
  return out;
}

// Decodes all pending lines in one call and validates all results in a second. A failure throws,
// so the caller never gets a partial result. pending is taken by value and so outlives the
// suspensions.
Task<DecodedLinks> decodeShareLinks(CoreHandlerInterface& core, std::vector<ShareLinkEntry> pending) {
  DecodedLinks out;
  if (pending.empty()) co_return out;
  std::vector<std::string> links;
  links.reserve(pending.size());
  for (const auto& e : pending) links.push_back(e.link);
  auto decoding = core.decodeShareLinks(links);
  std::vector<std::vector<Json>> answer = co_await decoding;
  if (answer.size() != pending.size())
    badAnswer("shareLink.decode", std::to_string(answer.size()) + " results for " + std::to_string(pending.size()) +
                                      " links");
  // The first line in text order without a proxy is the one reported.
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (answer[i].empty()) throw MessageException(lineIssue(pending[i].line, linksInvalidText()));

  std::vector<Json> flat;
  std::vector<int> lineOf;
  for (std::size_t i = 0; i < pending.size(); ++i)
    for (const Json& p : answer[i]) {
      flat.push_back(p);
      lineOf.push_back(pending[i].line);
    }
  auto validating = core.validateProxies(flat);
  const CoreHandlerInterface::Issues issues = co_await validating;
  // All indexes are checked before one of them is used to read flat and lineOf.
  for (const auto& [index, _] : issues)
    if (index < 0 || static_cast<std::size_t>(index) >= flat.size())
      badAnswer("proxy.validate", "index " + std::to_string(index) + " for " + std::to_string(flat.size()) +
                                      " proxies");
  if (!issues.empty()) {
    // The core's order: its first entry names the line.
    const auto& [index, message] = *issues.begin();
    const std::size_t i = static_cast<std::size_t>(index);
    // The core's message may quote the definition or a link, so it is masked with the failing
    // proxy's values and all the links sent.
    throw MessageException(lineIssue(lineOf[i], withoutSecrets(message, {flat[i]}, links)));
  }
  for (std::size_t i = 0; i < pending.size(); ++i) out[pending[i].line] = std::move(answer[i]);
  co_return out;
}

// Gives the forms that apply compares against, so it has to run before apply for replaced proxies
// to keep their extra settings.
Task<UnlinkedForms> decodeUnlinkedForms(CoreHandlerInterface& core, OrderedMap<Int, std::string> dropped) {
  UnlinkedForms out;
  if (dropped.empty()) co_return out;
  std::vector<std::string> links;
  for (const auto& [_, link] : dropped) links.push_back(link);
  auto decoding = core.decodeShareLinks(links);
  const std::vector<std::vector<Json>> answer = co_await decoding;
  if (answer.size() != links.size())
    badAnswer("shareLink.decode", std::to_string(answer.size()) + " results for " + std::to_string(links.size()) +
                                      " links");
  std::size_t i = 0;
  for (const auto& [id, _] : dropped) {
    // A link that gives no proxy or several has no single form to compare with and is left out;
    // that is no error. i advances for every entry, as the answers stand in the order in which the
    // links were collected.
    if (answer[i].size() == 1) out[id] = answer[i].front();
    ++i;
  }
  co_return out;
}

// proxies is a reference that is read again after the suspension, so the caller must keep the list
// alive until the task is done.
Task<std::vector<std::string>> encodeShareLinks(CoreHandlerInterface& core, const std::vector<CustomProxy>& proxies) {
  std::vector<Json> definitions;
  definitions.reserve(proxies.size());
  for (const auto& p : proxies) definitions.push_back(p.definition);
  auto encoding = core.encodeShareLinks(definitions);
  std::vector<std::string> links = co_await encoding;
  // One link per proxy is also what ShareLinkEdit::read demands.
  if (links.size() != proxies.size())
    badAnswer("shareLink.encode", std::to_string(links.size()) + " links for " + std::to_string(proxies.size()) +
                                      " proxies");
  co_return links;
}

// Sends the new text and the current link in one call: answer 0 belongs to the text, answer 1 to
// the current link if there is one.
Task<Json> decodeSingleShareLink(CoreHandlerInterface& core, std::string text, std::string currentLink,
                                 Json currentDefinition) {
  std::vector<std::string> lines = {text};
  if (!currentLink.empty()) lines.push_back(currentLink);
  auto decoding = core.decodeShareLinks(lines);
  const std::vector<std::vector<Json>> answer = co_await decoding;
  if (answer.size() != lines.size())
    badAnswer("shareLink.decode", std::to_string(answer.size()) + " results for " + std::to_string(lines.size()) +
                                      " links");
  if (answer[0].empty()) throw MessageException(linksInvalidText());
  if (answer[0].size() > 1)
    throw MessageException(currentAppLocalizations().singleShareLinkOnly().toStdString());
  // Stays empty without a current link or when it does not decode to exactly one proxy; the merge
  // then has no old form to compare with.
  std::optional<Json> current;
  if (lines.size() > 1 && answer[1].size() == 1) current = answer[1].front();
  co_return state::withUnlinkedFields(answer[0].front(), current, currentDefinition);
}

}  // namespace quorvex
