// Icons for a test that shows them, with no network: the icon file cache in
// a temporary folder of the test's own, whose fetches answer nothing, and
// the icon sets cell holding a given list.
#pragma once

#include "app/common/task.h"
#include "app/models/resources.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/resource_lists.h"
#include "app/views/icon_cache.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::testing_support {

// Installs the cache while it lives; no address is fetched over the network.
class OwnIconCache {
 public:
  OwnIconCache() {
    views::IconFileCache::Options icons;
    const std::string path = folder_.path().toStdString();
    icons.folder = [path]() -> Task<std::string> { co_return path; };
    icons.fetch = [](std::string) -> Task<QByteArray> { co_return QByteArray(); };
    views::setIconFileCache(std::make_unique<views::IconFileCache>(icons));
  }
  ~OwnIconCache() { views::setIconFileCache(nullptr); }
  OwnIconCache(const OwnIconCache&) = delete;
  OwnIconCache& operator=(const OwnIconCache&) = delete;

 private:
  QTemporaryDir folder_;
};

// The icon sets cell holding `sets`, loaded.
inline state::Container::Override iconSetsHolding(std::vector<IconSet> sets) {
  return {&state::iconSetsProvider, [sets = std::move(sets)]() -> std::any {
            return state::StoreValue<std::vector<IconSet>>{std::make_shared<const std::vector<IconSet>>(sets), false,
                                                           nullptr};
          }};
}

}  // namespace quorvex::testing_support
