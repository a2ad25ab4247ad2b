/*
 * Builds the quality sheet of one address: a scaffold with a check-again button around a scrolling
 * column of sections. The sheet and its detail both listen to the provider cell of the address.
 * The detail copies the cell's state into shown_, holding on to the last value, and makes its
 * whole content anew when that copy changes. The sheet follows the loading flag alone, for its
 * button. Pressing the button invalidates the cell, and the new state comes back through the same
 * two listeners.
 */
#include "app/views/ip_quality_sheet.h"

#include "app/l10n/app_localizations.h"
#include "app/net/ip_quality_lookup.h"
#include "app/providers/state/ip_quality.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/views/detail_row.h"
#include "app/views/ip_quality_labels.h"
#include "app/views/ip_quality_text.h"
#include "app/views/list_item.h"
#include "app/views/scoped_sheet.h"

#include <arpa/inet.h>

#include <QResizeEvent>

#include <algorithm>
#include <stdexcept>
#include <cmath>

namespace quorvex::views {

namespace {

const ui::GlyphPtr& refreshGlyph() {
  // Built on the first call and shared by later ones, so each new set of scaffold arguments reuses
  // one glyph.
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::arc(ui::GlyphRole::line, 12, 12, 7.5, 0.6, 5.2),
      ui::polyline(ui::GlyphRole::line, {{19, 4.8}, {19, 8.6, 0.4}, {15.2, 8.6}}),
  }});
  return g;
}

// One line of text. Without a colour no style is attached and the text keeps the inherited one,
// which is how a "normal" level stays uncoloured.
ui::StyledText* plain(const QString& text, std::optional<ui::Color> color = std::nullopt) {
  auto* t = new ui::StyledText(text, std::nullopt, 1);
  if (color) {
    ui::TextStyle s;
    s.color = color;
    t->setObjectName("colored");
    new ui::DefaultTextStyle(t, s);
  }
  return t;
}

// The flag chips at the end of their row, 6 apart and 4 between lines.
class ChipWrap : public ui::View {
 public:
  explicit ChipWrap(const std::vector<QString>& labels) {
    for (const QString& l : labels) chips_.push_back(new ui::MetaChip(l, this));
  }
  const std::vector<ui::MetaChip*>& chips() const { return chips_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double width = c.hasBoundedWidth() ? c.maxWidth : 1e6;
    QSizeF out;
    layout(width, &out);
    return c.constrain(out);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    // The null size selects the placing mode of layout(), now with the real width.
    layout(width(), nullptr);
  }

 private:
  // Breaks the chips into lines, then either measures (size given, no chip moves) or places them
  // (size null). Chips 50, 60 and 40 wide in a width of 120: 50 + 6 + 60 = 116 fits, 116 + 6 + 40
  // = 162 does not, so the lines are 116 and 40 wide and begin at x = 4 and x = 80 when placed.
  std::vector<QRectF> layout(double width, QSizeF* size) const {
    std::vector<QRectF> rects;
    std::vector<std::vector<std::size_t>> lines(1);
    std::vector<QSizeF> sizes;
    double x = 0, lineWidth = 0;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
      const QSizeF s = ui::measureWidget(chips_[i], ui::BoxConstraints{});
      sizes.push_back(s);
      // An empty line is never broken, so a chip wider than the view gets a line of its own
      // instead of an endless search for room.
      if (!lines.back().empty() && x + 6 + s.width() > width) {
        lines.emplace_back();
        x = 0;
      }
      x += (lines.back().empty() ? 0 : 6) + s.width();
      lines.back().push_back(i);
      lineWidth = std::max(lineWidth, x);
    }
    rects.resize(chips_.size());
    double y = 0;
    for (const auto& line : lines) {
      double w = 0, h = 0;
      for (std::size_t i : line) {
        w += (w > 0 ? 6 : 0) + sizes[i].width();
        h = std::max(h, sizes[i].height());
      }
      // A line wider than the view would start at a negative x; the maximum keeps its beginning
      // visible.
      double at = std::max(0.0, (size ? lineWidth : width) - w);  // end-aligned
      for (std::size_t i : line) {
        rects[i] = QRectF(at, y, sizes[i].width(), sizes[i].height());
        if (!size) chips_[i]->setGeometry(rects[i].toRect());
        at += sizes[i].width() + 6;
      }
      y += h + 4;
    }
    // Each line added a gap of 4 below itself, so the last one is taken off. Without chips the
    // single empty line gives 4 - 4 = 0.
    if (size) *size = QSizeF(lineWidth, std::max(0.0, y - 4));
    return rects;
  }
  std::vector<ui::MetaChip*> chips_;
};

