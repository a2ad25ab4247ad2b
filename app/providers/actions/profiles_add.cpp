// The commands that create profiles: links, share links, files, QR codes
// and empty custom profiles.
#include "app/providers/actions/profiles_action.h"
#include "app/features/import/proxy_import.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/core/core_controller.h"
#include "app/l10n/app_localizations.h"
#include "app/net/app_links.h"
#include "app/net/http_client.h"
#include "app/providers/actions/background_tasks.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <set>

namespace quorvex {

using namespace state;

namespace {

std::string jsonText(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Share links carry their credentials in the link itself: labels and logs
// get the scheme and the link's own name only.
std::string shareLinkLabel(const std::string& link) {
  const auto scheme = link.find("://");
  std::string out = (scheme == std::string::npos ? std::string() : link.substr(0, scheme)) + "://…";
  const auto hash = link.rfind('#');
  if (hash != std::string::npos && hash + 1 < link.size()) {
    out += "#" + QUrl::fromPercentEncoding(QByteArray::fromStdString(link.substr(hash + 1))).toStdString();
  }
  return out;
}

FormatException fileTooLarge(std::size_t maxBytes) {
  constexpr std::size_t mb = 1024 * 1024;
  const std::string size =
      maxBytes >= mb && maxBytes % mb == 0 ? std::to_string(maxBytes / mb) + " MB" : std::to_string(maxBytes) + " bytes";
  return FormatException("The profile is larger than " + size);
}

// Read off the loop, never more than the cap (a device or a growing file
// cannot make it read without end).
Task<std::string> readPickedFile(std::string path, std::size_t maxBytes) {
  return runInWorker([path = std::move(path), maxBytes] {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
      throw AppException("Cannot read " + QFileInfo(f).fileName().toStdString() + ": " + f.errorString().toStdString());
    }
    const QByteArray bytes = f.read(static_cast<qint64>(maxBytes) + 1);
    if (static_cast<std::size_t>(bytes.size()) > maxBytes) throw fileTooLarge(maxBytes);
    return bytes.toStdString();
  });
}

}  // namespace

std::vector<Json> nameShareLinkProxies(const std::vector<std::string>& links,
                                       const std::vector<std::vector<Json>>& decoded) {
  const AppLocalizations& texts = currentAppLocalizations();
  TakenNames taken(reservedProxyNames().begin(), reservedProxyNames().end());
  std::vector<Json> out;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i >= decoded.size() || decoded[i].empty()) {
      throw MessageException(links.size() == 1
                                 ? texts.shareLinksInvalid().toStdString()
                                 : texts.shareLinkUnreadable(QString::fromStdString(shareLinkLabel(links[i]))).toStdString());
    }
    for (const Json& proxy : decoded[i]) {
      const std::string name = freeProxyName(linkProxyName(proxy), taken);
      Json named = proxy.is_object() ? proxy : Json::object();
      named["name"] = name;
      out.push_back(std::move(named));
    }
  }
  return out;
}

std::string shareLinksLabel(const std::vector<Json>& proxies) {
  if (proxies.empty()) return {};
  const std::string first = jsonText(member(proxies.front(), "name"));
  if (proxies.size() == 1) return first;
  return currentAppLocalizations()
      .proxiesProfileLabel(QString::fromStdString(first), static_cast<qint64>(proxies.size()))
      .toStdString();
}

void ProfilesAction::showProfiles() {
  if (DialogService* d = ctx_.dialogs()) d->popToFirstRoute();
  container_.notifier(currentPageLabelProvider).toProfiles();
}

namespace {

// The place after every stored profile: a new one is stored with it rather
// than unordered until the next start numbers it.
Int nextProfileOrder(const std::vector<Profile>& stored) {
  Int last = -1;
  for (const Profile& p : stored) last = std::max(last, p.order.value_or(-1));
  return last + 1;
}

}  // namespace

Task<void> ProfilesAction::putProfile(Profile profile) {
  const Int id = profile.id;
  if (!profile.order) {
    const std::vector<Profile>& stored = profiles();
    if (std::none_of(stored.begin(), stored.end(), [id](const Profile& p) { return p.id == id; }))
      profile.order = nextProfileOrder(stored);
  }
  auto putting = container_.notifier(profilesProvider).put(std::move(profile));
  co_await putting;
  auto& current = container_.notifier(currentProfileIdProvider);
  if (!container_.read(currentProfileIdProvider)) current.setValue(id);
}

