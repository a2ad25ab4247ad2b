/*
 * Adapts two pieces of shared state to the RecordStore interface and checks typed numbers for
 * forms. One store reads and writes the patch settings cell directly; the other reaches a
 * profile's overrides by id, reading from the single-profile provider but writing through the
 * profile list. Both watch functions signal a change without passing the value, so a listener
 * calls read() to get it.
 */
#include "app/features/overrides/override_stores.h"

#include "app/common/task.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

namespace quorvex::overrides {

namespace {

class PatchConfigStore : public RecordStore<PatchDirarConfig> {
 public:
  explicit PatchConfigStore(state::Container& cells) : cells_(cells) {}
  std::optional<PatchDirarConfig> read() const override { return cells_.read(state::patchDirarConfigProvider); }
  void write(PatchDirarConfig next) override {
    cells_.notifier(state::patchDirarConfigProvider).update([&](const PatchDirarConfig&) { return next; });
  }
  state::Subscription watch(std::function<void()> changed) override {
    return cells_.listen(state::patchDirarConfigProvider,
                         [changed = std::move(changed)](const auto*, const auto&) { changed(); });
  }

 private:
  // Held by reference and not owned: the container must outlive the store, including any
  // shared_ptr copy of it.
  state::Container& cells_;
};

class ProfileOverridesStore : public RecordStore<ProfileOverrides> {
 public:
  ProfileOverridesStore(state::Container& cells, Int id) : cells_(cells), id_(id) {}
  std::optional<ProfileOverrides> read() const override {
    const std::optional<Profile> p = cells_.read(state::profileProvider(state::OptionalId(id_)));
    // A missing profile gives none, which differs from a profile whose overrides are at their
    // defaults.
    if (!p) return std::nullopt;
    return p->overrides;
  }
  void write(ProfileOverrides next) override {
    auto& profiles = cells_.notifier(state::profilesProvider);
    // The list changes at once; the database write follows (and is rolled
    // back with a banner by the list when it fails).
    detach(profiles.updateProfile(id_, [next = std::move(next)](const Profile& p) {
      // Starts from the profile the list passes in and replaces only the overrides, so its other
      // fields keep their current values. The lambda owns `next` because the detached task may
      // still need it after write() has returned.
      Profile out = p;
      out.overrides = next;
      return out;
    }));
  }
  state::Subscription watch(std::function<void()> changed) override {
    return cells_.listenSelect(
        state::profileProvider(state::OptionalId(id_)),
        [](const std::optional<Profile>& p) { return p ? std::optional<ProfileOverrides>(p->overrides) : std::nullopt; },
        [changed = std::move(changed)](const auto*, const auto&) { changed(); });
  }

 private:
  state::Container& cells_;
  Int id_;
};

}  // namespace

std::shared_ptr<RecordStore<PatchDirarConfig>> patchConfigStore(state::Container& cells) {
  return std::make_shared<PatchConfigStore>(cells);
}

std::shared_ptr<RecordStore<ProfileOverrides>> profileOverridesStore(state::Container& cells, Int profileId) {
  return std::make_shared<ProfileOverridesStore>(cells, profileId);
}

// Returns the message to show, or none when the text is acceptable. The caller trims first, since
// only truly empty text counts as empty here. Both bounds are inclusive.
std::optional<QString> validateNumberText(const QString& trimmed, bool allowEmpty, Int minValue, Int maxValue,
                                          const QString& label, const AppLocalizations& t) {
  if (trimmed.isEmpty()) {
    if (allowEmpty) return std::nullopt;
    return t.emptyTip(label);
  }
  bool ok = false;
  const qlonglong n = trimmed.toLongLong(&ok);
  // The conversion fails for non-numbers and for overflow alike, so the text is scanned to choose
  // the message: "12a" gets the number tip, while "99999999999999999999" gets the range tip.
  if (!ok) {
    // Digits only but past 64 bits: a number, just out of range.
    bool digits = !trimmed.isEmpty();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
      const QChar c = trimmed[i];
      if (!(c.isDigit() || (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))) digits = false;
    }
    // A lone "-" or "+" passes the scan as a leading sign, so the length test catches it here.
    if (!digits || (trimmed.size() == 1 && !trimmed[0].isDigit())) return t.numberTip(label);
    return t.numberRangeTip(label, QString::number(minValue), QString::number(maxValue));
  }
  if (n < minValue || n > maxValue) return t.numberRangeTip(label, QString::number(minValue), QString::number(maxValue));
  return std::nullopt;
}

}  // namespace quorvex::overrides