// The tip above the sections, inset like their rows.
class TipBox : public ui::View {
 public:
  explicit TipBox(QWidget* tip) : tip_(tip) { tip_->setParent(this); }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
    // The tip gets the width less 16 on each side, so 368 of 400, and its height follows from the
    // wrapping at that width.
    const QSizeF s = ui::measureWidget(tip_, ui::BoxConstraints{0, std::max(0.0, w - 32), 0, ui::BoxConstraints::kInfinity});
    return c.constrain(QSizeF(w, s.height() + 8));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    // These insets must match the 32 and the 8 in measure(), or the tip is cut off or leaves a
    // gap.
    tip_->setGeometry(16, 8, std::max(0, width() - 32), std::max(0, height() - 8));
  }

 private:
  QWidget* tip_;
};

}  // namespace

bool isIpAddress(const std::string& text) {
  // Sixteen bytes hold an IPv6 address, the larger of the two results. The bytes are dropped; only
  // the return value 1, a full parse, counts. A host name, or an address with a port or a prefix
  // length, fails both.
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// ---- detail -------------------------------------------------------------------------------

IpQualityDetail::IpQualityDetail(AppServices services, std::string ip, QWidget* parent)
    : ScrollColumn(nullptr, Size::fit, parent), services_(services), bindings_(services.cells), ip_(std::move(ip)) {
  // A new state goes through refresh(), which compares first. The hide-IP setting is no part of
  // shown_, so its watch has to rebuild directly.
  bindings_.onChange(state::ipQualityProvider(ip_), [this](const auto&) { refresh(); });
  bindings_.watchField(state::appSettingProvider, &AppSettingProps::hideIp, [this](bool) { rebuild(); });
  refresh();
}

void IpQualityDetail::refresh() {
  const auto& state = services_.cells.read(state::ipQualityProvider(ip_));
  IpQualityShown next;
  // The last value stays while a new lookup runs and after it fails.
  next.value = state.data ? state.data : shown_.value;
  next.loading = state.loading;
  next.error = state.error;
  // Exception pointers are equal only when they refer to the same exception object, so a second
  // failure with the same message still counts as a change.
  const bool same = next.value == shown_.value && next.loading == shown_.loading && next.error == shown_.error;
  shown_ = std::move(next);
  // The first state may equal the empty shown_; the content check makes sure that something is
  // built even then.
  if (!same || !content()) rebuild();
}

DetailRow* IpQualityDetail::rowOf(const QString& label) const {
  // Goes by the "label" property that rebuild() sets and gives the first match. The pointer serves
  // only until the next rebuild(), which makes new rows.
  for (DetailRow* r : rows_)
    if (r->property("label").toString() == label) return r;
  return nullptr;
}

QString IpQualityDetail::valueText(const DetailRow* row) {
  if (!row || !row->value()) return {};
  if (auto* t = dynamic_cast<const ui::StyledText*>(row->value())) return t->text();
  if (auto* t = dynamic_cast<const IpQualityText*>(row->value())) return t->text();
  return {};
}

// Makes all sections anew in a fixed order: basic info, network unless the lookup failed, the
// sources of a failure, and the setting. The placeholder rows use the same labels as the real
// ones, so rowOf() finds a row in either state.
void IpQualityDetail::rebuild() {
  const AppLocalizations& t = currentAppLocalizations();
  const auto scheme = ui::colorScheme(this);
  rows_.clear();
  titles_.clear();
  auto row = [this](const QString& label, QWidget* value, std::optional<QString> copy = std::nullopt) {
    auto* r = new DetailRow(label, value, std::move(copy));
    r->setProperty("label", label);
    rows_.push_back(r);
    return static_cast<QWidget*>(r);
  };
  std::vector<QWidget*> sections;
  // Below the sheet's bar, above its bottom inset.
  const double top = ui::contentTopPadding(this);
  const double bottom = ui::bottomInset(this);
  sections.push_back(new ui::SizedBox(0, top));

  auto* tip = new ui::StyledText(t.detectionTip());
  {
    ui::TextStyle s = ui::textStyleOf(this, ui::AppTextStyle::footnote);
    s.color = scheme->onSurfaceVariant;
    new ui::DefaultTextStyle(tip, s);
  }
  sections.push_back(new TipBox(tip));

  const std::optional<IpQuality>& v = shown_.value;
  const bool failed = shown_.failed();
  // Basic info.
  std::vector<QWidget*> basic;
  // A tap copies the real address, also while it is hidden on screen.
  basic.push_back(row(t.ipAddress(), new IpQualityText(services_, ip_), QString::fromStdString(ip_)));
  // True only when no value was ever held. After a failed repeat the old value is still there, so
  // the last branch runs and neither the failure text nor the source list appears.
  if (failed) {
    basic.push_back(row(t.ipType(), plain(t.ipQualityFailed(), scheme->error)));
  } else if (!v) {
    basic.push_back(row(t.ipQualityLevel(), new ui::SkeletonText(40)));
    basic.push_back(row(t.ipType(), new ui::SkeletonText(64)));
    basic.push_back(row(t.ipFlags(), new ui::SkeletonText(40)));
  } else {
    const IpQualityLevel level = ipQualityLevel(*v);
    basic.push_back(row(t.ipQualityLevel(), plain(ipQualityLevelLabel(level, t), ipQualityLevelColor(level, *scheme))));
    basic.push_back(row(t.ipType(), plain(ipTypeLabel(v->type, t))));
    const std::vector<QString> flags = ipFlagLabels(*v, t);
    // The cast gives both branches a common type; the two widget classes do not convert to each
    // other.
    basic.push_back(row(t.ipFlags(), flags.empty() ? static_cast<QWidget*>(plain(t.none())) : new ChipWrap(flags)));
  }
  titles_.push_back(t.basicInfo());
  sections.push_back(ui::generateSection(basic, t.basicInfo()));

  // After a failure there is no value to fill these rows and no lookup that would replace
  // placeholders.
  if (!failed) {
    std::vector<QWidget*> network;
    if (!v) {
      network.push_back(row(t.ipOrganization(), new ui::SkeletonText(120)));
      network.push_back(row(t.ipAsn(), new ui::SkeletonText(56)));
      network.push_back(row(t.ipQualitySource(), new ui::SkeletonText(72)));
    } else {
      const QString dash = QStringLiteral("—");
      // Shown as plain text, never as markup.
      if (v->organization && !v->organization->empty()) {
        const QString org = QString::fromStdString(*v->organization);
        network.push_back(row(t.ipOrganization(), plain(org), org));
      } else {
        network.push_back(row(t.ipOrganization(), plain(dash)));
      }
      if (v->asn) {
        // QString::number adds no group separators, so 64500 becomes "AS64500", and the same text
        // is copied.
        const QString asn = "AS" + QString::number(*v->asn);
        network.push_back(row(t.ipAsn(), plain(asn), asn));
      } else {
        network.push_back(row(t.ipAsn(), plain(dash)));
      }
      // The name is a string view, which need not end in a null character, so its length is passed
      // along.
      network.push_back(row(t.ipQualitySource(), plain(QString::fromUtf8(ipQualitySourceName(v->source).data(),
                                                                         static_cast<int>(ipQualitySourceName(v->source).size())))));
    }
    titles_.push_back(t.network());
    sections.push_back(ui::generateSection(network, t.network()));
  }

  // An exception pointer can be looked into only by throwing it again, and that must not be done
  // with a null one, hence the second condition.
  if (failed && shown_.error) {
    try {
      std::rethrow_exception(shown_.error);
    } catch (const IpQualityLookupException& e) {
      std::vector<QWidget*> sources;
      for (const IpQualitySourceFailure& f : e.failures()) {
        const std::string_view name = ipQualitySourceName(f.source);
        sources.push_back(row(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                              plain(ipQualitySourceStatusLabel(f.status, t))));
      }
      titles_.push_back(t.ipQualitySources());
      sections.push_back(ui::generateSection(sources, t.ipQualitySources()));
    } catch (...) {
      // Another kind of failure lists no sources.
    }
  }

  // Other: the hide-IP row writes the setting, from its switch or a tap.
  state::Container* cells = &services_.cells;
  // The switch starts from the cell's present value. Its write changes hideIp in a copy of the
  // settings and leaves the other fields alone; the watch set up in the constructor then rebuilds
  // the rows.
  auto* hide = ListItem::toggle(
      [cells](bool on) {
        cells->notifier(state::appSettingProvider).update([on](AppSettingProps p) {
          p.hideIp = on;
          return p;
        });
      },
      new ui::StyledText(t.hideIp()), cells->read(state::appSettingProvider).hideIp);
  titles_.push_back(t.other());
  sections.push_back(ui::generateSection({hide}, t.other()));

  sections.push_back(new ui::SizedBox(0, bottom + 16));
  setContent(new ui::GroupColumn(sections));
}

QSizeF IpQualityDetail::measure(const ui::BoxConstraints& c) const {
  // As tall as the list, so that a fitting sheet fits it; taller lists scroll.
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  // The width is fixed so that wrapped text reports its true height. Content 300 high asks for
  // 316; without content the request is 16, before the constraints apply.
  const QSizeF content =
      this->content() ? ui::measureWidget(this->content(), ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity})
                      : QSizeF();
  return c.constrain(QSizeF(w, content.height() + 16));
}

