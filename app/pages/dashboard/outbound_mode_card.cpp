/*
 * Shows the three outbound modes as connected buttons, either as a card with a header or as a low
 * bar whose layout adapts to its width. A press only asks the setup action to change the mode; the
 * watched config cell then reports the new mode and moves the selection. In the bar, resizeEvent
 * measures the texts through barFormAt, lets modeBarFormOf choose a form, and rebuilds the tree or
 * refreshes the buttons' content as needed. The sizes used in build() and in the measuring must
 * agree, or the chosen form does not fit.
 */
#include "app/pages/dashboard/outbound_mode_card.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

namespace {

const ui::GlyphPtr& modeTitleGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::polyline(ui::GlyphRole::line, {{6, 4}, {6, 8, 3}, {12, 13, 3}, {12, 20}}),
      ui::polyline(ui::GlyphRole::line, {{18, 4}, {18, 8, 3}, {12, 13}}),
  }});
  return g;
}

const ui::GlyphPtr& modeGlyph(Mode mode) {
  static const ui::GlyphPtr rule = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::box(ui::GlyphRole::body, 3.5, 4, 20.5, 20, 4),
      ui::circle(ui::GlyphRole::detail, 7.8, 8.5, 1, true),
      ui::circle(ui::GlyphRole::detail, 7.8, 12, 1, true),
      ui::circle(ui::GlyphRole::detail, 7.8, 15.5, 1, true),
      ui::polyline(ui::GlyphRole::detail, {{10.8, 8.5}, {16.5, 8.5}}),
      ui::polyline(ui::GlyphRole::detail, {{10.8, 12}, {16.5, 12}}),
      ui::polyline(ui::GlyphRole::detail, {{10.8, 15.5}, {16.5, 15.5}}),
  }});
  static const ui::GlyphPtr global = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::circle(ui::GlyphRole::body, 12, 12, 8.8),
      std::make_shared<ui::GlyphOval>(ui::GlyphRole::detail, 8.2, 3.2, 15.8, 20.8),
      ui::polyline(ui::GlyphRole::detail, {{3.2, 12}, {20.8, 12}}),
  }});
  static const ui::GlyphPtr direct = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::arc(ui::GlyphRole::line, 12, 12, 7.5, 2.4, 1.9),
      ui::arc(ui::GlyphRole::line, 12, 12, 7.5, -0.7, 1.9),
      ui::circle(ui::GlyphRole::detail, 12, 12, 2.2, true),
  }});
  switch (mode) {
    case Mode::rule: return rule;
    case Mode::global: return global;
    case Mode::direct: return direct;
  }
  // Reached only by a value outside the three modes, which then gets the rule glyph; modeLabel
  // returns an empty text in that case.
  return rule;
}

QString modeLabel(Mode mode, const AppLocalizations& t) {
  switch (mode) {
    case Mode::rule: return t.rule();
    case Mode::global: return t.global();
    case Mode::direct: return t.direct();
  }
  return {};
}

ui::StyledText* styledLine(const QString& text, ui::TextStyle style, int maxLines = 1) {
  auto* t = new ui::StyledText(text, std::nullopt, maxLines);
  // The style scope is attached to the label itself. fitTitle() depends on this: it looks the
  // scope up from the label and changes the type through it.
  new ui::DefaultTextStyle(t, std::move(style));
  return t;
}

// The bar's row: glyph, gap, title, gap, group; a segment pads its content
// by 12 on each side, a glyph takes 18 and 6 beside it, the group's buttons
// stand 3 apart.
constexpr double kBarGlyph = 18, kBarGap = 16, kSegmentPad = 24, kSegmentGlyph = 24, kGroupSpacing = 3;
// Between a stacked title's header and the buttons.
constexpr double kStackGap = 6;

ui::TextStyle barLabelStyle(QWidget* context, bool small) {
  return ui::textStyleOf(context, small ? ui::AppTextStyle::footnote : ui::AppTextStyle::subheadline, true);
}

}  // namespace

