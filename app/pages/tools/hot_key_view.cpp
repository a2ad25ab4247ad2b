/*
 * Shows the hot key management page: an intro card, then one section of rows for each entry of
 * hotKeySections(). A row reads its binding and any failure from the cells while it is built, and
 * tapping it opens the recorder. Saving or removing a binding only writes to the cells; the page's
 * listeners on the bindings and the failures then refresh the list, which makes the rows again.
 * The key caps used by the rows and by the recorder are here too, with one wrapping routine behind
 * both measuring and placing.
 */
#include "app/pages/tools/tools_glyphs.h"
#include "app/pages/tools/tools_pages.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/cell_bindings.h"
#include "app/views/list_item.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

QString sectionTitle(tools::HotKeySectionTitle title, const AppLocalizations& t) {
  switch (title) {
    case tools::HotKeySectionTitle::general: return t.general();
    case tools::HotKeySectionTitle::outboundMode: return t.outboundMode();
    case tools::HotKeySectionTitle::network: return t.network();
    case tools::HotKeySectionTitle::proxies: return t.proxies();
  }
  // Reached only by a value outside the listed titles; the section then gets an empty title.
  return {};
}

// The intro card: the keyboard glyph beside the explanation.
class HotKeyIntro : public ui::View {
 public:
  HotKeyIntro() {
    icon_ = toolsIcon(ToolsGlyphs::keyboard(), 24);
    icon_->setParent(this);
    text_ = new ToneBox(toolsText(currentAppLocalizations().hotkeyDesc(), 4), [](QWidget* w) {
      ui::TextStyle s = ui::textStyleOf(w, ui::AppTextStyle::subheadline);
      s.color = ui::colorScheme(w)->onSurfaceVariant;
      return s;
    });
    text_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    // 72 is what the text cannot use: 20 before the icon, 24 for the icon, 12 between them and 16
    // at the right end.
    const QSizeF t = ui::measureWidget(text_, ui::BoxConstraints{0, std::max(0.0, w - 72), 0, ui::BoxConstraints::kInfinity});
    // The last 8 are a gap below the card, which painting and layout both leave out. A text 60
    // high gives 100 in all: a card of 92 with 16 above and below the text.
    return c.constrain(QSizeF(w, std::max(24.0, t.height()) + 32 + 8));
  }

 protected:
  void dependenciesChanged() override {
    View::dependenciesChanged();
    // The colour comes from the scheme in force at this widget, so it is set again whenever that
    // can have changed, not once in the constructor.
    icon_->setColor(ui::colorScheme(this)->primary);
  }
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    const double h = height() - 8;
    icon_->setGeometry(20, int((h - 24) / 2), 24, 24);
    text_->setGeometry(QRectF(56, 16, std::max(0, width() - 72), h - 32).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this)).toQColor());
    p.drawRoundedRect(QRectF(0, 0, width(), height() - 8), 16, 16);
  }

 private:
  ui::GlyphIcon* icon_;
  QWidget* text_;
};

// The small caps and the remove button at the end of a row.
class HotKeyTrailing : public ui::View {
 public:
  // The button may be null; the caps then use the full width and no gap is kept.
  HotKeyTrailing(QWidget* caps, QWidget* button) : caps_(caps), button_(button) {
    caps_->setParent(this);
    if (button_) button_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Caps wider than 240 wrap onto more lines, which makes the row higher instead of squeezing
    // its title further.
    const QSizeF a = ui::measureWidget(caps_, ui::BoxConstraints{0, 240, 0, ui::BoxConstraints::kInfinity});
    const QSizeF b = button_ ? ui::measureWidget(button_, ui::BoxConstraints{}) : QSizeF();
    return c.constrain(QSizeF(a.width() + (button_ ? b.width() + 4 : 0), std::max(a.height(), b.height())));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    const QSizeF b = button_ ? ui::measureWidget(button_, ui::BoxConstraints{}) : QSizeF();
    // The button keeps its size and the caps are set flush against it. At a width of 200 with a
    // button of 40, the caps may use 156; if they need 100, they start at 56.
    const double capsWidth = std::max(0.0, width() - (button_ ? b.width() + 4 : 0));
    // Measured again at the width really given, since fewer caps may now fit on a line.
    const QSizeF a = ui::measureWidget(caps_, ui::BoxConstraints{0, capsWidth, 0, ui::BoxConstraints::kInfinity});
    caps_->setGeometry(QRectF(capsWidth - a.width(), (height() - a.height()) / 2, a.width(), a.height()).toRect());
    if (button_) button_->setGeometry(QRectF(width() - b.width(), (height() - b.height()) / 2, b.width(), b.height()).toRect());
  }