void IpQualityDetail::dependenciesChanged() {
  // Colours, texts and insets are read while building and then sit in the widgets, so a change
  // around the view needs a full rebuild.
  rebuild();
  ui::View::dependenciesChanged();
}

// ---- sheet --------------------------------------------------------------------------------

IpQualitySheet::IpQualitySheet(AppServices services, std::string ip, QWidget* parent)
    : Scaffold(ScaffoldArgs{}, parent), services_(services), ip_(std::move(ip)), bindings_(services.cells) {
  // The detail comes first because argsNow() uses it as the body, and because it has already read
  // the cell, which gives the loading flag to start from.
  detail_ = new IpQualityDetail(services_, ip_);
  loadingShown_ = detail_->shown().loading;
  setArgs(argsNow());
  bindings_.onChange(state::ipQualityProvider(ip_), [this](const auto& s) {
    // Other changes of the state concern the detail alone; without this check each would replace
    // the scaffold's arguments for nothing.
    if (s.loading == loadingShown_) return;
    loadingShown_ = s.loading;
    setArgs(argsNow());
  });
}

// refresh() holds on to the old value, so it stays on screen while the new lookup runs.
void IpQualitySheet::checkAgain() { services_.cells.invalidate(state::ipQualityProvider(ip_)); }

ScaffoldArgs IpQualitySheet::argsNow() {
  const AppLocalizations& t = currentAppLocalizations();
  ScaffoldArgs args;
  // The same detail widget is passed each time, so new arguments change the bar and not the
  // content below it.
  args.body = detail_;
  args.title = t.outboundIp();
  ui::IconButtonData again;
  again.glyph = refreshGlyph();
  again.onPressed = [this] { checkAgain(); };
  again.tooltip = t.ipQualityRetry();
  again.isLoading = loadingShown_;
  args.actions = {again};
  return args;
}

Task<QVariant> showIpQualitySheet(QWidget* context, AppServices services, std::string ip) {
  // The builder holds copies, so it does not depend on this function's parameters when it runs.
  return views::showSheet(context, [services, ip]() -> QWidget* { return new IpQualitySheet(services, ip); });
}

}  // namespace quorvex::views
