// Overridable core settings: a spec describes one group of keys once (order,
// labels, sections, editors, defaults); a target says where the added keys
// and their values live (the app's patch, or one profile's overrides).
// Every add, remove and commit is one update of the target; an update whose
// result equals the stored record writes nothing.
#pragma once

#include "app/features/editor/yaml_schema.h"
#include "app/l10n/app_localizations.h"
#include "app/models/ordered.h"
#include "app/models/override_keys.h"
#include "app/models/record.h"
#include "app/providers/state/cell.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvex::overrides {

using TextBuilder = std::function<QString(const AppLocalizations&)>;
// Text to an error message, none when valid.
using TextValidator = std::function<std::optional<QString>(const QString&, const AppLocalizations&)>;

template <class K, class M>
struct OverrideState {
  OrderedSet<K> keys;
  M model;
  bool operator==(const OverrideState&) const = default;
};

// ---- value editors ----

// custom: an entry the binding builds itself (no value editor).
enum class FieldKind { toggle, options, number, text, list, policy, custom };

// The chosen option by its place among the choices (-1: none of them, as a
// stored value the editor does not offer), with the text it shows.
struct ChoiceValue {
  int index = -1;
  QString name;
  bool operator==(const ChoiceValue&) const = default;
};
using FieldValue = std::variant<bool, ChoiceValue, Int, std::string, TextList, TextMap>;

// Whether committing this value through a profile entry removes the key.
inline bool isEmptyValue(const FieldValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return s->empty();
  if (auto* l = std::get_if<TextList>(&v)) return l->empty();
  if (auto* m = std::get_if<TextMap>(&v)) return m->empty();
  return false;
}

inline constexpr Int kNumberMin = 0;
inline constexpr Int kNumberMax = 2147483647;
inline constexpr int kNumberMaxLength = 10;

// One key's editor without its record type.
struct FieldInfo {
  FieldKind kind = FieldKind::toggle;
  // options
  std::vector<QString> choiceNames;
  // number
  Int minValue = kNumberMin;
  Int maxValue = kNumberMax;
  // number and text
  int maxLength = kNumberMaxLength;
  // text
  TextValidator validator;
  bool allowEmpty = false;
  // list and policy
  int itemMaxLength = 0;
  TextValidator itemValidator;
  TextBuilder hint;
};

template <class M>
struct OverrideField : FieldInfo {
  std::function<FieldValue(const M&)> getter;
  std::function<M(M, const FieldValue&)> setter;
  // None: setter(model, getter(defaults)).
  std::function<M(const M&, const M&)> resetter;

  // The model with this key's value taken from the defaults.
  M reset(const M& model, const M& defaults) const {
    return resetter ? resetter(model, defaults) : setter(model, getter(defaults));
  }
};

// A field of the record as getter and setter: `lens(&Dns::ipv6)`, or a
// field of a nested record: `lens(&Dns::fallbackFilter, &FallbackFilter::geoip)`.
template <class M, class V>
struct Lens {
  std::function<V(const M&)> get;
  std::function<M(M, V)> set;
};
template <class M, class V>
Lens<M, V> lens(V M::*member) {
  return {[member](const M& m) { return m.*member; },
          [member](M m, V v) {
            m.*member = std::move(v);
            return m;
          }};
}
template <class M, class N, class V>
Lens<M, V> lens(N M::*outer, V N::*inner) {
  return {[outer, inner](const M& m) { return (m.*outer).*inner; },
          [outer, inner](M m, V v) {
            N n = m.*outer;
            n.*inner = std::move(v);
            m.*outer = std::move(n);
            return m;
          }};
}

namespace detail {
template <class M, class V>
OverrideField<M> plainField(FieldKind kind, Lens<M, V> l) {
  OverrideField<M> f;
  f.kind = kind;
  f.getter = [get = l.get](const M& m) -> FieldValue { return get(m); };
  f.setter = [set = l.set](M m, const FieldValue& v) -> M {
    if (auto* x = std::get_if<V>(&v)) return set(std::move(m), *x);
    return m;
  };
  return f;
}
}  // namespace detail

template <class M>
OverrideField<M> toggleOverrideField(Lens<M, bool> l) {
  return detail::plainField(FieldKind::toggle, std::move(l));
}

// An enumeration value's own name by default.
template <class T>
QString optionsNameOf(const T& value) {
  if constexpr (TabledEnum<T>) {
    return QString::fromUtf8(enumName(value).data(), static_cast<int>(enumName(value).size()));
  } else {
    return QString::fromStdString(std::to_string(value));
  }
}

template <class M, class T>
OverrideField<M> optionsOverrideField(Lens<M, T> l, std::vector<T> choices,
                                      std::function<QString(const T&)> nameOf = optionsNameOf<T>) {
  OverrideField<M> f;
  f.kind = FieldKind::options;
  for (const T& c : choices) f.choiceNames.push_back(nameOf(c));
  f.getter = [get = l.get, choices, nameOf](const M& m) -> FieldValue {
    const T v = get(m);
    const auto it = std::find(choices.begin(), choices.end(), v);
    return ChoiceValue{it == choices.end() ? -1 : static_cast<int>(it - choices.begin()), nameOf(v)};
  };
  f.setter = [set = l.set, choices](M m, const FieldValue& v) -> M {
    const auto* c = std::get_if<ChoiceValue>(&v);
    if (!c || c->index < 0 || c->index >= static_cast<int>(choices.size())) return m;
    return set(std::move(m), choices[static_cast<std::size_t>(c->index)]);
  };
  // reset copies the default even when it is no offered choice
  f.resetter = [set = l.set, get = l.get](const M& m, const M& defaults) { return set(m, get(defaults)); };
  return f;
}

