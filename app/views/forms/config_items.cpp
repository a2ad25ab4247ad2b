/*
 * Checks typed network values and builds the settings rows that show and edit one value each. A
 * row watches its value, stores it in `value_` and hands a fresh ListItem to
 * ConfigItemHost::setItem(); only the toggle changes its item in place. What the user enters
 * passes through the row's checks to `write`, while `value_` itself changes only in the watch
 * callback. Page and input rows carry a copy of the value, which is why they are rebuilt when it
 * changes.
 */
#include "app/views/forms/config_items.h"

#include "app/net/cidr_check.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/text.h"
#include "app/views/forms/edit_views.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStringList>

namespace quorvex::views {

// ---- validators ----

namespace {

const QRegularExpression& portRangePattern() {
  static const QRegularExpression re(QStringLiteral("^([0-9]{1,5})(?:-([0-9]{1,5}))?$"));
  return re;
}
const QRegularExpression& portPattern() {
  static const QRegularExpression re(QStringLiteral("^[0-9]{1,5}$"));
  return re;
}
const QRegularExpression& domainLabelPattern() {
  // One to 63 characters: a first, up to 61 in the middle and a last. Hyphens are allowed only in
  // the middle.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$"));
  return re;
}

}  // namespace

// An IPv4 address parses too, so the protocol is checked as well.
bool isIpv6Text(const QString& text) {
  QHostAddress address;
  return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isHostText(const QString& text) {
  if (text.contains(QLatin1Char(':'))) return isIpv6Text(text);
  if (text.size() > 253) return false;
  // Empty text splits into one empty label, which the pattern rejects; "a..b" and a trailing dot
  // fail the same way.
  for (const QString& label : text.split(QLatin1Char('.')))
    if (!domainLabelPattern().match(label).hasMatch()) return false;
  return true;
}

std::optional<QString> validatePortRange(const std::optional<QString>& text, const AppLocalizations& t) {
  const auto m = portRangePattern().match(text.value_or(QString()));
  bool ok = m.hasMatch();
  // At most five digits were captured, so toInt() can't overflow. For "80" the second capture is
  // empty and skipped; "80-70000" fails on it, being above 65535.
  for (int i = 1; ok && i <= 2; ++i) {
    const QString part = m.captured(i);
    if (!part.isEmpty() && part.toInt() > 65535) ok = false;
  }
  if (ok) return std::nullopt;
  return t.invalidPortRangeContent();
}

std::optional<QString> validateCidr(const std::optional<QString>& text, const AppLocalizations& t) {
  if (isCidr(text.value_or(QString()).toStdString())) return std::nullopt;
  return t.invalidCidrContent();
}

std::optional<QString> validateListenAddress(const std::optional<QString>& text, const AppLocalizations& t) {
  const QString s = text.value_or(QString());
  // Splits at the last colon, so that "[::1]:7890" gives the host "[::1]" and the port "7890".
  const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
  bool ok = colon >= 0;
  if (ok) {
    const QString host = s.left(colon);
    const QString port = s.mid(colon + 1);
    bool hostOk = false;
    if (host.isEmpty()) {
      // An empty host is accepted: ":7890" needs only a valid port.
      hostOk = true;
    } else if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) && host.size() >= 2) {
      hostOk = isIpv6Text(host.mid(1, host.size() - 2));
    } else if (!host.contains(QLatin1Char(':'))) {
      // A host with a colon but no brackets stays refused: "::1:80" splits into "::1" and "80" and
      // fails here.
      hostOk = isHostText(host);
    }
    const int n = port.toInt();
    // The pattern admits digits only, so a signed "+80" fails even if toInt() can read it. Text
    // that is no number gives 0, which is below the range.
    const bool portOk = portPattern().match(port).hasMatch() && n >= 1 && n <= 65535;
    ok = hostOk && portOk;
  }
  if (ok) return std::nullopt;
  return t.invalidListenContent();
}

std::optional<QString> validateHost(const std::optional<QString>& text, const AppLocalizations& t) {
  if (isHostText(text.value_or(QString()))) return std::nullopt;
  return t.invalidHostContent();
}

// The two prefixes are matched in any letter case, and what follows them isn't checked: "GEOIP:cn"
// passes. Everything else has to be a CIDR, taken from the text as typed.
std::optional<QString> validateIpMatcher(const std::optional<QString>& text, const AppLocalizations& t) {
  const QString lower = text.value_or(QString()).toLower();
  if (lower.startsWith(QStringLiteral("geoip:")) || lower.startsWith(QStringLiteral("rule-set:"))) return std::nullopt;
  return validateCidr(text, t);
}

// ---- the host of a rebuilt row ----

