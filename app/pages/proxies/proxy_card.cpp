/*
 * Shows the members of a proxy group as cards and lets the user pick or test them. A row reuses
 * its cards for whichever members it is given; a card watches the group's selection and the user's
 * pick, and from both derives its badge, selected look and menu. The painted body reads its card's
 * state directly and keeps none of it, so repainting is enough after a change. The delay indicator
 * lies on top of the body, watches its own cells and takes its own taps. Taps and menu picks on a
 * card both end in selectGroupProxy.
 */
#include "app/pages/proxies/proxy_card.h"

#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/models/profile.h"
#include "app/pages/proxies/proxies_glyphs.h"
#include "app/pages/proxies/proxies_text.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/popups/context_menu_region.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/shared_visuals.h"

#include <QKeyEvent>
#include <QPainter>

namespace quorvex::pages {

namespace {

constexpr double kBadge = 22;
constexpr double kCardRadius = 20;
// The horizontal padding is used twice: as the card's padding and in ProxyCard::resizeEvent to
// work out the body's width. A card 200 wide has a body of 176.
constexpr double kPaddingH = 12;
constexpr double kPaddingV = 10;

// Reads the cell once without watching it; without a current profile the answer is false.
bool customProfileNow(const views::AppServices& services) {
  const auto& profile = services.cells.read(state::currentProfileProvider);
  return profile && profile->type == ProfileType::custom;
}

}  // namespace

void selectGroupProxy(const views::AppServices& services, const std::string& group, GroupType type,
                      const std::string& member) {
  // The pick is read at the moment of the call, not handed in by the caller, because a menu action
  // may run some time after the menu was built.
  const auto& pick = services.cells.read(state::proxyNameProvider(group));
  const proxies::SelectionChange change = proxies::selectionFor(type, member, pick);
  if (change.refused) {
    // A refused selection changes nothing and shows a warning. There is no widget here to take
    // texts from, so the current language is used.
    services.cells.read(state::actionContextProvider)
        ->showBanner(currentAppLocalizations().notSelectedTip().toStdString(), BannerLevel::warning);
    return;
  }
  // What is sent on is the answer of selectionFor, which has weighed the group type and the
  // present pick, and not simply `member`.
  services.action(state::proxiesActionProvider).changeProxyDebounce(group, change.proxy);
}

// ---- the card's painted body -------------------------------------------------------------

class ProxyCardBody : public ui::View {
 public:
  explicit ProxyCardBody(ProxyCard* card) : ui::View(nullptr), card_(card) {}
  // The card's whole inner room: the card loosens its child's constraints.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(c.maxHeight));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ProxyCardInput& in = card_->input_;
    const proxies::CardLineHeights lines = cardLinesAt(this);
    const auto scheme = ui::colorScheme(this);
    // `card_->card_` is set after this body is built, since the card wraps it; until then the
    // scheme's text colour serves.
    const ui::Color text = card_->card_ ? card_->card_->colors().text : scheme->onSurface;
    const bool compact = in.cardType == ProxyCardType::compact;
    // ProxyCard::resizeEvent repeats this line count and the gap of 8 below the name to place the
    // delay indicator. A change to one must be made in the other, or the indicator leaves its
    // line.
    const int nameLines = compact ? 1 : 2;
    const bool badge = card_->badge_ != proxies::CardBadge::none;
    // The badge takes 22 and a gap of 4 from the name: in a body 176 wide the name gets 150.
    const double nameWidth = width() - (badge ? kBadge + 4 : 0);