// Picks the bar's form from measured widths alone. At width 600 with a widest label of 60, a title
// of 120 and 70 for its two lines, a segment with glyph needs 60 + 24 + 24 = 108 and leaves the
// title 600 - 18 - 32 - 330 = 220. The title takes its 120, each segment gets 424 / 3 = 141, and
// the glyphs stay.
ModeBarForm modeBarFormOf(double width, double titleNatural, double titleTwoLines, const std::array<double, 3>& labels,
                          const std::array<double, 3>& smallLabels, double widestWordSmall) {
  const double widest = *std::max_element(labels.begin(), labels.end());
  const double widestSmall = *std::max_element(smallLabels.begin(), smallLabels.end());
  // The labels' forms from the roomiest down: glyphs, plain, small type,
  // small type wrapped between words. Each needs its segment this wide.
  struct Step {
    bool glyphs, smallType;
    double segment;
  };
  // Ordered from widest need to narrowest; both searches below take the first match and depend on
  // that order. The last entry is as wide as the longest single word.
  const Step steps[] = {{true, false, widest + kSegmentPad + kSegmentGlyph},
                        {false, false, widest + kSegmentPad},
                        {false, true, widestSmall + kSegmentPad},
                        {false, true, widestWordSmall + kSegmentPad}};
  // The title takes a quarter of the row, or what the labels leave in a
  // form they fit in; it shows while it fits that in two lines. The labels
  // give up their glyphs and type size before the title goes.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    // What the title could have if the labels took this form; it is negative in a narrow row, and
    // the quarter then applies. Same texts at width 400: room is 20, so the title gets 100.
    const double room = width - kBarGlyph - 2 * kBarGap - (3 * step.segment + 2 * kGroupSpacing);
    const double titleWidth = std::max(0.0, std::min(titleNatural, std::max(room, width / 4)));
    // Even two lines do not fit, so the next, narrower label form is tried, which leaves the title
    // more room.
    if (titleTwoLines > titleWidth) continue;
    ModeBarForm form;
    form.titleWidth = titleWidth;
    // Worked out again from the width the title really takes. At 400 this is 244 / 3 = 81: too
    // little for 108 or for the plain 84, enough for small labels of 50 with their padding, 74.
    const double segment = (width - kBarGlyph - 2 * kBarGap - titleWidth - 2 * kGroupSpacing) / 3;
    // The form the labels get beside that title: the roomiest that fits.
    for (std::size_t k = 0; k < std::size(steps); ++k) {
      form.glyphs = steps[k].glyphs;
      form.smallType = steps[k].smallType;
      if (k + 1 < std::size(steps) && steps[k].segment <= segment) return form;
      // The last form is accepted even if it does not fit. Wrapping is then left off, so the
      // labels stay on one line in small type.
      if (k + 1 == std::size(steps)) form.wrapLabels = steps[k].segment <= segment;
    }
    return form;
  }
  // Above the buttons, on a line of its own: the buttons take the row.
  ModeBarForm form;
  // Reached when the title fits beside none of the label forms. At width 240 with the texts above
  // its quarter is 60, less than the 70 it needs.
  form.stacked = true;
  form.titleWidth = 0;
  // Glyph, title and gaps are gone from this row, so only the two spaces between buttons are taken
  // off: (240 - 6) / 3 = 78, enough for the small labels' 74.
  const double segment = (width - 2 * kGroupSpacing) / 3;
  if (steps[0].segment <= segment) return form;
  form.glyphs = false;
  if (steps[1].segment <= segment) return form;
  form.smallType = true;
  if (steps[2].segment <= segment) return form;
  // A word is never broken: one line cut with an ellipsis instead.
  form.wrapLabels = steps[3].segment <= segment;
  return form;
}

// Finds the smallest width that holds the text in at most two lines, by trying a break at each
// space. With 10 per character, "aa bbb c" needs 80 whole, 50 when broken after "aa" and 60 after
// "bbb", so the result is 50. A text without spaces needs its full width.
double twoLineWidthOf(const QString& text, const std::function<double(const QString&)>& widthOf) {
  double best = widthOf(text);
  for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1))
    best = std::min(best, std::max(widthOf(text.left(i)), widthOf(text.mid(i + 1))));
  return best;
}