QSizeF ConfigItemHost::measure(const ui::BoxConstraints& constraints) const {
  if (!item_) return constraints.sane().constrain(QSizeF(0, 0));
  return ui::measureWidget(item_, constraints);
}

int ConfigItemHost::heightForWidth(int width) const {
  return item_ ? item_->heightForWidth(width) : 0;
}

// Takes over `item`, which must not be null. The old row is deleted later, not at once, because a
// rebuild can start inside one of its own callbacks; it is hidden straight away so that the two
// don't show together.
void ConfigItemHost::setItem(ListItem* item) {
  if (item_) item_->deleteLater();
  if (item_) item_->hide();
  item_ = item;
  item->setParent(this);
  item->setGeometry(rect());
  item->show();
  // Keeps the title as built, for dependenciesChanged() to compare with.
  builtLabel_ = label_ ? label_(texts()) : QString();
  updateGeometry();
  // An animated row does not hear of its child's new height by itself.
  if (auto* row = dynamic_cast<ui::EntryTransition*>(parentWidget())) row->sync();
}

void ConfigItemHost::layoutChildren() {
  if (item_) item_->setGeometry(rect());
}

void ConfigItemHost::dependenciesChanged() {
  View::dependenciesChanged();
  // A change of language gives the title in the new language.
  if (item_ && label_ && label_(texts()) != builtLabel_) rebuildItem();
}

const AppLocalizations& ConfigItemHost::texts() const {
  if (const AppLocalizations* t = AppLocalizations::maybeOf(this)) return *t;
  return currentAppLocalizations();
}

namespace {
QWidget* rowText(const QString& text) { return new ui::EmojiText(text, std::nullopt, 1); }
QWidget* leadingOf(const LeadingBuilder& b) { return b ? b() : nullptr; }
}  // namespace

// ---- toggle ----

ConfigToggleItem::ConfigToggleItem(ConfigItemArgs<bool> args, QWidget* parent)
    : ConfigItemHost(parent), args_(std::move(args)) {
  label_ = args_.label;
  watching_ = args_.watch([this](const bool& v) {
    const bool first = !item();
    value_ = v;
    // The first value builds the row; later ones only move the switch, so the row and its state
    // stay in place.
    if (first) rebuildItem();
    else item()->setToggleValue(v);
  });
  // Covers a watch that delivered nothing during the call above: the row is then built from the
  // default value, so the host isn't left empty.
  if (!item()) rebuildItem();
}

void ConfigToggleItem::rebuildItem() {
  auto write = args_.write;
  setItem(ListItem::toggle([write](bool v) { if (write) write(v); }, rowText(args_.label(texts())), value_,
                           leadingOf(args_.leading)));
}

// ---- options ----

ConfigOptionsItem::ConfigOptionsItem(ConfigItemArgs<ConfigOption> args, std::vector<QString> options, QWidget* parent)
    : ConfigItemHost(parent), args_(std::move(args)), options_(std::move(options)) {
  label_ = args_.label;
  watching_ = args_.watch([this](const ConfigOption& v) {
    value_ = v;
    rebuildItem();
  });
  if (!item()) rebuildItem();
}

// The row chooses among positions, not texts, so two options with the same label stay distinct.
void ConfigOptionsItem::rebuildItem() {
  std::vector<int> indices;
  for (int i = 0; i < static_cast<int>(options_.size()); ++i) indices.push_back(i);
  const auto labels = options_;
  const QString shown = value_.label;
  auto write = args_.write;
  setItem(ListItem::options<int>(
      [write, labels](const int& i) {
        if (write) write(ConfigOption{i, labels[static_cast<std::size_t>(i)]});
      },
      indices,
      [labels, shown](const int& i) { return i >= 0 ? labels[static_cast<std::size_t>(i)] : shown; },
      rowText(args_.label(texts())), value_.index, leadingOf(args_.leading)));
}

// ---- text ----

namespace {
std::optional<QString> normalized(const std::optional<QString>& text, const ConfigTextOptions& o) {
  if (!text) return std::nullopt;
  if (o.normaliser)
    if (auto n = o.normaliser(*text)) return n;
  return text;
}
}  // namespace

std::optional<QString> configTextCheck(const QString& entered, const ConfigTextOptions& options, const QString& label,
                                       const AppLocalizations& t) {
  const std::optional<QString> n = normalized(entered, options);
  // The validator gets the normalised text and never an empty one. Text that normalises to nothing
  // is decided by `allowEmpty` alone.
  if (n && !n->isEmpty()) return options.validator ? options.validator(*n, t) : std::nullopt;
  if (options.allowEmpty) return std::nullopt;
  return t.emptyTip(label);
}