    ui::TextStyle name = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
    name.color = text;
    name_.draw(this, p, QString::fromStdString(in.member.name), name, QRectF(0, 0, nameWidth, nameLines * lines.subheadline),
               nameLines);
    if (badge) {
      const QRectF circle(width() - kBadge, 0, kBadge, kBadge);
      // The check and the plain pin stand on a full primary circle, the subdued pin on a faint one
      // with the glyph itself in primary.
      const bool solid = card_->badge_ != proxies::CardBadge::pinSubdued;
      p.setPen(Qt::NoPen);
      p.setBrush((solid ? scheme->primary : scheme->primary.withAlpha(0.15)).toQColor());
      p.drawEllipse(circle);
      const ui::GlyphPtr& glyph =
          card_->badge_ == proxies::CardBadge::check ? ui::Glyphs::check() : ProxiesGlyphs::pin();
      // The glyph is 0.64 of the badge, about 14 px, and half of that is taken off the circle's
      // centre to find its top left corner.
      const double g = kBadge * 0.64;
      p.save();
      p.translate(circle.center() - QPointF(g / 2, g / 2));
      ui::GlyphPainter(glyph, solid ? 1 : 0, solid ? scheme->onPrimary : scheme->primary).paint(p, QSizeF(g, g));
      p.restore();
    }
    // Room for the full number of name lines is kept even under a short name, so the lower lines
    // of cards side by side are level. With a subheadline of 20 this is 48, or 28 in compact
    // cards.
    const double bottom = nameLines * lines.subheadline + 8;
    ui::TextStyle foot = ui::textStyleOf(this, ui::AppTextStyle::footnote);
    // Multiplied by the alpha the text colour already has: a colour at 0.5 ends at 0.4.
    foot.color = text.withAlpha(0.8 * text.toQColor().alphaF());
    if (in.cardType == ProxyCardType::loose) {
      // A loose card has its delay on a line of its own further down, so the description may use
      // the full width. `leaf_` is set for members that are themselves groups.
      const std::string desc = proxies::proxyDescriptionOf(in.member, card_->leaf_);
      foot_.draw(this, p, QString::fromStdString(desc), foot, QRectF(0, bottom, width(), lines.footnote), 1);
    } else {
      const double delayWidth = card_->delay_ ? card_->delay_->width() + 6 : 0;
      // The type shares its line with the delay indicator and stops 6 px short of it. In a very
      // narrow card the width ends at 0, where draw reports no cut and so no tooltip is set.
      typeCut_ = foot_.draw(this, p, QString::fromStdString(in.member.type), foot,
                            QRectF(0, bottom, std::max(width() - delayWidth, 0.0), lines.footnote), 1);
      // Each change sends the widget an event: only on a real change.
      const QString tip = typeCut_ ? QString::fromStdString(in.member.type) : QString();
      if (toolTip() != tip) setToolTip(tip);
    }
  }

 private:
  ProxyCard* card_;
  // A recycled card draws another member's texts: the slots lay them out again.
  KeptText name_;
  // Holds the description in loose cards and the type in the others; its key notices the change of
  // text.
  KeptText foot_;
  bool typeCut_ = false;
};

// ---- ProxyCard ------------------------------------------------------------------------------

ProxyCard::ProxyCard(const views::AppServices& services, ProxyCardInput input, QWidget* parent)
    : ui::View(parent), services_(services), input_(std::move(input)), bindings_(services.cells) {
  // Built from the inside out: the body, the card around it, then the menu region around the card.
  // The delay indicator is a child of the body, so its geometry is in the body's coordinates.
  auto* body = new ProxyCardBody(this);
  body_ = body;
  ui::CardArgs args;
  args.radius = kCardRadius;
  args.padding = QMarginsF(kPaddingH, kPaddingV, kPaddingH, kPaddingV);
  args.onPressed = [this] { tap(); };
  card_ = new ui::Card(body);
  card_->setArgs(args);
  region_ = new ui::ContextMenuRegion({}, card_, this);
  delay_ = new DelayText(services_, body_);
  // Comes last because bind goes on to refresh and resizeEvent, which use the card, region, body
  // and indicator made above.
  bind();
}

// The watches' callbacks hold `this`, so they end before the members go.
ProxyCard::~ProxyCard() { bindings_.clear(); }

void ProxyCard::setInput(ProxyCardInput input) {
  // A row hands its cards their input again on each setCards. An equal one keeps the watches as
  // they are.
  if (input == input_) return;
  input_ = std::move(input);
  bind();
}

void ProxyCard::bind() {
  // The cells are keyed by group and member, so a recycled card must drop the old watches before
  // it takes new ones.
  bindings_.clear();
  const std::string group = input_.groupName;
  // `shown_` is the member the group has selected and `pick_` the one the user chose. They are
  // watched apart because they can differ, and the badge depends on both.
  bindings_.watch(state::selectedProxyNameProvider(group), [this](const std::optional<std::string>& v) {
    shown_ = v;
    refresh();
  });
  bindings_.watch(state::proxyNameProvider(group), [this](const std::optional<std::string>& v) {
    pick_ = v;
    refresh();
  });
  // Only a loose card prints a description, and only a member that is a group has a selected proxy
  // beneath it to name there.
  if (input_.cardType == ProxyCardType::loose && proxies::isGroupTypeName(input_.member.type)) {
    bindings_.watch(state::realSelectedProxyStateProvider(input_.member.name), [this](const SelectedProxyState& s) {
      leaf_ = s.proxyName;
      if (body_) body_->update();
    });
  } else {
    // Without this a recycled card would keep the leaf of the member it showed before.
    leaf_.reset();
  }
  const Qt::Alignment align = input_.cardType == ProxyCardType::loose ? Qt::AlignLeft : Qt::AlignRight;
  delay_->setMember(input_.member, input_.testUrl, align);
  // Called by hand because a new card type moves the indicator even when the card's size stays the
  // same, and then Qt sends no resize event. The handler ignores its argument.
  resizeEvent(nullptr);
  refresh();
}

