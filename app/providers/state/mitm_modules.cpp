/*
 * Edits the module list on a copy and hands the copy, with its database write, to optimistic(),
 * which shows it before the write ends. put() finds the module by id; reorder() makes each order
 * equal to the list position.
 */
#include "app/providers/state/mitm_modules.h"

#include "app/database/converters.h"
#include "app/database/database.h"

#include <algorithm>

namespace quorvex::state {

const NotifierProvider<MitmModules> mitmModulesProvider = storeProvider<MitmModules>("mitmModulesProvider", false);

StoreSource<std::vector<MitmModule>> MitmModules::source() {
  return storeSource<std::vector<MitmModule>>(database().mitmModulesDao().query(),
                                              [](const std::vector<MitmModule>& rows) { return rows; });
}

Task<void> MitmModules::put(MitmModule module, bool first) {
  // Until the first load value() is empty, and a module already stored would be taken for a new
  // one.
  auto waiting = ready();
  co_await waiting;
  std::vector<MitmModule> list = value();
  auto at = std::find_if(list.begin(), list.end(), [&module](const MitmModule& m) { return m.id == module.id; });
  if (at == list.end() && first) {
    list.insert(list.begin(), module);
    reorder(std::move(list));
    co_return;
  }
  if (at != list.end()) {
    *at = module;
  } else {
    // Taken before the append: with three modules at 0 to 2 the new one gets 3.
    module.order = static_cast<Int>(list.size());
    list.push_back(module);
  }
  // The write captures the database pointer and not the notifier, which may be gone when the write
  // runs.
  db::Database* database = &this->database();
  optimistic(std::move(list), [database, module] { return database->mitmModulesDao().put(module); });
}

void MitmModules::reorder(std::vector<MitmModule> list) {
  std::vector<db::Companion> changed;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Int position = static_cast<Int>(i);
    if (list[i].order == position) continue;
    list[i].order = position;
    changed.push_back(db::toRawMitmModule(list[i]).toCompanion());
  }
  db::Database* database = &this->database();
  optimistic(std::move(list), [database, changed] { return database->mitmModulesDao().putAll(changed); });
}

}  // namespace quorvex::state
