/*
 * Builds the about page as a scaffold around a three-item list: the hero block, the section on the
 * core project and the section on contributors. The list gets a builder that makes an item's
 * widgets when asked for its index. Small private views, the pills and the badges, measure and
 * paint themselves, looking up colours and fonts in the theme each time rather than storing them.
 * A tap on the hero icon goes through its detector to a callback that turns developer mode on and
 * shows a banner.
 */
#include "app/features/tools/tools_choices.h"
#include "app/pages/tools/tools_glyphs.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_parts.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/list_item.h"
#include "app/views/page_glyphs.h"
#include "app/views/scaffold.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace quorvex::pages {

namespace {

constexpr const char* kLicence = "GPL-3.0";
// The hero icon is a tile of 68 with 14 around it, so its whole side is 68 + 2 * 14 = 96. Both
// measure and paintEvent work from these two values and must agree.
constexpr double kIconSide = 68;
constexpr double kIconInset = 14;

ui::Color raisedColor(QWidget* w) { return ui::colorOf(ui::raisedSurfaceLevel(w), *ui::colorScheme(w)); }

// A text on a stadium: the primary or the secondary container colours.
class AboutPill : public ui::View {
 public:
  AboutPill(QString text, bool primary) : text_(std::move(text)), primary_(primary) {}
  const QString& text() const { return text_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QFontMetricsF m(font());
    // The text gets 12 of room at each side and 4 above and below. The width comes from the same
    // font() that paintEvent draws with, so a change of style has to go through that method to
    // keep the text inside the pill.
    return c.constrain(QSizeF(m.horizontalAdvance(text_) + 24, m.height() + 8));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto scheme = ui::colorScheme(this);
    p.setBrush((primary_ ? scheme->primaryContainer : scheme->secondaryContainer).toQColor());
    const QRectF r = rect();
    // A radius of half the height turns both ends into half circles, so a pill 24 high gets a
    // radius of 12.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(font());
    p.setPen((primary_ ? scheme->onPrimaryContainer : scheme->onSecondaryContainer).toQColor());
    p.drawText(r, Qt::AlignCenter, text_);
  }
  // The style lookup takes a non-const widget while measure is const, hence the cast.
  QFont font() const { return ui::textStyleOf(const_cast<AboutPill*>(this), ui::AppTextStyle::caption1, true).toQFont(); }

 private:
  QString text_;
  bool primary_;
};

// Pills side by side, centred, 8 apart.
class AboutPills : public ui::View {
 public:
  explicit AboutPills(std::vector<QWidget*> pills) : pills_(std::move(pills)) {
    // Qt's parent link gives this view ownership of the pills, so the vector holds plain pointers
    // and nothing here deletes them.
    for (QWidget* p : pills_) p->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    double w = 0, h = 0;
    for (QWidget* p : pills_) {
      const QSizeF s = ui::measureWidget(p, ui::BoxConstraints{});
      // The gap is added only once something stands before the pill: widths 60 and 80 give 60,
      // then 60 + 80 + 8 = 148. An empty list measures as zero.
      w += s.width() + (w > 0 ? 8 : 0);
      h = std::max(h, s.height());
    }
    return c.constrain(QSizeF(w, h));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    // Centres the row by its unconstrained width: in a view 300 wide, pills of 60 and 80 measure
    // 148, so the first starts at 76 and the second at 76 + 60 + 8 = 144. If the row is wider than
    // the view, it starts at 0 and runs over the right end.
    double x = std::max(0.0, (width() - measure(ui::BoxConstraints{}).width()) / 2);
    for (QWidget* p : pills_) {
      const QSizeF s = ui::measureWidget(p, ui::BoxConstraints{});
      p->setGeometry(QRectF(x, 0, s.width(), s.height()).toRect());
      x += s.width() + 8;
    }
  }

 private:
  std::vector<QWidget*> pills_;
};

// A 40 by 40 rounded box holding a glyph, or a contributor's avatar.
class AboutBadge : public ui::View {
 public:
  AboutBadge(ui::GlyphPtr glyph, QString initials = {}) : glyph_(std::move(glyph)), initials_(std::move(initials)) {}
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(40, 40)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto scheme = ui::colorScheme(this);
    const QRectF r(0, 0, 40, 40);
    // Initials take precedence over the glyph. The contributor's badge is built with a null glyph,
    // so this branch has to return before the glyph painter is reached.
    if (!initials_.isEmpty()) {
      p.setBrush(scheme->primaryContainer.toQColor());
      p.drawEllipse(r);
      p.setPen(scheme->onPrimaryContainer.toQColor());
      p.setFont(ui::textStyleOf(this, ui::AppTextStyle::headline, true).toQFont());
      p.drawText(r, Qt::AlignCenter, initials_);
      return;
    }
    p.setBrush(raisedColor(this).toQColor());
    p.drawRoundedRect(r, 16, 16);
    ui::GlyphPainter painter(glyph_, 0, scheme->onSurfaceVariant);
    // Moves the origin so that the 20 by 20 glyph sits in the middle of the box: (40 - 20) / 2 =
    // 10.
    p.translate(10, 10);
    painter.paint(p, QSizeF(20, 20));
  }