std::optional<QString> configTextCommit(const std::optional<QString>& result, const QString& current,
                                        const ConfigTextOptions& options) {
  const std::optional<QString> n = normalized(result, options);
  // Nothing is written for a cancelled dialog or an unchanged value. The comparison follows
  // normalising: if that trims, " a " over a stored "a" writes nothing.
  if (!n || *n == current) return std::nullopt;
  return n;
}

// Always eight bullets, so the row doesn't give away how long the secret is.
QString secretMask() { return QString(8, QChar(0x2022)); }

ConfigTextItem::ConfigTextItem(ConfigItemArgs<QString> args, ConfigTextOptions options, QWidget* parent)
    : ConfigItemHost(parent), args_(std::move(args)), options_(std::move(options)) {
  label_ = args_.label;
  watching_ = args_.watch([this](const QString& v) {
    value_ = v;
    rebuildItem();
  });
  if (!item()) rebuildItem();
}

void ConfigTextItem::handleResult(const std::optional<QString>& result) {
  if (auto n = configTextCommit(result, value_, options_))
    if (args_.write) args_.write(*n);
}

void ConfigTextItem::rebuildItem() {
  const QString label = args_.label(texts());
  ListItemInputArgs a;
  a.leading = leadingOf(args_.leading);
  a.maxLength = options_.maxLength;
  a.keyboardType = options_.keyboardType;
  a.secret = options_.secret;
  const ConfigTextOptions options = options_;
  // The validator may outlive this row. `options` and `label` are copies, and `life` tells whether
  // texts() can still be asked; if not, the current texts serve.
  a.validator = [this, life = tasks_.watch(), options, label](const QString& text) -> std::optional<QString> {
    return configTextCheck(text, options, label, life ? texts() : currentAppLocalizations());
  };
  setItem(ListItem::input(
      label,
      [this](std::optional<QString> result) {
        handleResult(result);
      },
      value_.isEmpty() ? nullptr : rowText(options_.secret ? secretMask() : value_), rowText(label), value_,
      std::move(a)));
}

// ---- list ----

QString itemsSubtitle(std::size_t count, const AppLocalizations& t) {
  if (count == 0) return t.none();
  return t.itemsCount(static_cast<Int>(count));
}

ConfigListEditItem::ConfigListEditItem(const AppServices& services, ConfigItemArgs<std::vector<QString>> args,
                                       ConfigListEditOptions options, QWidget* parent)
    : ConfigItemHost(parent), services_(services), args_(std::move(args)), options_(std::move(options)) {
  label_ = args_.label;
  watching_ = args_.watch([this](const std::vector<QString>& v) {
    value_ = v;
    rebuildItem();
  });
  if (!item()) rebuildItem();
}

QString ConfigListEditItem::subtitleText() const {
  // A subtitle given by the options replaces the count.
  if (options_.subtitle) return options_.subtitle(texts());
  return itemsSubtitle(value_.size(), texts());
}

void ConfigListEditItem::handleResult(const QVariant& result) {
  // A page closed without a result, or with something other than a list, changes nothing.
  if (!result.isValid() || !result.canConvert<QStringList>()) return;
  const QStringList list = result.toStringList();
  std::vector<QString> next(list.begin(), list.end());
  // Order counts in this comparison, so moving an entry is written as a change.
  if (next == value_) return;
  if (args_.write) args_.write(next);
}

void ConfigListEditItem::rebuildItem() {
  const AppLocalizations& t = texts();
  ListEditViewArgs page;
  page.title = args_.label(t);
  if (options_.tip) page.tip = options_.tip(t);
  page.values = value_;
  page.itemMaxLength = options_.itemMaxLength;
  if (options_.itemValidator) {
    page.itemValidator = [this, life = tasks_.watch(), v = options_.itemValidator](const QString& text) {
      return v(text, life ? texts() : currentAppLocalizations());
    };
  }
  // The page builder holds copies of the services and arguments. Each opening therefore starts
  // from the values of the last rebuild, without reading this row.
  const AppServices services = services_;
  ListItemOpenArgs a;
  a.leading = leadingOf(args_.leading);
  a.subtitle = rowText(subtitleText());
  a.onChanged = [this](const QVariant& result) {
    handleResult(result);
  };
  setItem(ListItem::open(
      rowText(page.title), [services, page]() -> QWidget* { return new ListEditView(services, page); }, std::move(a)));
}

// ---- link ----

ConfigLinkItem::ConfigLinkItem(ConfigLinkArgs args, QWidget* parent) : ConfigItemHost(parent), args_(std::move(args)) {
  label_ = args_.label;
  // The subtitle is optional; without it there is nothing to watch, and the row is built once
  // below.
  if (args_.subtitle) {
    watching_ = args_.subtitle([this](const LabelBuilder& s) {
      subtitle_ = s;
      rebuildItem();
    });
  }
  if (!item()) rebuildItem();
}