template <class M>
OverrideField<M> numberOverrideField(Lens<M, Int> l, Int minValue = kNumberMin, Int maxValue = kNumberMax,
                                     int maxLength = kNumberMaxLength) {
  auto f = detail::plainField(FieldKind::number, std::move(l));
  f.minValue = minValue;
  f.maxValue = maxValue;
  f.maxLength = maxLength;
  return f;
}

template <class M>
OverrideField<M> textOverrideField(Lens<M, std::string> l, int maxLength, TextValidator validator, bool allowEmpty) {
  auto f = detail::plainField(FieldKind::text, std::move(l));
  f.maxLength = maxLength;
  f.validator = std::move(validator);
  f.allowEmpty = allowEmpty;
  return f;
}

template <class M>
OverrideField<M> listOverrideField(Lens<M, TextList> l, int itemMaxLength, TextValidator itemValidator = {},
                                   TextBuilder hint = {}) {
  auto f = detail::plainField(FieldKind::list, std::move(l));
  f.itemMaxLength = itemMaxLength;
  f.itemValidator = std::move(itemValidator);
  f.hint = std::move(hint);
  return f;
}

inline constexpr int kPolicyKeyMaxLength = 512;
inline constexpr int kPolicyValueMaxLength = 2048;

template <class M>
OverrideField<M> policyOverrideField(Lens<M, TextMap> l, TextBuilder hint) {
  auto f = detail::plainField(FieldKind::policy, std::move(l));
  f.hint = std::move(hint);
  return f;
}

// The number editor's check of a trimmed text: empty (unless allowed), not
// a number, out of range, in that order. Parsed as 64 bits first so a value
// past 32 bits is out of range, never wrapped.
std::optional<QString> validateNumberText(const QString& trimmed, bool allowEmpty, Int minValue, Int maxValue,
                                          const QString& label, const AppLocalizations& t);

// ---- where the values live ----

// The stored record a target reads and writes: the app's patch, one
// profile's overrides, or a test's counting store.
template <class R>
class RecordStore {
 public:
  virtual ~RecordStore() = default;
  // None: the record is gone (a deleted profile).
  virtual std::optional<R> read() const = 0;
  // Called only with a record that differs from the stored one.
  virtual void write(R next) = 0;
  // `changed()` on every change of the record, until the subscription ends.
  virtual state::Subscription watch(std::function<void()> changed) = 0;
};

template <class K, class M>
class OverrideTarget {
 public:
  using State = OverrideState<K, M>;
  using Transform = std::function<State(const State&)>;
  virtual ~OverrideTarget() = default;
  virtual State read() const = 0;
  virtual void update(const Transform& transform) = 0;
  virtual state::Subscription watch(std::function<void()> changed) = 0;
  virtual bool isProfile() const = 0;
  // The page footer and the empty state's text.
  virtual QString description(const AppLocalizations& t) const = 0;

  QString entries(const AppLocalizations& t) const {
    return isProfile() ? t.settingEntries() : t.overrideEntries();
  }
  QString addEntry(const AppLocalizations& t) const {
    return isProfile() ? t.addSettingEntry() : t.addOverrideEntry();
  }
};

// A target over a store of R: `read` picks the section, `write` puts it back
// with every other field of R unchanged. A missing record reads as
// `missing` and ignores updates.
template <class R, class K, class M>
class StoreOverrideTarget : public OverrideTarget<K, M> {
 public:
  using State = OverrideState<K, M>;
  struct Args {
    std::shared_ptr<RecordStore<R>> store;
    std::function<State(const R&)> read;
    std::function<R(R, const State&)> write;
    R missing{};
    bool profile = false;
    // None on a profile: the profile default text.
    TextBuilder description;
  };
  explicit StoreOverrideTarget(Args args) : args_(std::move(args)) {}

  State read() const override {
    const std::optional<R> r = args_.store->read();
    return args_.read(r ? *r : args_.missing);
  }
  void update(const typename OverrideTarget<K, M>::Transform& transform) override {
    const std::optional<R> current = args_.store->read();
    if (!current) return;
    R next = args_.write(*current, transform(args_.read(*current)));
    if (next == *current) return;
    args_.store->write(std::move(next));
  }
  state::Subscription watch(std::function<void()> changed) override { return args_.store->watch(std::move(changed)); }
  bool isProfile() const override { return args_.profile; }
  QString description(const AppLocalizations& t) const override {
    if (args_.description) return args_.description(t);
    return t.profileSettingsDesc();
  }
  RecordStore<R>& store() const { return *args_.store; }

 private:
  Args args_;
};

