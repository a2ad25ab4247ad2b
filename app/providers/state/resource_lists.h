// The app-wide resource lists of the store: scripts, icon sets and rule
// providers. Their order keys are positions; a move rewrites only the rows
// whose position changed. Renaming a rule provider carries the new name into
// every custom profile's rules and overrides.
#pragma once

#include "app/models/resources.h"
#include "app/providers/state/optimistic.h"

#include <vector>

namespace quorvex::state {

class Scripts : public OptimisticNotifier<std::vector<Script>> {
 public:
  // Appended when new (the store places it by its order later), else
  // replaced in place.
  Task<void> put(Script script);
  Task<void> del(Int id);
  Task<void> order(std::size_t oldIndex, std::size_t newIndex);

 protected:
  StoreSource<std::vector<Script>> source() override;
};

class IconSets : public OptimisticNotifier<std::vector<IconSet>> {
 public:
  Task<void> put(IconSet set);
  // Deletes the row even when the id is not in the list.
  Task<void> del(Int id);
  Task<void> order(std::size_t oldIndex, std::size_t newIndex);

 protected:
  StoreSource<std::vector<IconSet>> source() override;
};

class DirarProviders : public OptimisticNotifier<std::vector<DirarProvider>> {
 public:
  Task<void> put(DirarProvider provider);
  Task<void> del(Int id);
  Task<void> order(std::size_t oldIndex, std::size_t newIndex);

 protected:
  StoreSource<std::vector<DirarProvider>> source() override;
};

extern const NotifierProvider<Scripts> scriptsProvider;                // disposed when unwatched
extern const NotifierProvider<IconSets> iconSetsProvider;              // kept alive
extern const NotifierProvider<DirarProviders> dirarProvidersProvider;  // disposed when unwatched

}  // namespace quorvex::state
