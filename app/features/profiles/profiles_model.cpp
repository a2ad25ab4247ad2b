/*
 * Turns sizes, profile lists and profile fields into the grid, scroll, order, menu and naming
 * decisions of a profile list. The functions work on their arguments and keep nothing between
 * calls, except storeOffset and storedOffset, which share one map behind offsets(). A value stored
 * there is found again under the same key until the process ends.
 */
#include "app/features/profiles/profiles_model.h"

#include "app/common/layout_constants.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

namespace quorvex::profiles {

int columnsFor(double width, double spacing, double scale) {
  return getProfilesColumns(width - 32, 300 * scale, spacing);
}

double itemHeight(double headlineLine, double footnoteLine) { return headlineLine + 4 + footnoteLine + 20; }

std::optional<double> revealOffset(const RevealInput& in) {
  // A column count of 0 or less is raised to 1, since the row division below would otherwise
  // divide by zero.
  const int columns = std::max(1, in.columns);
  const std::size_t row = in.index / static_cast<std::size_t>(columns);
  const double top = static_cast<double>(row) * (in.spacing + in.itemHeight);
  // low is the smallest offset that shows the whole card, top the largest. With top 500, item
  // height 100, paddings of 10 each and a viewport of 400, low is 220, so offsets 220 to 500 need
  // no jump.
  const double low = in.paddingTop + in.paddingBottom + top + in.itemHeight - in.viewport;
  if (in.offset >= low && in.offset <= top) return std::nullopt;
  // The jump aims halfway between the limits, 360 in that example. The inner max keeps the upper
  // bound from falling below the lower one, which std::clamp requires.
  return std::clamp((top + low) / 2, in.minExtent, std::max(in.minExtent, in.maxExtent));
}

std::vector<Profile> mergeSortOrder(const std::vector<Profile>& working, const std::vector<Profile>& stored) {
  std::map<Int, const Profile*> byId;
  // The map points into stored, which must not change while it is in use.
  for (const Profile& p : stored) byId[p.id] = &p;
  std::vector<Profile> out;
  std::set<Int> seen;
  for (const Profile& p : working) {
    auto it = byId.find(p.id);
    // A working entry is skipped if its id is no longer stored or was already placed.
    if (it == byId.end() || !seen.insert(p.id).second) continue;
    out.push_back(*it->second);
  }
  // Walking stored again, not the map, keeps the new profiles in their stored order instead of id
  // order.
  for (const Profile& p : stored)
    if (!seen.count(p.id)) out.push_back(p);
  return out;
}

std::vector<CardMenuEntry> cardMenuOf(ProfileType type, bool updating) {
  if (updating) return {};
  std::vector<CardMenuEntry> out{{CardAction::edit, {}}};
  if (type == ProfileType::custom) {
    out.push_back({CardAction::rename, {}});
    out.push_back({CardAction::runtimeConfig, {}});
  } else {
    out.push_back({CardAction::extend, {}});
  }
  if (type == ProfileType::url) out.push_back({CardAction::sync, {}});
  // Custom profiles carry runtimeConfig at the top level, so they get no submenu; the others reach
  // it through more.
  if (type != ProfileType::custom) {
    CardMenuEntry more{CardAction::more, {CardAction::runtimeConfig}};
    if (type == ProfileType::url) {
      more.sub.push_back(CardAction::copyLink);
      more.sub.push_back(CardAction::qrcode);
    }
    more.sub.push_back(CardAction::exportFile);
    out.push_back(more);
  }
  out.push_back({CardAction::del, {}});
  return out;
}

std::string safeExportName(const Profile& profile) {
  constexpr int kMax = 120;
  QString name = QString::fromStdString(profile.exportFileName());
  if (name.size() <= kMax) return name.toStdString();
  const QString lower = name.toLower();
  const QString ext = lower.endsWith(".yml") ? name.right(4) : lower.endsWith(".yaml") ? name.right(5) : QString();
  // The extension's length is taken off the limit before the cut. A 130-character name ending in
  // .yml keeps 116 characters of stem and comes out at 120.
  QString stem = name.left(name.size() - ext.size()).left(kMax - ext.size());
  // A cut between the halves of a surrogate pair leaves no stray half.
  if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
  while (stem.endsWith('.') || stem.endsWith(' ')) stem.chop(1);
  // Trimming dots and spaces can use up the stem, so the profile id stands in for it.
  if (stem.isEmpty()) stem = QString::number(profile.id);
  return (stem + (ext.isEmpty() ? QStringLiteral(".yaml") : ext)).toStdString();
}

std::string urlForLog(const std::string& url) {
  QUrl u(QString::fromStdString(url));
  // Text that does not parse, or has no scheme, is replaced as a whole and so never echoed into
  // the log.
  if (!u.isValid() || u.scheme().isEmpty()) return "<link>";
  u.setUserInfo({});
  u.setQuery(QString());
  u.setFragment(QString());
  return u.toString().toStdString();
}

namespace {
std::map<std::string, double>& offsets() {
  static std::map<std::string, double> map;
  return map;
}
}  // namespace

std::optional<double> storedOffset(const std::string& key) {
  auto it = offsets().find(key);
  if (it == offsets().end()) return std::nullopt;
  return it->second;
}

void storeOffset(const std::string& key, double offset) { offsets()[key] = offset; }

}  // namespace quorvex::profiles