void ProxyCard::refresh() {
  badge_ = proxies::cardBadgeFor(input_.groupType, input_.member.name, pick_, shown_);
  ui::CardArgs args = card_->args();
  // The arguments are set again only when the selection flips; the badge and menu below are
  // renewed regardless.
  if (args.selected != isSelected()) {
    args.selected = isSelected();
    card_->setArgs(args);
  }
  region_->setItems(menuItems());
  body_->update();
}

// An empty name counts as no selection.
bool ProxyCard::isSelected() const { return shown_ && !shown_->empty() && *shown_ == input_.member.name; }

QWidget* ProxyCard::keyStop() const { return card_; }

void ProxyCard::tap() { selectGroupProxy(services_, input_.groupName, input_.groupType, input_.member.name); }

std::vector<ui::PopupMenuItem> ProxyCard::menuItems() const {
  const AppLocalizations& t = textsOf(this);
  std::vector<ui::PopupMenuItem> items;
  const views::AppServices services = services_;
  // The actions hold copies, not `this`: if the card is recycled while its menu is open, the pick
  // still goes to the member the menu was built for.
  const ProxyCardInput in = input_;
  auto select = [services, in] { selectGroupProxy(services, in.groupName, in.groupType, in.member.name); };
  switch (input_.groupType) {
    case GroupType::Selector: {
      ui::PopupMenuItem item;
      item.label = t.select();
      item.checked = isSelected();
      item.action = select;
      items.push_back(item);
      break;
    }
    case GroupType::URLTest:
    case GroupType::Fallback: {
      ui::PopupMenuItem item;
      item.label = t.preferred();
      // Checked by the pick and not by what is shown: a member in use that the user did not pick
      // stays unchecked.
      item.checked = pick_ && *pick_ == input_.member.name;
      item.action = select;
      items.push_back(item);
      break;
    }
    // These groups offer no choice of member, so the menu may end up empty.
    case GroupType::LoadBalance:
    case GroupType::Relay: break;
  }
  if (proxies::isAddableToLocal(input_.member, customProfileNow(services_))) {
    ui::PopupMenuItem item;
    item.label = t.addToLocalProxies();
    item.action = [services, name = input_.member.name] {
      detach(services.run([services, name] { return services.action(state::proxiesActionProvider).addToLocalProxies(name); }));
    };
    items.push_back(item);
  }
  return items;
}

QSizeF ProxyCard::measure(const ui::BoxConstraints& c) const {
  // The height comes from the card type and the line heights, not from the member, so all cards of
  // a type are equally high at a given text scale.
  const double h = proxies::getItemHeight(input_.cardType, cardLinesAt(const_cast<ProxyCard*>(this)));
  return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(h));
}

void ProxyCard::resizeEvent(QResizeEvent*) {
  region_->setGeometry(rect());
  // The delay indicator sits in the body's bottom line.
  const proxies::CardLineHeights lines = cardLinesAt(this);
  const double bodyW = std::max(0.0, width() - 2 * kPaddingH);
  const int nameLines = input_.cardType == ProxyCardType::compact ? 1 : 2;
  const double top = nameLines * lines.subheadline + 8;
  if (input_.cardType == ProxyCardType::loose) {
    // Loose: below the lower text line and a gap of 6. With lines of 20 and 16 and two name lines
    // that is 48 + 16 + 6 = 70.
    delay_->setGeometry(QRectF(0, top + lines.footnote + 6, bodyW, lines.caption2).toAlignedRect());
  } else {
    // Four caption lines wide but at least 56, and never more than half the body. With a caption
    // of 14, a body of 176 gives 56 at x = 120; a body of 100 gives 50.
    const double w = std::min(bodyW * 0.5, std::max(56.0, lines.caption2 * 4));
    delay_->setGeometry(QRectF(bodyW - w, top + (lines.footnote - lines.caption2) / 2, w, lines.caption2).toAlignedRect());
  }
}

