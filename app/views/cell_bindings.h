// A screen's subscriptions to cells, ended with their owner (hold it as a
// member of the page). Every binding fires at once with the current value
// and then on each change:
//   bindings.watch(state::coreStatusProvider, [this](CoreStatus s) { ... });
//   bindings.watchField(state::appSettingProvider, &AppSettingProps::locale, ...);
// and a control shows one field of a record cell and writes it back through
// the same cell, one line each:
//   bindings.bindSwitch(autoLaunch, state::appSettingProvider, &AppSettingProps::autoLaunch);
// A change of another field of the record fires nothing; a control change
// writes the cell once (an equal value writes nothing).
#pragma once

#include "app/providers/state/cell.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/values/segmented_control.h"
#include "app/ui_toolkit/values/slider.h"
#include "app/ui_toolkit/values/switch.h"

#include <QPointer>
#include <QString>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvex::views {

// One field of a record: how to read it, and the record with it replaced.
template <class R, class V>
struct FieldLens {
  std::function<V(const R&)> get;
  std::function<R(R, V)> set;
};

template <class R, class V>
FieldLens<R, V> fieldOf(V R::*member) {
  return {[member](const R& r) { return r.*member; },
          [member](R r, V v) {
            r.*member = std::move(v);
            return r;
          }};
}

namespace detail {
// Text fields edit these field types; an empty text is "none" for an
// optional one.
inline QString toText(const QString& v) { return v; }
inline QString toText(const std::string& v) { return QString::fromStdString(v); }
inline QString toText(const std::optional<std::string>& v) { return v ? QString::fromStdString(*v) : QString(); }
template <class V>
V fromText(const QString& text) {
  if constexpr (std::is_same_v<V, QString>) {
    return text;
  } else if constexpr (std::is_same_v<V, std::string>) {
    return text.toStdString();
  } else {
    static_assert(std::is_same_v<V, std::optional<std::string>>, "a text field edits a text");
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
  }
}
}  // namespace detail

class CellBindings {
 public:
  explicit CellBindings(state::Container& cells) : cells_(&cells) {}
  ~CellBindings() { clear(); }
  CellBindings(const CellBindings&) = delete;
  CellBindings& operator=(const CellBindings&) = delete;

  state::Container& cells() const { return *cells_; }

  // `f(value)` now and on every change.
  template <class P, class F>
  void watch(const P& cell, F f) {
    subscriptions_.push_back(cells_->listen(
        cell, [f = std::move(f)](const auto*, const auto& next) mutable { f(next); }, /*fireImmediately=*/true));
  }

  // `f(selected)` now and whenever `select(value)` changes; `select` may be
  // a member pointer of the record.
  template <class P, class Select, class F>
  void watchField(const P& cell, Select select, F f) {
    using R = typename P::Value;
    auto pick = [select = std::move(select)](const R& r) { return std::invoke(select, r); };
    subscriptions_.push_back(cells_->listenSelect(
        cell, std::move(pick), [f = std::move(f)](const auto*, const auto& next) mutable { f(next); },
        /*fireImmediately=*/true));
  }

  // Updates a notifier cell with `fn(value)` (the record with a field
  // replaced); an equal result changes nothing.
  template <class P, class Fn>
  void edit(const P& cell, Fn fn) {
    cells_->notifier(cell).update(std::move(fn));
  }

  // ---- controls bound to one field of a record cell --------------------------------

  template <class P, class M>
  void bindSwitch(ui::Switch* control, const P& cell, M member) {
    bindSwitch(control, cell, lensOf<P>(member));
  }
  template <class P>
  void bindSwitch(ui::Switch* control, const P& cell, FieldLens<typename P::Value, bool> lens) {
    QPointer<ui::Switch> c(control);
    auto write = writer(cell, lens);
    control->setOnChanged([write](bool on) { write(on); });
    watchField(cell, lens.get, [c](bool on) {
      if (c && c->value() != on) c->setValue(on);
    });
  }

  // Writes on every edit the user makes (not on text set by the cell).
  template <class P, class M>
  void bindText(ui::TextField* control, const P& cell, M member) {
    bindText(control, cell, lensOf<P>(member));
  }
  template <class P, class V>
  void bindText(ui::TextField* control, const P& cell, FieldLens<typename P::Value, V> lens) {
    QPointer<ui::TextField> c(control);
    auto write = writer(cell, lens);
    ui::TextFieldArgs args = control->args();
    args.onChanged = [write](const QString& text) { write(detail::fromText<V>(text)); };
    control->setArgs(std::move(args));
    watchField(cell, lens.get, [c](const V& v) {
      const QString text = detail::toText(v);
      // Equal text is left alone: the caret stays where the user has it.
      if (c && c->text() != text) c->setText(text);
    });
  }

  // The thumb follows a drag at once; the cell is written when the drag
  // (or a key step) ends.
  template <class P, class M>
  void bindSlider(ui::Slider* control, const P& cell, M member) {
    bindSlider(control, cell, lensOf<P>(member));
  }
  template <class P, class V>
  void bindSlider(ui::Slider* control, const P& cell, FieldLens<typename P::Value, V> lens) {
    static_assert(std::is_arithmetic_v<V>, "a slider edits a number");
    QPointer<ui::Slider> c(control);
    auto write = writer(cell, lens);
    control->setOnChanged([c](double v) {
      if (c) c->setValue(v);
    });
    control->setOnChangeEnd([write](double v) {
      if constexpr (std::is_integral_v<V>) {
        write(static_cast<V>(std::lround(v)));
      } else {
        write(static_cast<V>(v));
      }
    });
    watchField(cell, lens.get, [c](const V& v) {
      if (c && c->value() != static_cast<double>(v)) c->setValue(static_cast<double>(v));
    });
  }

  template <class P, class V, class M>
  void bindChoice(ui::SegmentedControl<V>* control, const P& cell, M member) {
    bindChoice(control, cell, lensOf<P>(member));
  }
  template <class P, class V>
  void bindChoice(ui::SegmentedControl<V>* control, const P& cell, FieldLens<typename P::Value, V> lens) {
    QPointer<ui::SegmentedControl<V>> c(control);
    auto write = writer(cell, lens);
    control->onChanged = [write](const V& v) { write(v); };
    watchField(cell, lens.get, [c](const V& v) {
      if (c) c->setSelected(v);
    });
  }

  // Ends every subscription now (the destructor does it too).
  void clear() { subscriptions_.clear(); }
  std::size_t size() const { return subscriptions_.size(); }

 private:
  template <class P, class M>
  static auto lensOf(M member) {
    using R = typename P::Value;
    if constexpr (std::is_member_object_pointer_v<M>) {
      return fieldOf<R>(member);
    } else {
      return member;  // already a lens
    }
  }

  // Writes the field through the cell's notifier: one update, none when the
  // field already holds the value.
  template <class P, class R, class V>
  auto writer(const P& cell, const FieldLens<R, V>& lens) {
    state::Container* cells = cells_;
    const P* provider = &cell;
    return [cells, provider, set = lens.set](V v) {
      cells->notifier(*provider).update([&](const R& r) { return set(r, v); });
    };
  }

  state::Container* cells_;
  std::vector<state::Subscription> subscriptions_;
};

}  // namespace quorvex::views