 private:
  QWidget* caps_;
  QWidget* button_;
};

// Builds one row from the current cells. A failure adds a subtitle with the error text as its
// tooltip and colours the caps as errors; an action without a key shows a plain text and has no
// remove button.
QWidget* hotKeyRow(const views::AppServices& services, HotAction action, QWidget* page) {
  const AppLocalizations& t = currentAppLocalizations();
  const HotKeyAction binding = tools::bindingOf(services.cells.read(state::hotKeyActionsProvider), action);
  const auto& failures = services.cells.read(state::hotKeyFailuresProvider);
  std::optional<std::string> error;
  // Failures can be absent as a whole, or present without an entry for this action; both mean that
  // no error is shown.
  if (failures)
    if (auto it = failures->find(action); it != failures->end()) error = it->second;

  views::ListItemViews v;
  v.leading = toolsIcon(hotActionGlyph(action));
  v.title = toolsText(hotActionLabel(action), 2);
  if (error) {
    auto* sub = new ToneBox(toolsText(t.hotkeyUnavailable(), 2), [](QWidget* w) {
      ui::TextStyle s;
      s.color = ui::colorScheme(w)->error;
      return s;
    });
    new ui::Tooltip(sub, QString::fromStdString(*error));
    v.subtitle = sub;
  }
  if (!binding.key) {
    v.trailing = new ToneBox(toolsText(t.hotkeyNotSet()), [](QWidget* w) {
      ui::TextStyle s;
      s.color = ui::colorScheme(w)->outline;
      return s;
    });
  } else {
    auto* caps = new KeyCaps(capTexts(binding.modifiers, binding.key), false, error.has_value());
    const views::AppServices kept = services;
    // Writes a binding that has only its action, so the key is gone. The row itself is not
    // touched; it is replaced when the page's listener refreshes the list.
    auto* remove = new ui::IconButton(toolsIcon(ToolsGlyphs::cross(), 20), {.onPressed = [kept, action] {
                                                                              HotKeyAction none;
                                                                              none.action = action;
                                                                              tools::saveBinding(kept.cells, none);
                                                                            },
                                                                            .tooltip = t.remove(),
                                                                            .iconSize = 20});
    v.trailing = new HotKeyTrailing(caps, remove);
  }
  // Guards the tap against a page that has already been destroyed, as the page is also the context
  // for the dialog.
  QPointer<QWidget> at(page);
  const views::AppServices kept = services;
  auto* row = new views::ListItem(v, [at, kept, action] {
    if (!at) return;
    // Read again at the tap, so the recorder starts from the binding of that moment and not from
    // the one the row was built with.
    const HotKeyAction current = tools::bindingOf(kept.cells.read(state::hotKeyActionsProvider), action);
    detach(showHotKeyRecorder(at, kept, current));
  });
  // The length is passed along with the characters, so the name does not have to end in a null
  // character.
  row->setObjectName(QStringLiteral("hotKeyRow_") + QString::fromLatin1(enumName(action).data(), int(enumName(action).size())));
  return row;
}