// ---- DelayText ------------------------------------------------------------------------------

DelayText::DelayText(const views::AppServices& services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // Reached by a click, skipped by Tab: the card is the keyboard target.
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::PointingHandCursor);
  // The indicator's own tap: inner recognisers come first in the arena, so
  // a tap here tests and never reaches the card's selection.
  auto* detector = new ui::GestureDetector(this);
  auto& tap = detector->add<ui::TapGestureRecognizer>();
  tap.onTap = [this] { test(); };
  ui::GestureBinding::instance().installEventFilter();
  spinner_ = new ui::ActivityIndicator(false, this);
  spinner_->hide();
  tooltip_ = new ui::Tooltip(this, QString());
}

DelayText::~DelayText() { bindings_.clear(); }

void DelayText::setMember(Proxy member, std::optional<std::string> testUrl, Qt::Alignment alignment) {
  member_ = std::move(member);
  testUrl_ = std::move(testUrl);
  alignment_ = alignment;
  // Binds again even for the same member, as the test URL is part of the key.
  rebind();
}

void DelayText::rebind() {
  bindings_.clear();
  // A proxy's delay is kept per test URL, so the same member can show different delays in two
  // groups.
  const state::DelayKey key{member_.name, testUrl_};
  bindings_.watch(state::delayProvider(key), [this](const std::optional<Int>& d) {
    delay_ = d;
    restyle();
  });
  bindings_.watch(state::delayTestPhaseProvider(key), [this](const std::optional<state::DelayTestPhase>& ph) {
    phase_ = ph ? std::optional<int>(static_cast<int>(*ph)) : std::nullopt;
    restyle();
  });
}

DelayText::Look DelayText::look() const {
  // A test under way outranks a known delay: the old value disappears while the test is queued or
  // running and is shown again once the phase is cleared, unless a new one has come.
  if (phase_) return *phase_ == static_cast<int>(state::DelayTestPhase::running) ? Look::running : Look::queued;
  return delay_ ? Look::value : Look::untested;
}

QString DelayText::valueText() const {
  const AppLocalizations& t = textsOf(this);
  switch (proxies::delayDisplayOf(delay_)) {
    // Relies on delayDisplayOf answering millis for a stored delay only; 120 reads "120 ms".
    case proxies::DelayDisplay::millis: return QString::number(*delay_) + QStringLiteral(" ms");
    case proxies::DelayDisplay::timeout: return t.timeout();
    case proxies::DelayDisplay::failed: return t.delayFailed();
    case proxies::DelayDisplay::untested: break;
  }
  return {};
}

ui::Color DelayText::valueColor() const {
  const ui::ColorScheme& scheme = *ui::colorScheme(const_cast<DelayText*>(this));
  // A failed test is stored as 0, which the delay scale reads as fast: the
  // "Failed" it shows is an error, not a success.
  if (proxies::delayDisplayOf(delay_) == proxies::DelayDisplay::failed) return scheme.error;
  return views::delayColor(scheme, static_cast<int>(delay_.value_or(0)));
}

void DelayText::restyle() {
  const Look l = look();
  spinner_->setVisible(l == Look::running);
  // An untested member shows a bare glyph, so that look alone gets a tooltip to explain it.
  tooltip_->setMessage(l == Look::untested ? textsOf(this).delayTest() : QString());
  // The spinner's side depends on the alignment, which setMember can change without a change of
  // size.
  resizeEvent(nullptr);
  update();
}

void DelayText::test() {
  const Look l = look();
  // One test at a time for this member and URL: further taps are ignored until the phase clears. A
  // known delay or a failure can be tested again.
  if (l == Look::running || l == Look::queued) return;
  const views::AppServices services = services_;
  // Copied for the task, which may still run when this indicator is gone or has been given another
  // member.
  Proxy member = member_;
  std::optional<std::string> url = testUrl_;
  detach(services.run([services, member, url] {
    return services.action(state::proxiesActionProvider).proxyDelayTest(member, url);
  }));
}

QSizeF DelayText::measure(const ui::BoxConstraints& c) const {
  const double h = lineHeightAt(const_cast<DelayText*>(this), ui::AppTextStyle::caption2);
  return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(h));
}

void DelayText::resizeEvent(QResizeEvent*) {
  const double s = height();
  // The spinner is a square as high as the line. At 56 by 14, right-aligned, it starts at 42.
  // paintEvent uses the same sum, so the clock and lightning glyphs stand where the spinner turns.
  const double x = alignment_ & Qt::AlignRight ? width() - s : 0;
  spinner_->setSize(s);
  spinner_->setGeometry(QRectF(x, 0, s, s).toAlignedRect());
}