void changeOutboundMode(const views::AppServices& services, Mode mode) {
  // Pressing the mode that is already set does nothing, so the action is not run for it.
  if (services.cells.read(state::patchDirarConfigProvider).mode == mode) return;
  services.action(state::setupActionProvider).changeMode(mode);
}

OutboundModeCard::OutboundModeCard(views::AppServices services, bool bar, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), bar_(bar) {
  // Read before build(), which marks the selected button from mode_. The watch comes after it, as
  // its callback goes through buttons_.
  mode_ = services_.cells.read(state::patchDirarConfigProvider).mode;
  build();
  bindings_.watchField(state::patchDirarConfigProvider, &PatchDirarConfig::mode, [this](Mode m) {
    mode_ = m;
    // Must list the modes in the same order as build(), since buttons are matched by index.
    const Mode modes[] = {Mode::rule, Mode::global, Mode::direct};
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(modes[i] == m);
  });
}

void OutboundModeCard::build() {
  // The widgets below the card go with it, so title_, barRow_ and buttons_ would dangle; they are
  // cleared here. Only the unstacked bar sets the first two again, and resizeEvent tests them for
  // null.
  delete card_;
  title_ = nullptr;
  barRow_ = nullptr;
  // Density and look are noted as built, so dependenciesChanged can tell whether the tree is out
  // of date.
  builtDensity_ = views::DashboardDensityScope::of(this);
  look_.take(this);
  buttons_.clear();
  const views::DashboardDensity density = views::DashboardDensityScope::of(this);
  const AppLocalizations& t = currentAppLocalizations();
  auto* group = new views::DashboardConnectedGroup();
  const Mode modes[] = {Mode::rule, Mode::global, Mode::direct};
  for (int i = 0; i < 3; ++i) {
    const Mode m = modes[i];
    const QString label = modeLabel(m, t);
    views::DashboardConnectedButtonArgs a;
    a.selected = m == mode_;
    a.first = i == 0;
    a.last = i == 2;
    // In the bar the group sits 8 inside the card, so its outer corners are rounded by 8 less than
    // the card's to run parallel with them.
    a.outerRadius = bar_ ? views::dashboardCardRadius(density) - 8 : 26;
    a.innerRadius = bar_ ? 10 : 12;
    a.semanticLabel = label;
    a.onPressed = [this, m] { changeOutboundMode(services_, m); };
    const bool bar = bar_;
    // A builder, not a finished widget: it reads form_ when it runs, so resizeEvent can change
    // type, glyphs and wrapping by having the buttons build their content again. The colour is
    // handed in by the button.
    a.content = [this, m, label, bar](ui::Color fg) -> QWidget* {
      auto* icon = new ui::GlyphIcon(modeGlyph(m));
      icon->setIconSize(18);
      icon->setColor(fg);
      if (bar) {
        ui::TextStyle s = barLabelStyle(this, form_.smallType);
        s.color = fg;
        auto* text = styledLine(label, s, form_.wrapLabels ? 2 : 1);
        static_cast<ui::StyledText*>(text)->setTextAlignment(Qt::AlignHCenter);
        auto* row = new DashboardFlex(FlexAxis::row, 6, FlexCross::center);
        row->setCenterMain(true);
        if (form_.glyphs) {
          row->add(icon, 0, 18.0);
        } else {
          // Without glyphs the icon is never added to the row and so has no owner; it has to be
          // deleted here.
          delete icon;
        }
        row->add(text);
        return row;
      }
      ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::footnote, true);
      s.color = fg;
      auto* text = styledLine(label, s);
      auto* column = new DashboardFlex(FlexAxis::column, 2, FlexCross::center);
      column->setCenterMain(true);
      column->setFixedHeight(52);
      column->add(icon, 0, 18.0);
      column->add(text);
      return column;
    };
    auto* button = new views::DashboardConnectedButton(std::move(a));
    if (!bar_) button->setMinimumHeight(52);
    group->add(button);
    buttons_.push_back(button);
  }
  QWidget* content = nullptr;
  // Three trees: a bar with the title above the buttons, a bar with everything in one row, and the
  // regular card. form_ must be up to date before this point.
  if (bar_ && form_.stacked) {
    auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
    column->add(new views::DashboardCardHeader({.glyph = modeTitleGlyph(), .title = t.outboundMode()}));
    column->gap(kStackGap);
    column->add(group, 1);
    content = column;
  } else if (bar_) {
    // The gap of 16 and the glyph of 18 are the kBarGap and kBarGlyph that modeBarFormOf
    // subtracts; change them together.
    auto* row = new DashboardFlex(FlexAxis::row, 16, FlexCross::center);
    auto* icon = new ui::GlyphIcon(modeTitleGlyph());
    icon->setIconSize(18);
    icon->setColor(ui::colorScheme(this)->onSurfaceVariant);
    row->add(icon, 0, 18.0);
    auto* title = styledLine(t.outboundMode(), views::DashboardText::cardTitle(this), 2);
    // Kept so that resizeEvent can set the title's width in the row and fitTitle() its type.
    title_ = title;
    barRow_ = row;
    row->add(title);
    row->add(group, 1, std::nullopt, FlexCross::stretch);
    content = row;
  } else {
    auto* column = new DashboardFlex(FlexAxis::column, 0, FlexCross::stretch);
    column->add(new views::DashboardCardHeader({.glyph = modeTitleGlyph(), .title = t.outboundMode()}));
    column->gap(12);
    column->add(group, 0, 52.0);
    content = column;
  }
  views::DashboardCardArgs args;
  args.semanticLabel = t.outboundMode();
  // barFormAt subtracts the same padding from the width before it chooses a form, so both places
  // must stay equal.
  if (bar_) args.padding = QMarginsF(views::dashboardCardPadding(density).left(), 8, 8, 8);
  card_ = new views::DashboardCard(content, args, this);
  card_->show();
  // build() also runs without a resize, so the new card is given its place at once.
  card_->setGeometry(rect());
}

