// A spec on its target seen without its types, for the views: keys by their
// place in the key enumeration, values as FieldValue.
#pragma once

#include "app/features/editor/relaxed_yaml.h"
#include "app/features/overrides/override_machinery.h"
#include "app/models/custom_profile.h"

namespace quorvex::overrides {

using KeyId = int;
using IssuesWatch = std::function<state::Subscription(std::function<void(const IssueList&)>)>;

// Lets views handle any spec without templates. The methods are const because a binding keeps no
// setting values itself: reads and writes go to the target behind it. A KeyId has meaning only for
// the key enumeration it came from, so ids of different bindings must not be mixed.
class OverrideBinding {
 public:
  virtual ~OverrideBinding() = default;
  virtual QString title(const AppLocalizations& t) const = 0;
  virtual std::vector<KeyId> values() const = 0;
  // The offered keys that are added, in display order.
  virtual std::vector<KeyId> added() const = 0;
  virtual QString label(KeyId key, const AppLocalizations& t) const = 0;
  virtual std::optional<QString> description(KeyId key, const AppLocalizations& t) const = 0;
  virtual std::optional<QString> footerOf(const std::vector<KeyId>& keys, const AppLocalizations& t) const = 0;
  virtual std::vector<std::pair<QString, std::vector<KeyId>>> sectionsOf(const AppLocalizations& t,
                                                                         const std::vector<KeyId>& keys) const = 0;
  virtual FieldInfo fieldOf(KeyId key) const = 0;
  virtual FieldValue value(KeyId key) const = 0;
  // `listed`: through a profile entry, where an empty value removes the key.
  virtual void commit(KeyId key, const FieldValue& value, bool listed) const = 0;
  virtual void add(KeyId key) const = 0;
  virtual void remove(KeyId key) const = 0;
  virtual state::Subscription watch(std::function<void()> changed) const = 0;
  virtual bool isProfile() const = 0;
  virtual QString description(const AppLocalizations& t) const = 0;
  QString entries(const AppLocalizations& t) const { return isProfile() ? t.settingEntries() : t.overrideEntries(); }
  QString addEntry(const AppLocalizations& t) const {
    return isProfile() ? t.addSettingEntry() : t.addOverrideEntry();
  }
  // None: the target shows no issues.
  virtual IssuesWatch issues() const { return nullptr; }

  virtual bool hasQuickEdit() const = 0;
  virtual EditorSchema schema() const = 0;
  // The added keys' YAML.
  virtual std::string quickEditText() const = 0;
  // Applies the edit in one update of the target; throws (storing nothing)
  // when the text cannot be read.
  virtual void applyQuickEdit(const std::string& initial, const std::string& edited) const = 0;

  // Comparing sizes is enough because the added keys are a subset of the offered ones.
  bool canAdd() const { return added().size() < values().size(); }
  bool isEmpty() const { return added().empty(); }
};

// Implements the interface for one key enumeration and record type by translating ids to keys,
// calling the spec and translating back. Nothing is cached, so each answer reflects the target at
// the time of the call.
template <class K, class M>
class TypedOverrideBinding : public OverrideBinding {
 public:
  using Spec = OverrideSpec<K, M>;
  using State = OverrideState<K, M>;
  explicit TypedOverrideBinding(std::shared_ptr<const Spec> spec, IssuesWatch issues = nullptr)
      : spec_(std::move(spec)), issues_(std::move(issues)) {}

  const Spec& spec() const { return *spec_; }
  // Expects an id within the enumeration, as there is no range check. The third enumeration value
  // has id 2 in both directions; reordering the enumeration changes the ids, so they are unfit for
  // storage.
  static K keyOf(KeyId id) { return enumValues<K>()[static_cast<std::size_t>(id)]; }
  static KeyId idOf(K key) {
    const auto all = enumValues<K>();
    return static_cast<KeyId>(std::find(all.begin(), all.end(), key) - all.begin());
  }