// ---- the override spec ----

template <class K, class M>
class OverrideQuickEdit {
 public:
  virtual ~OverrideQuickEdit() = default;
  virtual EditorSchema schema() const = 0;
  virtual std::string overrideYaml(const M& model, const OrderedSet<K>& keys) const = 0;
  // Throws the reader's format errors.
  virtual OverrideState<K, M> applyOverrideYaml(const M& model, const std::string& text) const = 0;
};

template <class K, class M>
class OverrideSpec {
 public:
  using State = OverrideState<K, M>;
  using Target = OverrideTarget<K, M>;
  virtual ~OverrideSpec() = default;

  virtual Target& target() const = 0;
  virtual QString title(const AppLocalizations& t) const = 0;
  // Offered keys, in display order.
  virtual std::vector<K> values() const = 0;
  virtual M defaults() const = 0;
  virtual OverrideField<M> fieldOf(K key) const = 0;
  virtual QString label(K key, const AppLocalizations& t) const = 0;
  virtual std::optional<TextBuilder> description(K) const { return std::nullopt; }
  virtual QString sectionOf(K, const AppLocalizations& t) const { return t.options(); }
  // None: no quick edit.
  virtual const OverrideQuickEdit<K, M>* quickEdit() const { return nullptr; }

  // The (title, keys) pairs, titles in first-met order.
  std::vector<std::pair<QString, std::vector<K>>> sectionsOf(const AppLocalizations& t,
                                                             const std::vector<K>& keys) const {
    std::vector<std::pair<QString, std::vector<K>>> out;
    for (K k : keys) {
      const QString s = sectionOf(k, t);
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == s; });
      if (it == out.end()) out.push_back({s, {k}});
      else it->second.push_back(k);
    }
    return out;
  }

  // The keys dropped and their values reset, even keys that were not added.
  State withoutKeys(const State& state, const std::vector<K>& keys) const {
    M m = state.model;
    const M d = defaults();
    for (K k : keys) m = fieldOf(k).reset(m, d);
    OrderedSet<K> kept;
    for (K k : state.keys)
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) kept.insert(k);
    return {std::move(kept), std::move(m)};
  }

  // The added keys' descriptions joined by line breaks; none (not "") when
  // no key has one.
  std::optional<QString> footerOf(const std::vector<K>& keys, const AppLocalizations& t) const {
    QStringList parts;
    for (K k : keys)
      if (auto d = description(k)) parts << (*d)(t);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QLatin1Char('\n'));
  }

  // The offered keys that are added, in display order.
  std::vector<K> addedOf(const OrderedSet<K>& keys) const {
    std::vector<K> out;
    for (K k : values())
      if (keys.contains(k)) out.push_back(k);
    return out;
  }
  bool canAdd(const OrderedSet<K>& keys) const { return addedOf(keys).size() < values().size(); }
  bool isEmpty(const OrderedSet<K>& keys) const { return addedOf(keys).empty(); }

  // Appended, its value starting at the default.
  State withKey(const State& state, K key) const {
    State next = state;
    next.keys.insert(key);
    next.model = fieldOf(key).reset(state.model, defaults());
    return next;
  }
  void add(K key) const {
    target().update([this, key](const State& s) { return withKey(s, key); });
  }
  void remove(K key) const {
    target().update([this, key](const State& s) { return withoutKeys(s, {key}); });
  }

  // A value edited on the key's row. `listed`: the row of a profile entry,
  // where an empty value removes the key.
  void commit(K key, const FieldValue& value, bool listed) const {
    const OverrideField<M> field = fieldOf(key);
    target().update([this, key, value, listed, field](const State& s) -> State {
      if (listed && isEmptyValue(value)) return withoutKeys(s, {key});
      return {s.keys, field.setter(s.model, value)};
    });
  }
  FieldValue valueOf(K key) const { return fieldOf(key).getter(target().read().model); }
};

// What leaving the quick edit stores, given the state as it is now, the
// text shown at first and the edited text: the edited keys with the added
// keys that were not shown (empty ones), minus the shown keys that were
// deleted or emptied, which are reset. `read` reads the edited text (the
// caller's tolerant reader); errors propagate and nothing is stored.
template <class K, class M>
OverrideState<K, M> quickEditResult(const OverrideSpec<K, M>& spec, const OverrideQuickEdit<K, M>& quick,
                                    const OverrideState<K, M>& state, const std::string& initial,
                                    const std::function<OverrideState<K, M>(const std::string&)>& read,
                                    const std::string& edited) {
  const OrderedSet<K> shown = quick.applyOverrideYaml(state.model, initial).keys;
  const OverrideState<K, M> e = read(edited);
  const OrderedSet<K> present = quick.applyOverrideYaml(e.model, quick.overrideYaml(e.model, e.keys)).keys;
  OrderedSet<K> keys = e.keys;
  for (K k : state.keys)
    if (!shown.contains(k)) keys.insert(k);
  std::vector<K> gone;
  for (K k : shown)
    if (!present.contains(k)) gone.push_back(k);
  return spec.withoutKeys({std::move(keys), e.model}, gone);
}

}  // namespace quorvex::overrides
