// Inherited scopes: a value placed on a widget and found by any widget below
// it along the parent chain. Readers that depend on it are told when the
// value changes (by identity), and only they are.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

class QWidget;

namespace quorvex::ui {

class ScopeBase : public QObject {
 public:
  ScopeBase(QWidget* host, std::type_index type);
  ~ScopeBase() override;
  QWidget* host() const { return host_; }
  std::type_index type() const { return type_; }
  std::size_t dependantCount() const;

  // The nearest scope of `type` on `from` or an ancestor of it. Answers are
  // kept until a widget changes parent or a scope comes or goes.
  static ScopeBase* find(const QWidget* from, std::type_index type);
  // Forgets the kept answers (a widget that goes may leave its address to
  // another one).
  static void forgetLookups();

  // The scope of each type in force at `from` (what a widget placed under
  // `from` would find), nearest first.
  using Environment = std::vector<std::pair<std::type_index, const ScopeBase*>>;
  static Environment environmentOf(const QWidget* from);
  // The types whose scope differs between two environments.
  static std::vector<std::type_index> changedTypes(const Environment& before, const Environment& after);
  // Whether `widget` itself hosts a scope of one of `types`; those types are
  // shadowed there and are taken out of `types`.
  static bool shadow(const QWidget* widget, std::vector<std::type_index>& types);
  static bool hostsAny(const QWidget* widget);
  // Tells the views at and below `host` that a new scope of `type` stands
  // over them (those under a nearer one of the type keep what they had).
  static void announce(QWidget* host, std::type_index type);

 protected:
  // Registers `widget` once per `tag`; `onChange` runs on every change while
  // the widget lives.
  void addDependant(QWidget* widget, const void* tag, std::function<void()> onChange);
  void notifyDependants();
  // The dependants as they stand, for a scope that tells them itself.
  struct Call {
    QPointer<QWidget> widget;
    std::function<void()> onChange;
  };
  std::vector<Call> dependantCalls() const;

 private:
  struct Dependant {
    QPointer<QWidget> widget;
    const void* tag;
    std::function<void()> onChange;
  };
  struct KeyHash {
    std::size_t operator()(const std::pair<const QWidget*, const void*>& k) const {
      return std::hash<const void*>()(k.first) * 31 ^ std::hash<const void*>()(k.second);
    }
  };
  void compact();
  QWidget* host_;
  std::type_index type_;
  std::vector<Dependant> dependants_;
  // Where each (widget, tag) sits in dependants_: a widget reads its scopes
  // on every rebuild, and a theme has thousands of readers.
  std::unordered_map<std::pair<const QWidget*, const void*>, std::size_t, KeyHash> index_;
  std::size_t compactAt_ = 64;
};

// Calls View::dependenciesChanged on a widget when it is a View.
void notifyDependenciesChanged(QWidget* widget);

template <typename T>
class Scope : public ScopeBase {
 public:
  using Ptr = std::shared_ptr<const T>;
  // Owned by `host` (a child QObject); lives as long as it.
  Scope(QWidget* host, Ptr value) : ScopeBase(host, typeid(T)), value_(std::move(value)) {}

  const Ptr& value() const { return value_; }
  // Notifies dependants when the object changes identity.
  void setValue(Ptr value) {
    if (value == value_) return;
    value_ = std::move(value);
    notifyDependants();
  }

  static Scope* nearest(const QWidget* context) {
    return static_cast<Scope*>(ScopeBase::find(context, typeid(T)));
  }
  // The nearest value, making `context` a dependant (its
  // dependenciesChanged runs on change). Null when no scope is above.
  static Ptr of(QWidget* context) {
    Scope* s = nearest(context);
    if (!s) return nullptr;
    s->addDependant(context, nullptr, [context] { notifyDependenciesChanged(context); });
    return s->value_;
  }
  // As `of`, with a callback instead (for widgets that are not Views, or
  // helpers of a widget); `tag` tells several watchers of one widget apart.
  static Ptr watch(QWidget* context, const void* tag, std::function<void()> onChange) {
    Scope* s = nearest(context);
    if (!s) return nullptr;
    s->addDependant(context, tag, std::move(onChange));
    return s->value_;
  }
  // The nearest value without depending on it.
  static Ptr maybeOf(const QWidget* context) {
    Scope* s = nearest(context);
    return s ? s->value_ : nullptr;
  }

 protected:
  // The new value without telling anyone (the caller tells the dependants).
  void replaceValue(Ptr value) { value_ = std::move(value); }

 private:
  Ptr value_;
};

}  // namespace quorvex::ui