  QString title(const AppLocalizations& t) const override { return spec_->title(t); }
  std::vector<KeyId> values() const override { return ids(spec_->values()); }
  // Follows the spec's display order, not the order of adding, and leaves out stored keys the spec
  // does not offer.
  std::vector<KeyId> added() const override { return ids(spec_->addedOf(spec_->target().read().keys)); }
  QString label(KeyId key, const AppLocalizations& t) const override { return spec_->label(keyOf(key), t); }
  std::optional<QString> description(KeyId key, const AppLocalizations& t) const override {
    if (auto d = spec_->description(keyOf(key))) return (*d)(t);
    return std::nullopt;
  }
  std::optional<QString> footerOf(const std::vector<KeyId>& keys, const AppLocalizations& t) const override {
    return spec_->footerOf(typed(keys), t);
  }
  std::vector<std::pair<QString, std::vector<KeyId>>> sectionsOf(const AppLocalizations& t,
                                                                 const std::vector<KeyId>& keys) const override {
    std::vector<std::pair<QString, std::vector<KeyId>>> out;
    for (auto& [title, ks] : spec_->sectionsOf(t, typed(keys))) out.push_back({title, ids(ks)});
    return out;
  }
  FieldInfo fieldOf(KeyId key) const override {
    // Copies just the type-free part; the getter, setter and resetter that need the record type
    // are dropped. The copy is made before the temporary field ends.
    return static_cast<const FieldInfo&>(spec_->fieldOf(keyOf(key)));
  }
  FieldValue value(KeyId key) const override { return spec_->valueOf(keyOf(key)); }
  void commit(KeyId key, const FieldValue& value, bool listed) const override {
    // A value the field's setter does not accept, such as a choice with index -1, leaves the model
    // unchanged, and the target then has nothing to write.
    spec_->commit(keyOf(key), value, listed);
  }
  void add(KeyId key) const override { spec_->add(keyOf(key)); }
  void remove(KeyId key) const override { spec_->remove(keyOf(key)); }
  state::Subscription watch(std::function<void()> changed) const override {
    return spec_->target().watch(std::move(changed));
  }
  bool isProfile() const override { return spec_->target().isProfile(); }
  QString description(const AppLocalizations& t) const override { return spec_->target().description(t); }
  IssuesWatch issues() const override { return issues_; }

  bool hasQuickEdit() const override { return spec_->quickEdit() != nullptr; }
  EditorSchema schema() const override {
    // The fallback only fills the return type; hasQuickEdit tells whether the schema applies.
    return spec_->quickEdit() ? spec_->quickEdit()->schema() : EditorSchema::config;
  }
  std::string quickEditText() const override {
    const auto* q = spec_->quickEdit();
    if (!q) return {};
    // A single read keeps the model and the key set from the same state.
    const State s = spec_->target().read();
    return q->overrideYaml(s.model, s.keys);
  }
  void applyQuickEdit(const std::string& initial, const std::string& edited) const override {
    const auto* q = spec_->quickEdit();
    if (!q) return;
    const Spec& spec = *spec_;
    // The transform throws before anything is written.
    spec.target().update([&](const State& state) {
      // Passes the edited text through the tolerant reader, which hands its text to the quick
      // edit's own parser. The lambda captures locals by reference and must not outlive this
      // update.
      auto read = [&](const std::string& text) {
        return readRelaxed(QString::fromStdString(text), q->schema(),
                           [&](const QString& t) { return q->applyOverrideYaml(state.model, t.toStdString()); });
      };
      // With a and b added but only a shown in the initial text, deleting a yields the key b
      // alone: a is reset to its default, while b survives because the user never saw it.
      return quickEditResult<K, M>(spec, *q, state, initial, read, edited);
    });
  }

 private:
  // Both conversions keep order and length, so display order survives the trip through ids.
  static std::vector<KeyId> ids(const std::vector<K>& keys) {
    std::vector<KeyId> out;
    for (K k : keys) out.push_back(idOf(k));
    return out;
  }
  static std::vector<K> typed(const std::vector<KeyId>& keys) {
    std::vector<K> out;
    for (KeyId k : keys) out.push_back(keyOf(k));
    return out;
  }
  // Shared ownership keeps the spec alive as long as the binding. The const covers the spec only:
  // its target() still returns a target that can be updated.
  std::shared_ptr<const Spec> spec_;
  IssuesWatch issues_;
};

}  // namespace quorvex::overrides