class HotKeyPage : public views::PageHost {
 public:
  explicit HotKeyPage(views::AppServices services) : services_(services) {
    // The count is taken once, and block() later indexes the sections by it, so the number of
    // sections has to stay the same while the page lives.
    const std::size_t sections = tools::hotKeySections().size();
    list_ = new ToolsList([sections] { return sections + 1; }, [this](std::size_t i) { return block(i); });
    scaffold_ = new views::BaseScaffold(currentAppLocalizations().hotkeyManagement(), list_, this);
    setFillsOnly();
    hostPage(scaffold_);
    // Generic in its parameter because the two cells hold different types; the value is ignored,
    // since the rows read the cells themselves.
    auto refresh = [this](const auto&) { list_->refresh(); };
    bindings_.onChange(state::hotKeyActionsProvider, refresh);
    bindings_.onChange(state::hotKeyFailuresProvider, refresh);
  }
  ~HotKeyPage() override { bindings_.clear(); }

 private:
  QWidget* block(std::size_t index) {
    if (index == 0) return new HotKeyIntro();
    // Index 0 is the intro, so the sections are shifted by one: index 1 is hotKeySections()[0].
    const tools::HotKeySection& section = tools::hotKeySections()[index - 1];
    std::vector<QWidget*> rows;
    for (HotAction a : section.actions) rows.push_back(hotKeyRow(services_, a, this));
    return ui::generateSection(std::move(rows), sectionTitle(section.title, currentAppLocalizations()));
  }

  views::AppServices services_;
  ToolsList* list_ = nullptr;
  views::Scaffold* scaffold_ = nullptr;
  // Initialised from services_, so it has to stay declared after it.
  views::CellBindings bindings_{services_.cells};
};

}  // namespace

std::vector<QString> capTexts(const KeyboardModifiers& modifiers, std::optional<Int> key) {
  std::vector<QString> out;
  // With a key, the label list covers the modifiers and the key together; without one it holds the
  // modifiers alone.
  if (key) {
    for (const std::string& part : views::hotKeyLabels(modifiers, static_cast<std::uint32_t>(*key)))
      out.push_back(QString::fromStdString(part));
  } else {
    for (const std::string& part : views::hotKeyModifierLabels(modifiers)) out.push_back(QString::fromStdString(part));
  }
  return out;
}

// ---- key caps ----

KeyCap::KeyCap(QString text, bool large, bool error, bool placeholder, QWidget* parent)
    : View(parent), text_(std::move(text)), large_(large), error_(error), placeholder_(placeholder) {}

// The style has to match the one in paintEvent(), or the text would not fit the cap measured for
// it.
QSizeF KeyCap::measure(const ui::BoxConstraints& c) const {
  const ui::TextStyle style = ui::textStyleOf(const_cast<KeyCap*>(this),
                                              large_ ? ui::AppTextStyle::headline : ui::AppTextStyle::caption1, !large_);
  const QFontMetricsF m(style.toQFont());
  const double side = large_ ? 44 : 26;
  const double pad = large_ ? 12 : 7;
  // At least a square: a small cap with text 8 wide would need 22 and becomes 26, while text 30
  // wide gives 44.
  return c.constrain(QSizeF(std::max(side, m.horizontalAdvance(text_) + 2 * pad), std::max(side, m.height())));
}

void KeyCap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto scheme = ui::colorScheme(this);
  const double radius = large_ ? 16 : 8;
  // A placeholder is text alone, with no filled shape behind it.
  if (!placeholder_) {
    p.setPen(Qt::NoPen);
    p.setBrush((error_ ? scheme->errorContainer : ui::colorOf(ui::raisedSurfaceLevel(this), *scheme)).toQColor());
    p.drawRoundedRect(QRectF(rect()), radius, radius);
  }
  const ui::TextStyle style = ui::textStyleOf(this, large_ ? ui::AppTextStyle::headline : ui::AppTextStyle::caption1, !large_);
  p.setFont(style.toQFont());
  p.setPen((error_ ? scheme->onErrorContainer : scheme->onSurfaceVariant).toQColor());
  p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