Task<Int> ProfilesAction::addCustomProfile(std::string label) {
  Profile p = Profile::custom(label);
  const Int id = p.id;
  auto putting = putProfile(std::move(p));
  co_await putting;
  co_return id;
}

Task<Profile> ProfilesAction::withAgeSecretKey(Profile profile, ProfileOperation op) {
  std::exception_ptr needsKey;
  try {
    auto first = op(profile);
    co_return co_await first;
  } catch (const AgeSecretKeyRequiredException&) {
    needsKey = std::current_exception();
  }
  std::optional<QString> entry;
  if (DialogService* d = ctx_.dialogs()) {
    auto asking = d->showAgeSecretKeyInput();
    entry = co_await asking;
  }
  const std::string key = entry ? trimText(entry->toStdString()) : std::string();
  if (key.empty()) std::rethrow_exception(needsKey);
  profile.ageSecretKey = key;
  auto again = op(std::move(profile));
  co_return co_await again;
}

Task<Profile> ProfilesAction::fromShareLinks(Profile profile, std::vector<std::string> links) {
  auto decoding = core().decodeShareLinks(links);
  const std::vector<std::vector<Json>> decoded = co_await decoding;
  std::vector<Json> proxies = nameShareLinkProxies(links, decoded);
  const std::string label = shareLinksLabel(proxies);
  Json document = Json::object();
  document["proxies"] = std::move(proxies);
  auto encoding = encodeYamlTask(std::move(document));
  std::string text = co_await encoding;
  if (trimText(profile.label).empty()) profile.label = label;
  auto preparing = updateOptions();
  ProfileUpdateOptions options = co_await preparing;
  auto saving = saveFile(std::move(profile), std::move(text), configValidator(), std::move(options));
  co_return co_await saving;
}

Task<Profile> ProfilesAction::addFromLink(std::string link, std::optional<std::string> label, std::string ageSecretKey) {
  if (isShareLink(link)) {
    auto making = fromShareLinks(Profile::normal(label), {link});
    co_return co_await making;
  }
  Profile p = Profile::normal(label, link);
  p.ageSecretKey = std::move(ageSecretKey);
  auto downloading = withAgeSecretKey(std::move(p), [this](Profile q) { return download(std::move(q)); });
  co_return co_await downloading;
}

Task<bool> ProfilesAction::addProfileFromLink(std::string link, std::optional<std::string> label,
                                              std::string ageSecretKey) {
  showProfiles();
  link = trimText(link);
  auto adding = ctx_.loadingRun(
      [this, link, label, ageSecretKey] { return addFromLink(link, label, ageSecretKey); }, LoadingTag::profiles,
      false, currentAppLocalizations().addProfile().toStdString());
  const std::optional<Profile> added = co_await adding;
  if (!added) co_return false;
  auto putting = putProfile(*added);
  co_await putting;
  co_return true;
}

Task<void> ProfilesAction::addLinkItem(LinkItem item) {
  Profile saved;
  if (item.shareLinks.empty()) {
    auto downloading = download(std::move(item.profile));
    saved = co_await downloading;
  } else {
    auto making = fromShareLinks(std::move(item.profile), std::move(item.shareLinks));
    saved = co_await making;
  }
  auto putting = putProfile(std::move(saved));
  co_await putting;
}

Task<void> ProfilesAction::addProfilesFromLinks(std::vector<std::string> links) {
  showProfiles();
  std::vector<std::string> trimmed;
  for (const std::string& l : links) {
    std::string t = trimText(l);
    if (!t.empty()) trimmed.push_back(std::move(t));
  }
  std::vector<LinkItem> items;
  std::optional<std::size_t> shareItem;
  for (const std::string& link : trimmed) {
    if (!isShareLink(link)) {
      items.push_back(LinkItem{Profile::normal(std::nullopt, link), {}});
      continue;
    }
    if (!shareItem) {
      shareItem = items.size();
      items.push_back(LinkItem{Profile::normal(), {}});
    }
    items[*shareItem].shareLinks.push_back(link);
  }
  // The batch keeps the links' order, whichever download ends first.
  const Int first = nextProfileOrder(profiles());
  for (std::size_t i = 0; i < items.size(); ++i) items[i].profile.order = first + static_cast<Int>(i);
  // The batch runner outlives this action.
  std::function<Task<void>(const LinkItem&)> run =
      tasks_.guard([this](const LinkItem& item) { return addLinkItem(item); });
  std::function<std::string(const LinkItem&)> labelOf = [](const LinkItem& item) {
    return item.shareLinks.empty() ? redactedUrl(item.profile.url) : shareLinkLabel(item.shareLinks.front());
  };
  auto running = ctx_.batchRun(std::move(items), std::move(run), std::move(labelOf), LoadingTag::profiles);
  co_await running;
}

