// The stored profile list. Changes show at once and are written one after
// the other through a serial queue; each queued write stores the profile as
// the state holds it when its turn comes, so the latest version wins. A
// label change is carried into the custom profiles that use the profile as
// a proxy provider, and rewriteCustom is the transaction in which renames
// of groups, proxies and rule providers rewrite the custom profiles.
#pragma once

#include "app/models/profile.h"
#include "app/providers/state/optimistic.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvex::state {

using ProfileList = std::shared_ptr<const std::vector<Profile>>;
using ProfileRewrite = std::function<Profile(const Profile&)>;
using ProfileRewrites = std::map<Int, ProfileRewrite>;

// The live query of all profiles, in store order.
class ProfilesStream : public OptimisticNotifier<std::vector<Profile>> {
 protected:
  StoreSource<std::vector<Profile>> source() override;
};

class Profiles : public Notifier<ProfileList> {
 public:
  ~Profiles() override;
  ProfileList build() override;
  bool updateShouldNotify(const ProfileList& previous, const ProfileList& next) const override;

  const std::vector<Profile>& value() const { return *state(); }
  // Completes once the store's first list has arrived.
  Task<void> ready();

  // The profile with its label made unique among the list.
  Profile labeled(const Profile& profile) const;
  // Inserts in store order, or replaces in place; the write is queued.
  Task<void> put(Profile profile);
  // Replaces the profile by f(profile) when that differs.
  Task<void> updateProfile(Int id, std::function<Profile(const Profile&)> f);
  // Completes once the deletion is stored; a failure is rolled back and
  // reaches the caller.
  Task<void> del(Int id);
  // Gives each profile its position as order; writes only changed rows.
  Task<void> reorder(std::vector<Profile> profiles);
  // Runs `compute` inside one store transaction, behind the queued writes,
  // and applies the rewrites it answers to the list and the stored rows.
  // `compute` must issue its statements through the handle it gets.
  using RewriteStep = std::function<Task<ProfileRewrites>(db::SqlHandle tx)>;
  Task<void> rewriteCustom(RewriteStep compute);

  const Writes& writes() const { return writes_; }

 private:
  struct Remembered {
    ProfileList previous;
    ProfileList next;
  };
  Task<void> serial(std::function<Task<void>()> job);
  static Task<void> runSerial(Task<void> previous, std::function<Task<void>()> job, Completer<void> settled);
  // Bound to the notifier's scope through `self` (see task.h).
  static Task<void> putLatest(Profiles* self, std::vector<Int> ids, db::SqlHandle handle);
  static Task<void> renameBody(Profiles* self, std::vector<Int> ids, std::string newLabel, std::string oldLabel,
                               db::SqlHandle tx);
  static Task<void> rewriteBody(Profiles* self, RewriteStep compute, std::shared_ptr<Remembered> remembered,
                                db::SqlHandle tx);
  static Task<void> rewriteAndRollback(Profiles* self, Task<void> running, std::shared_ptr<Remembered> remembered);
  std::function<Task<void>()> putLatestJob(std::vector<Int> ids);
  void optimistic(std::vector<Profile> next, std::function<Task<void>()> write);
  Task<void> optimisticAsync(std::vector<Profile> next, std::function<Task<void>()> write);
  void reread();
  db::Database& database();

  Writes writes_;
  Task<void> tail_ = Task<void>::done();
  Subscription stream_;
  Completer<void> ready_;
};

// Disposed when no longer watched; Profiles keeps it running.
extern const NotifierProvider<ProfilesStream> profilesStreamProvider;
// Kept alive.
extern const NotifierProvider<Profiles> profilesProvider;

// Store order: order ascending with absent last, then id.
bool profileBefore(const Profile& a, const Profile& b);

// The current profile as listed now; none without a current id or when the
// list does not hold it.
std::optional<Profile> currentProfileOf(Container& container);
// The profile with `id` in `list`; none when the list does not hold it.
std::optional<Profile> profileWithId(const ProfileList& list, Int id);

}  // namespace quorvex::state