QSizeF OutboundModeCard::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(card_, c); }

// Tells which form the bar would take at a given width without changing anything, so it can be
// asked before the card has that width.
ModeBarForm OutboundModeCard::barFormAt(double width) const {
  auto* self = const_cast<OutboundModeCard*>(this);
  const AppLocalizations& t = currentAppLocalizations();
  const QMarginsF pad(views::dashboardCardPadding(views::DashboardDensityScope::of(self)).left(), 8, 8, 8);
  const double row = std::max(0.0, width - pad.left() - pad.right());
  const Mode modes[] = {Mode::rule, Mode::global, Mode::direct};
  std::array<double, 3> labels{}, small{};
  for (int i = 0; i < 3; ++i) {
    labels[i] = ui::EmojiText::widthOf(self, modeLabel(modes[i], t), barLabelStyle(self, false));
    small[i] = ui::EmojiText::widthOf(self, modeLabel(modes[i], t), barLabelStyle(self, true));
  }
  const ui::TextStyle titleStyle = views::DashboardText::cardTitle(self);
  const double title = ui::EmojiText::widthOf(self, t.outboundMode(), titleStyle);
  ui::TextStyle smallest = titleStyle;
  // The title is measured in one line at full size but in two lines at 75 %, the smallest type
  // fitTitle() goes down to. Measuring two lines at full size would stack the title too early.
  if (smallest.fontSize) smallest.fontSize = *smallest.fontSize * 0.75;
  const double twoLines = twoLineWidthOf(
      t.outboundMode(), [&](const QString& s) { return std::ceil(ui::EmojiText::widthOf(self, s, smallest)); });
  // Labels wrap only between words, so the longest single word across the three labels sets the
  // narrowest possible segment.
  double widestWord = 0;
  for (Mode m : modes)
    for (const QString& word : modeLabel(m, t).split(u' ', Qt::SkipEmptyParts))
      widestWord = std::max(widestWord, ui::EmojiText::widthOf(self, word, barLabelStyle(self, true)));
  return modeBarFormOf(row, std::ceil(title), twoLines, labels, small, std::ceil(widestWord));
}