void ConfigLinkItem::rebuildItem() {
  const AppLocalizations& t = texts();
  const QString title = args_.label(t);
  const QString text = subtitle_ ? subtitle_(t) : QString();
  QWidget* subtitle = text.isEmpty() ? nullptr : rowText(text);
  // A page takes precedence: `onTap` is used only when there is none.
  if (args_.page) {
    ListItemOpenArgs a;
    a.leading = leadingOf(args_.leading);
    a.subtitle = subtitle;
    a.onChanged = args_.onResult;
    setItem(ListItem::open(rowText(title), args_.page, std::move(a)));
    return;
  }
  auto tap = args_.onTap;
  setItem(new ListItem({.title = rowText(title), .leading = leadingOf(args_.leading), .subtitle = subtitle},
                       [this, tap] {
                         if (tap) tap(this);
                       }));
}

// ---- number ----

ConfigNumberItem::ConfigNumberItem(ConfigItemArgs<std::int64_t> args, ConfigNumberOptions options, QWidget* parent)
    : ConfigItemHost(parent), args_(std::move(args)), options_(std::move(options)) {
  label_ = args_.label;
  watching_ = args_.watch([this](const std::int64_t& v) {
    value_ = v;
    rebuildItem();
  });
  if (!item()) rebuildItem();
}

void ConfigNumberItem::handleResult(const std::optional<QString>& result) {
  // `commit` turns the entered text into a number or refuses it. Without one the row is never
  // written.
  if (!options_.commit) return;
  if (const std::optional<std::int64_t> v = options_.commit(result))
    if (args_.write) args_.write(*v);
}

void ConfigNumberItem::rebuildItem() {
  const AppLocalizations& t = texts();
  const QString label = args_.label(t);
  ListItemInputArgs a;
  a.leading = leadingOf(args_.leading);
  a.maxLength = options_.maxLength;
  a.keyboardType = ui::KeyboardType::number;
  if (options_.suffix) a.suffixText = options_.suffix(t);
  if (options_.resetValue) a.resetValue = QString::number(*options_.resetValue);
  if (options_.issue) {
    a.validator = [this, life = tasks_.watch(), issue = options_.issue, label](const QString& text) {
      return issue(text, label, life ? texts() : currentAppLocalizations());
    };
  }
  // Only the subtitle is formatted; the input starts from the plain digits, so a unit added for
  // display never gets into the edited text.
  const QString shown = options_.subtitle ? options_.subtitle(value_, t) : QString::number(value_);
  setItem(ListItem::input(
      label,
      [this](std::optional<QString> result) {
        handleResult(result);
      },
      rowText(shown), rowText(label), QString::number(value_), std::move(a)));
}

// ---- map ----

ConfigMapEditItem::ConfigMapEditItem(const AppServices& services, ConfigItemArgs<ConfigTextPairs> args,
                                     ConfigMapEditOptions options, QWidget* parent)
    : ConfigItemHost(parent), services_(services), args_(std::move(args)), options_(std::move(options)) {
  label_ = args_.label;
  watching_ = args_.watch([this](const ConfigTextPairs& v) {
    value_ = v;
    rebuildItem();
  });
  if (!item()) rebuildItem();
}

void ConfigMapEditItem::handleResult(const QVariant& result) {
  if (!result.isValid() || !result.canConvert<MapEntries>()) return;
  ConfigTextPairs next;
  for (const MapEntry& e : result.value<MapEntries>()) {
    // A key given twice keeps its first place and its last value, as a map does.
    const auto it = std::find_if(next.begin(), next.end(), [&](const auto& p) { return p.first == e.key; });
    if (it != next.end()) it->second = e.value;
    else next.emplace_back(e.key, e.value);
  }
  if (next == value_) return;
  if (args_.write) args_.write(next);
}

void ConfigMapEditItem::rebuildItem() {
  const AppLocalizations& t = texts();
  MapEditViewArgs page;
  page.title = args_.label(t);
  if (options_.tip) page.tip = options_.tip(t);
  // The pairs go over in their stored order, which handleResult() relies on: it compares in order,
  // so an untouched page writes nothing back.
  for (const auto& [k, v] : value_) page.map.push_back(MapEntry{k, v});
  page.keyMaxLength = options_.keyMaxLength;
  page.valueMaxLength = options_.valueMaxLength;
  const AppServices services = services_;
  ListItemOpenArgs a;
  a.leading = leadingOf(args_.leading);
  a.subtitle = rowText(itemsSubtitle(value_.size(), t));
  a.onChanged = [this](const QVariant& result) {
    handleResult(result);
  };
  setItem(ListItem::open(
      rowText(page.title), [services, page]() -> QWidget* { return new MapEditView(services, page); }, std::move(a)));
}

}  // namespace quorvex::views
