#include "app/views/debug_samples.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/app_glyphs.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QPointer>
#include <QResizeEvent>

#include <vector>

namespace quorvex::views {

namespace {

// Rows top to bottom below the bar, 16 apart.
class SampleColumn : public ui::View {
 public:
  explicit SampleColumn(QWidget* parent = nullptr) : ui::View(parent) {}
  void add(QWidget* child) {
    child->setParent(this);
    children_.push_back(child);
    child->show();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    place();
  }
  void dependenciesChanged() override {
    ui::View::dependenciesChanged();
    place();
  }

 private:
  void place() {
    constexpr double kSide = 16;
    double y = ui::contentTopPadding(this);
    const double w = std::max(0.0, width() - 2 * kSide);
    for (const auto& c : children_) {
      if (!c) continue;
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity});
      c->setGeometry(QRectF(kSide, y, w, s.height()).toRect());
      y += s.height() + 16;
    }
  }
  std::vector<QPointer<QWidget>> children_;
};

ui::IconButtonData sampleAction(ui::GlyphPtr glyph, const char* tooltip, bool loading = false, bool selected = false) {
  ui::IconButtonData d;
  d.glyph = std::move(glyph);
  d.tooltip = QString::fromUtf8(tooltip);
  d.onPressed = [] {};
  d.isLoading = loading;
  d.isSelected = selected;
  return d;
}

QWidget* caption(const QString& text) {
  return new ui::EmojiText(text, std::nullopt, 3);
}

QWidget* scaffoldSample(const AppServices&, const RouteArgs&) {
  auto* body = new SampleColumn();
  body->add(caption(QStringLiteral("Five bar actions: the first two stay, the rest fold into \"More\" "
                                   "(a loading one as a disabled entry, a selected one checked).")));
  // ---- shared views of the other lane (error banner, the five row kinds) go here ----
  // ---- end of that spot ----

  ScaffoldArgs args;
  args.title = QStringLiteral("Scaffold");
  args.body = body;
  args.actions = {sampleAction(AppGlyphs::chevronRight(), "Open"), sampleAction(AppGlyphs::chevronUpDown(), "Order"),
                  sampleAction(AppGlyphs::errorSign(), "Check", true),
                  sampleAction(AppGlyphs::playPause(0), "Start", false, true),
                  sampleAction(AppGlyphs::playPause(1), "Pause")};
  ui::PopupMenuItem about;
  about.label = QStringLiteral("About this sample");
  about.action = [] {};
  args.menuItems = {about};
  args.searchState = AppBarSearchState{[](const QString&) {}, std::nullopt};
  return new Scaffold(std::move(args));
}

}  // namespace

void registerDebugRoutes() {
  routeTable().add({"tools/debug/scaffold", scaffoldSample});
}

}  // namespace quorvex::views