KeyCaps::KeyCaps(const std::vector<QString>& texts, bool large, bool error, bool placeholderLast, QWidget* parent)
    : View(parent), gap_(large ? 8 : 4) {
  // With placeholderLast set, the final cap is the placeholder and is never marked as an error.
  for (std::size_t i = 0; i < texts.size(); ++i)
    caps_.push_back(new KeyCap(texts[i], large, error && !(placeholderLast && i + 1 == texts.size()),
                               placeholderLast && i + 1 == texts.size(), this));
}

std::vector<QString> KeyCaps::texts() const {
  std::vector<QString> out;
  for (const KeyCap* c : caps_) out.push_back(c->text());
  return out;
}

// Fills lines greedily and returns the number of caps on each. Widths of 44, 44 and 44 with a gap
// of 8 in a width of 100 give 2 and 1: two caps take 96, a third would need 148. No widths give no
// lines.
std::vector<std::size_t> keyCapLines(const std::vector<double>& widths, double gap, double width) {
  std::vector<std::size_t> lines;
  double x = 0;
  for (const double w : widths) {
    // Half a pixel of slack: a row measured at its fractional width and
    // then given its rounded width still fits on one line.
    if (!lines.empty() && lines.back() > 0 && x + gap + w > width + 0.5) {
      lines.push_back(0);
      x = 0;
    }
    if (lines.empty()) lines.push_back(0);
    // The gap counts only between caps on the same line. A cap wider than the whole width still
    // gets a line of its own, because a break needs a line that already holds something.
    x += (lines.back() > 0 ? gap : 0) + w;
    ++lines.back();
  }
  return lines;
}

// Measures, and with place set also positions the caps. Both uses share the same line breaks, so
// the height reported by measure() fits what resizeEvent() later places.
QSizeF KeyCaps::layout(double width, bool place) const {
  // Lines of caps, each centred.
  std::vector<QSizeF> sizes;
  std::vector<double> widths;
  for (KeyCap* c : caps_) {
    sizes.push_back(ui::measureWidget(c, ui::BoxConstraints{}));
    widths.push_back(sizes.back().width());
  }
  std::vector<std::vector<std::pair<KeyCap*, QSizeF>>> lines(1);
  double widest = 0;
  std::size_t next = 0;
  for (const std::size_t count : keyCapLines(widths, gap_, width)) {
    if (!lines.back().empty()) lines.emplace_back();
    double x = 0;
    for (std::size_t k = 0; k < count; ++k, ++next) {
      x += (k ? gap_ : 0) + sizes[next].width();
      lines.back().emplace_back(caps_[next], sizes[next]);
    }
    widest = std::max(widest, x);
  }
  double y = 0;
  for (const auto& line : lines) {
    double w = 0, h = 0;
    for (const auto& [c, s] : line) {
      w += (w > 0 ? gap_ : 0) + s.width();
      h = std::max(h, s.height());
    }
    // Centres the line, or starts it at 0 when it is wider than the space. In a width of 100,
    // lines of 96 and 44 start at 2 and 28.
    double at = std::max(0.0, (std::min(width, 1e6) - w) / 2);
    if (place)
      for (const auto& [c, s] : line) {
        c->setGeometry(QRectF(at, y + (h - s.height()) / 2, s.width(), s.height()).toRect());
        at += s.width() + gap_;
      }
    y += h + gap_;
  }
  // Each line has added a gap after itself, so the last one is taken off: two lines of 44 with a
  // gap of 8 reach 104 and give 96. Without caps the result is 0 by 0.
  return QSizeF(widest, std::max(0.0, y - gap_));
}

QSizeF KeyCaps::measure(const ui::BoxConstraints& c) const {
  // Whole pixels: the width it is given back is the one it lays out in.
  const QSizeF s = layout(c.hasBoundedWidth() ? c.maxWidth : 1e6, false);
  return c.constrain(QSizeF(std::ceil(s.width()), std::ceil(s.height())));
}

void KeyCaps::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  layout(width(), true);
}

QWidget* hotKeyView(const views::AppServices& services) { return new HotKeyPage(services); }

}  // namespace quorvex::pages