void DelayText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = ui::colorScheme(this);
  const double s = height();
  const double x = alignment_ & Qt::AlignRight ? width() - s : 0;
  switch (look()) {
    // Nothing to paint: the spinner is a child widget and draws itself.
    case Look::running: break;
    case Look::queued:
      p.save();
      p.translate(x, 0);
      ui::GlyphPainter(ProxiesGlyphs::clock(), 0, scheme->onSurfaceVariant.withAlpha(0.38)).paint(p, QSizeF(s, s));
      p.restore();
      break;
    case Look::untested:
      p.save();
      p.translate(x, 0);
      ui::GlyphPainter(ProxiesGlyphs::lightning(), 0, scheme->onSurfaceVariant).paint(p, QSizeF(s, s));
      p.restore();
      break;
    case Look::value: {
      ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::caption2, true);
      style.color = valueColor();
      // The value may use the whole width, unlike the square glyphs, and its slot lays it out
      // again only when something in it changed.
      value_.draw(this, p, valueText(), style, QRectF(0, 0, width(), s), 1, alignment_, true);
      break;
    }
  }
  if (focused_) {
    // The ring stands 3 px out to the sides and 2 px above and below.
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(-3 + 1, -2 + 1, 3 - 1, 2 - 1), 4, 4);
    p.setPen(QPen(scheme->primary.toQColor(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ring);
  }
}

void DelayText::mousePressEvent(QMouseEvent* event) {
  // The tap is the recogniser's; the press only takes focus.
  event->accept();
}

void DelayText::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
      test();
      event->accept();
      return;
    // Other keys keep the base class's handling.
    default: ui::View::keyPressEvent(event);
  }
}

void DelayText::focusInEvent(QFocusEvent* event) {
  ui::View::focusInEvent(event);
  if (!focused_) {
    focused_ = true;
    update();
  }
}

void DelayText::focusOutEvent(QFocusEvent* event) {
  ui::View::focusOutEvent(event);
  if (focused_) {
    focused_ = false;
    update();
  }
}

// ---- ProxyCardRow ---------------------------------------------------------------------------

ProxyCardRow::ProxyCardRow(const views::AppServices& services, double sidePadding)
    : services_(services), side_(sidePadding) {}

void ProxyCardRow::setCards(const Group& group, std::size_t row, int columns, ProxyCardType type) {
  // Seven members in three columns: row 2 starts at index 6, fills one card and leaves the other
  // two hidden.
  const std::size_t start = row * static_cast<std::size_t>(columns);
  std::size_t n = 0;
  for (std::size_t i = start; i < group.all.size() && n < static_cast<std::size_t>(columns); ++i, ++n) {
    ProxyCardInput in{group.name, group.all[i], group.type, type, group.testUrl};
    // Existing cards are given new input before new ones are made, so scrolling does not build
    // widgets anew.
    if (n < cards_.size()) {
      cards_[n]->setInput(std::move(in));
    } else {
      cards_.push_back(new ProxyCard(services_, std::move(in), this));
    }
    // A reused card may have been hidden by a shorter row before.
    cards_[n]->show();
  }
  // Surplus cards are hidden and kept for a later, fuller row; `cards_` does not shrink.
  for (std::size_t i = n; i < cards_.size(); ++i) cards_[i]->hide();
  // Must be set before placeCards, which divides the width by it.
  columns_ = columns;
  placeCards();
}

void ProxyCardRow::resizeEvent(QResizeEvent*) { placeCards(); }

void ProxyCardRow::placeCards() {
  // Guards the division below.
  if (columns_ <= 0) return;
  constexpr double kGap = 8;
  const double inner = width() - 2 * side_;
  // A row 400 wide with sides of 16 and two columns has 368 inside, so cards of (368 - 8) / 2 =
  // 180 at x = 16 and x = 204.
  const double w = (inner - (columns_ - 1) * kGap) / columns_;
  // The gap to the next row is part of this row's own height, at its bottom.
  const double h = std::max(0.0, height() - kGap);
  for (std::size_t i = 0; i < cards_.size(); ++i)
    cards_[i]->setGeometry(QRectF(side_ + static_cast<double>(i) * (w + kGap), 0, w, h).toAlignedRect());
}

}  // namespace quorvex::pages
