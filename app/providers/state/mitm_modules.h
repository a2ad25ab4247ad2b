// The installed MITM modules, from the store, shown optimistically. Orders
// are positions; only rows whose position changed are written.
#pragma once

#include "app/models/resources.h"
#include "app/providers/state/optimistic.h"

#include <vector>

namespace quorvex::state {

class MitmModules : public OptimisticNotifier<std::vector<MitmModule>> {
 public:
  // A known module is replaced in place with the order it carries; a new
  // one is appended, or with `first` put at the top and the list renumbered.
  Task<void> put(MitmModule module, bool first);

 protected:
  StoreSource<std::vector<MitmModule>> source() override;

 private:
  void reorder(std::vector<MitmModule> list);
};

// Disposed when unwatched.
extern const NotifierProvider<MitmModules> mitmModulesProvider;

}  // namespace quorvex::state
