// One cache of text sizes and one-line heights per application root, bound
// to the effective text scale: lists, tables and headers size themselves
// from it without laying text out again.
#pragma once

#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/typography.h"

#include <QSizeF>
#include <QString>

#include <map>
#include <optional>
#include <unordered_map>

class QWidget;

namespace quorvex::ui {

class Measure {
 public:
  // The size cache is cleared whole when a new entry would pass this.
  static constexpr std::size_t kMaxSizes = 512;

  Measure(QWidget* context, double textScale);
  static std::shared_ptr<Measure> of(QWidget* context, double textScale) {
    return std::make_shared<Measure>(context, textScale);
  }

  // The laid-out size of `text` in exactly `style` (nothing inherited),
  // with unbounded width, "..." past `maxLines`.
  QSizeF computeTextSize(const QString& text, const TextStyle& style, std::optional<int> maxLines = std::nullopt);
  // The height of "X" in `style` resolved at the context's theme.
  double textHeight(AppTextStyle style);
  double listTitleHeight() { return textHeight(AppTextStyle::body); }
  double listSubtitleHeight() { return textHeight(AppTextStyle::subheadline); }
  double listRowHeight();
  double listTwoLineRowHeight();
  double cardHeaderHeight() { return textHeight(AppTextStyle::headline); }

  double textScale() const { return textScale_; }
  std::size_t cachedSizes() const { return sizes_.size(); }
  // Text layouts made so far (cache misses).
  int layoutCount() const { return layouts_; }

 private:
  struct Key {
    QString text;
    TextStyle style;
    std::optional<int> maxLines;
  };
  // Looks a key up without copying the text and style into one.
  struct KeyRef {
    const QString& text;
    const TextStyle& style;
    std::optional<int> maxLines;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const Key& k) const { return (*this)(KeyRef{k.text, k.style, k.maxLines}); }
    std::size_t operator()(const KeyRef& k) const;
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyRef ref(const Key& k) { return {k.text, k.style, k.maxLines}; }
    static const KeyRef& ref(const KeyRef& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      const KeyRef& x = ref(a);
      const KeyRef& y = ref(b);
      return x.maxLines == y.maxLines && x.text == y.text && x.style == y.style;
    }
  };
  QWidget* context_;
  double textScale_;
  std::unordered_map<Key, QSizeF, KeyHash, KeyEqual> sizes_;
  std::map<AppTextStyle, double> heights_;
  int layouts_ = 0;
};

using MeasurePtr = std::shared_ptr<Measure>;

// Publishes one Measure; dependants hear of another Measure object.
class MeasureScope : public Scope<Measure> {
 public:
  MeasureScope(QWidget* host, std::shared_ptr<Measure> measure)
      : Scope<Measure>(host, std::move(measure)) {}
  // The nearest Measure (a dependency); none above is a programming error
  // (logic_error).
  static Measure& of(QWidget* context);
  // The nearest Measure without depending on it; null when none is above.
  static Measure* maybeOf(const QWidget* context) {
    return const_cast<Measure*>(Scope<Measure>::maybeOf(context).get());  // as `of`: the cache is the scope's
  }
};

// List row extents from two cached one-line heights.
double listRowHeightFor(double bodyHeight);
double listTwoLineRowHeightFor(double bodyHeight, double subheadlineHeight);

}  // namespace quorvex::ui
