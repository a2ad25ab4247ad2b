#include "app/ui_toolkit/ui_localizations.h"

#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/teardown.h"

#include <QWidget>

#include <cassert>

namespace quorvex::ui {
namespace {

// Kept equal to the English catalogue by a test of the app's texts.
class EnglishUiLocalizations final : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No matching results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Collapse"); }
  QString showMore() const override { return QStringLiteral("Expand"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

}  // namespace

const UiLocalizations& UiLocalizations::english() {
  static const EnglishUiLocalizations instance;
  return instance;
}

namespace {
[[maybe_unused]] bool standsInAWindow(const QWidget* context) {
  // A tree lifted out of its place (a frame rebuilt around its body, a page
  // moved into another pane) is its own hidden top-level for a moment, and
  // one being torn down may be cut off above: neither stands under the
  // application's scopes then.
  return context && !isDying(context) && context->window()->isVisible();
}
}  // namespace

const UiLocalizations& UiLocalizations::of(const QWidget* context) {
  if (auto* scope = Scope<UiLocalizations>::nearest(context); scope && scope->value()) return *scope->value();
  assert(!standsInAWindow(context) && "UiLocalizations::of: no localisation scope above this widget");
  return english();
}

}  // namespace quorvex::ui