Task<Profile> ProfilesAction::addFromFile(std::string path) {
  auto reading = readPickedFile(path, env_.maxProfileBytes);
  std::string bytes = co_await reading;
  Profile p = Profile::normal(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
  auto saving = withAgeSecretKey(std::move(p), [this, bytes = std::move(bytes)](Profile q) -> Task<Profile> {
    return [](ProfilesAction* self, Profile profile, std::string text) -> Task<Profile> {
      // Declined, the core's refusal is what the add ends with.
      auto asking = self->saveProfileBytesOrAsk(std::move(profile), std::move(text), true);
      co_return *(co_await asking);
    }(this, std::move(q), bytes);
  });
  co_return co_await saving;
}

Task<std::optional<Profile>> ProfilesAction::saveProfileBytesOrAsk(Profile profile, std::string bytes,
                                                                  bool declineFails) {
  std::exception_ptr offered;
  std::optional<std::string> problem;
  std::vector<std::string> dropped;
  std::size_t count = 0;
  try {
    auto saving = saveProfileBytes(profile, bytes);
    co_return co_await saving;
  } catch (const ProfileConversionOffer& offer) {
    offered = std::current_exception();
    problem = offer.what();
    dropped = offer.dropped();
    count = offer.proxyCount();
  }
  DialogService* d = ctx_.dialogs();
  if (!d) std::rethrow_exception(offered);
  std::string sections;
  for (const std::string& s : dropped) sections += (sections.empty() ? "" : ", ") + s;
  const AppLocalizations& t = currentAppLocalizations();
  MessageOptions o;
  o.title = t.tip();
  auto asking = d->showMessage(t.profileKeepOnlyProxies(QString::fromStdString(*problem), static_cast<qint64>(count),
                                                        QString::fromStdString(sections)),
                               o);
  // A no keeps the stored file as it is.
  if (co_await asking != true) {
    if (declineFails) std::rethrow_exception(offered);
    co_return std::nullopt;
  }
  auto converting = saveProfileBytes(std::move(profile), std::move(bytes), true);
  co_return co_await converting;
}

Task<void> ProfilesAction::addProfileFormFile() {
  auto picking = ctx_.safeRun([this] { return pickProfileFile(); });
  const std::optional<std::optional<QString>> picked = co_await picking;
  if (!picked || !*picked) co_return;
  const std::string path = (*picked)->toStdString();
  showProfiles();
  auto adding = ctx_.loadingRun([this, path] { return addFromFile(path); }, LoadingTag::profiles, false,
                                currentAppLocalizations().addProfile().toStdString());
  const std::optional<Profile> added = co_await adding;
  if (!added) co_return;
  auto putting = putProfile(*added);
  co_await putting;
}

Task<std::optional<QString>> ProfilesAction::pickProfileFile() {
  DialogService* d = ctx_.dialogs();
  if (!d) return Task<std::optional<QString>>::fromValue(std::nullopt);
  return d->pickFile();
}

Task<std::optional<std::string>> ProfilesAction::qrProfileLink() {
  DialogService* d = ctx_.dialogs();
  if (!d) co_return std::nullopt;
  auto scanning = d->scanQrCodes();
  const std::optional<std::vector<QString>> texts = co_await scanning;
  if (!texts) co_return std::nullopt;
  const std::optional<QString> found = profileUrlFromQrCodes(*texts);
  if (!found) throw MessageException(currentAppLocalizations().pleaseUploadValidQrcode().toStdString());
  co_return found->toStdString();
}

Task<void> ProfilesAction::addProfileFormQrCode() {
  auto scanning = ctx_.safeRun([this] { return qrProfileLink(); });
  const std::optional<std::optional<std::string>> link = co_await scanning;
  if (!link || !*link) co_return;
  auto adding = addProfileFromLink(**link);
  co_await adding;
}

}  // namespace quorvex