// The height a stacked title adds to the bar, 0 when it stays in the row. A header of 30 at scale
// 1.2 adds 36 + 6 = 42.
double OutboundModeCard::barExtraHeightAt(double width) const {
  if (!bar_ || !barFormAt(width).stacked) return 0;
  auto* self = const_cast<OutboundModeCard*>(this);
  return views::dashboardHeaderHeight(views::DashboardDensityScope::of(self)) * views::DashboardDensityScope::scaleOf(self) + kStackGap;
}

void OutboundModeCard::resizeEvent(QResizeEvent* event) {
  // dependenciesChanged calls this with null to apply the present size to a new tree; there is no
  // event to pass on then.
  if (event) ui::View::resizeEvent(event);
  if (bar_) {
    const ModeBarForm form = barFormAt(width());
    if (form.stacked != form_.stacked) {
      // Another tree: the title moves between the row and a header.
      form_ = form;
      build();
    }
    // The segments' content is built for the form's type, glyphs and
    // wrapping; the title's width, which moves with every step of a
    // resize, is none of its business.
    const bool content =
        form.glyphs != form_.glyphs || form.smallType != form_.smallType || form.wrapLabels != form_.wrapLabels;
    // Stored after the comparison, which needs the old form, and before the buttons are told,
    // whose builders read the new one. Right after a rebuild both forms are equal and the buttons
    // are left alone.
    form_ = form;
    if (content)
      for (views::DashboardConnectedButton* b : buttons_) b->notifyDependencies();
    if (title_ && barRow_) {
      // Applied on each resize, also after a rebuild, because the new row does not know its
      // title's width yet.
      barRow_->setMain(title_, form_.titleWidth);
      fitTitle();
    }
  }
  card_->setGeometry(rect());
}

// The wrapped title's type shrinks (to 75 % at the least) until its two
// lines hold it.
void OutboundModeCard::fitTitle() {
  auto* title = static_cast<ui::StyledText*>(title_);
  auto* scope = static_cast<ui::DefaultTextStyle*>(ui::ScopeBase::find(title, typeid(ui::TextStyle)));
  // The lookup can find a scope further up; changing that one would restyle more than the title.
  if (!scope || scope->host() != title) return;
  const ui::TextStyle base = views::DashboardText::cardTitle(this);
  const double textScale = ui::mediaSettingsOf(this).textScale;
  double scale = 1;
  // Tries the type in steps of 5 % and stops at the first that fits: a size of 16 goes to 15.2,
  // then 14.4. A style without a font size skips the loop and stays as it is.
  for (; base.fontSize && scale > 0.75; scale -= 0.05) {
    ui::TextStyle s = base;
    s.fontSize = *base.fontSize * scale;
    bool cut = false;
    ui::elideToLines(currentAppLocalizations().outboundMode(), s, 2, form_.titleWidth, textScale, &cut);
    if (!cut) break;
  }
  ui::TextStyle style = base;
  // Repeated subtraction of 0.05 may end just below 0.75, so the floor is applied once more. If
  // nothing fitted, the title stays at 75 %.
  if (base.fontSize) style.fontSize = *base.fontSize * std::max(scale, 0.75);
  // Set only on a difference, as this runs at each step of a resize.
  if (!(*scope->value() == style)) scope->setStyle(style);
}

void OutboundModeCard::dependenciesChanged() {
  if (views::DashboardDensityScope::of(this) != builtDensity_ || look_.stale(this)) {
    build();
    // The new tree was built with the old form. The null event has the form worked out again for
    // the current width, which may rebuild once more if the title has to move.
    resizeEvent(nullptr);
  }
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