 private:
  ui::GlyphPtr glyph_;
  QString initials_;
};

}  // namespace

// ---- the hero icon ----

AboutHeroIcon::AboutHeroIcon(std::function<void()> onDeveloperMode, QWidget* parent)
    : View(parent), detector_(std::move(onDeveloperMode)) {
  setCursor(Qt::PointingHandCursor);
}

QSizeF AboutHeroIcon::measure(const ui::BoxConstraints& c) const {
  const double side = kIconSide + 2 * kIconInset;
  return c.constrain(QSizeF(side, side));
}

void AboutHeroIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const auto scheme = ui::colorScheme(this);
  const double side = kIconSide + 2 * kIconInset;
  p.setBrush(raisedColor(this).toQColor());
  p.drawRoundedRect(QRectF(0, 0, side, side), 28, 28);
  // The app's mark: a globe on a primary tile.
  const QRectF tile(kIconInset, kIconInset, kIconSide, kIconSide);
  p.setBrush(scheme->primary.toQColor());
  p.drawRoundedRect(tile, 18, 18);
  ui::GlyphPainter painter(views::pageGlyph("proxies"), 0, scheme->onPrimary);
  // The glyph is inset by 14 within the tile, which leaves 68 - 28 = 40 for its side and puts its
  // corner at 28, 28 of the view.
  p.translate(tile.left() + 14, tile.top() + 14);
  painter.paint(p, QSizeF(kIconSide - 28, kIconSide - 28));
}

void AboutHeroIcon::mouseReleaseEvent(QMouseEvent* event) {
  View::mouseReleaseEvent(event);
  // Only a left release inside the icon counts as a tap, so a press that is dragged off before
  // release does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) detector_.handleTap();
}

// ---- the page ----

QWidget* aboutView(const views::AppServices& services) {
  // The services are captured by value because the list calls the builder after aboutView has
  // returned. The texts are read anew at each call.
  auto build = [services](std::size_t index) -> QWidget* {
    const AppLocalizations& t = currentAppLocalizations();
    switch (index) {
      case 0: {
        auto* icon = new AboutHeroIcon([services] {
          tools::setDeveloperMode(services.cells, true);
          if (auto* d = services.dialogs())
            d->showBanner(currentAppLocalizations().developerModeEnableTip(), BannerLevel::success);
        });
        icon->setObjectName(QStringLiteral("aboutHeroIcon"));
        auto* name = new ToneBox(toolsText(QStringLiteral("Quorvex_Vimo"), 1), [](QWidget* w) {
          return ui::textStyleOf(w, ui::AppTextStyle::title2, true);
        });
        auto* desc = toolsText(t.desc(), 6);
        desc->setTextAlignment(Qt::AlignHCenter);
        auto* descBox = new ToneBox(desc, [](QWidget* w) {
          ui::TextStyle muted;
          muted.color = ui::colorScheme(w)->onSurfaceVariant;
          muted.height = 1.5;
          return muted;
        });
        descBox->setMaximumWidth(420);
        const QString version = QStringLiteral("v") + appVersionText();
        // The version pill takes the primary container colours and the licence pill the secondary
        // ones.
        auto* pills = new AboutPills({new AboutPill(version, true), new AboutPill(QString::fromLatin1(kLicence), false)});
        return new ToolsColumn({icon, new ToolsGap(20), name, new ToolsGap(12), pills, new ToolsGap(16), descBox},
                               QMarginsF(0, 16, 0, 8));
      }
      case 1: {
        views::ListItemViews v;
        v.leading = new AboutBadge(ToolsGlyphs::chip());
        v.title = toolsText(t.core());
        v.subtitle = toolsText(QStringLiteral(QV_CORE_SOURCE_URL), 1);
        v.trailing = toolsIcon(ToolsGlyphs::externalLink(), 20);
        auto* row = new views::ListItem(v, [services] {
          if (auto* d = services.dialogs()) detach(d->openUrl());
        });
        return new ToolsColumn({new ToolsGap(8), ui::generateSection({row}, t.more())});
      }
      default: {
        views::ListItemViews v;
        v.leading = new AboutBadge(nullptr, QStringLiteral("O"));
        v.title = toolsText(QStringLiteral("Ostrel"));
        v.subtitle = toolsText(t.appIconDesign());
        return ui::generateSection({new views::ListItem(v)}, t.otherContributors());
      }
    }
  };
  // The count must match the cases of the builder: its default case serves index 2, and would
  // repeat the contributors for any higher index.
  auto* list = new ToolsList([] { return std::size_t(3); }, build);
  return new views::BaseScaffold([] { return currentAppLocalizations().about(); }, list);
}

}  // namespace quorvex::pages
