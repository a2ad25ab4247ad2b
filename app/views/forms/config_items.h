// Settings rows bound to a setting: a switch, a choice of options, a text
// or a list of texts. A row knows nothing of the setting it edits: it is
// given a way to watch the value, a label and a write callback, so the same
// rows serve the app-level settings and the per-profile override pages.
// Also the text validators those screens attach to address, port and range
// fields.
#pragma once

#include "app/common/task.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_field.h"
#include "app/views/list_item.h"

#include <QPointer>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvex::views {

// ---- validators: a message, or none for a valid text ----

std::optional<QString> validatePortRange(const std::optional<QString>& text, const AppLocalizations& t);
std::optional<QString> validateCidr(const std::optional<QString>& text, const AppLocalizations& t);
std::optional<QString> validateListenAddress(const std::optional<QString>& text, const AppLocalizations& t);
std::optional<QString> validateHost(const std::optional<QString>& text, const AppLocalizations& t);
std::optional<QString> validateIpMatcher(const std::optional<QString>& text, const AppLocalizations& t);
// A domain name of labels, a dotted IPv4 address, or an IPv6 address.
bool isHostText(const QString& text);
bool isIpv6Text(const QString& text);

// ---- the bound rows ----

using LabelBuilder = std::function<QString(const AppLocalizations&)>;
using ConfigValidator = std::function<std::optional<QString>(const QString&, const AppLocalizations&)>;
// A new leading view for each build of the row (the row takes it over).
using LeadingBuilder = std::function<QWidget*()>;

// A ListItem that is made again whenever its value changes.
class ConfigItemHost : public ui::View {
 public:
  explicit ConfigItemHost(QWidget* parent = nullptr) : View(parent) {}
  ListItem* item() const { return item_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void setItem(ListItem* item);
  void layoutChildren() override;
  void dependenciesChanged() override;
  virtual void rebuildItem() = 0;
  const AppLocalizations& texts() const;
  // A value source that is not a cell hands back its own subscription.
  state::Subscription watching_;
  // The title the row was built with: rebuilt when the language changes it.
  std::function<QString(const AppLocalizations&)> label_;
  QString builtLabel_;

 private:
  QPointer<ListItem> item_;

 protected:
  // Ends the hooks that an input page may keep after the row went.
  TaskScope tasks_;
};

template <class T>
struct ConfigItemArgs {
  ValueWatch<T> watch;
  LabelBuilder label;
  std::function<void(const T&)> write;
  LeadingBuilder leading = nullptr;
};

class ConfigToggleItem : public ConfigItemHost {
 public:
  explicit ConfigToggleItem(ConfigItemArgs<bool> args, QWidget* parent = nullptr);
  bool value() const { return value_; }

 protected:
  void rebuildItem() override;

 private:
  ConfigItemArgs<bool> args_;
  bool value_ = false;
};

// The options by their labels; the value by its place among them (-1:
// none of them) and the text it shows.
struct ConfigOption {
  int index = -1;
  QString label;
  bool operator==(const ConfigOption&) const = default;
};

class ConfigOptionsItem : public ConfigItemHost {
 public:
  ConfigOptionsItem(ConfigItemArgs<ConfigOption> args, std::vector<QString> options, QWidget* parent = nullptr);
  const ConfigOption& value() const { return value_; }

 protected:
  void rebuildItem() override;

 private:
  ConfigItemArgs<ConfigOption> args_;
  std::vector<QString> options_;
  ConfigOption value_;
};

struct ConfigTextOptions {
  int maxLength = 255;
  std::optional<ui::KeyboardType> keyboardType = std::nullopt;
  ConfigValidator validator = nullptr;
  // None, or none returned: the text as typed.
  std::function<std::optional<QString>(const QString&)> normaliser = nullptr;
  bool allowEmpty = false;
  // A secret: the subtitle is a mask and the dialog hides the text.
  bool secret = false;
};

// What a secret row shows instead of its value.
QString secretMask();

// The dialog's check and the value a closed dialog writes (none: nothing).
std::optional<QString> configTextCheck(const QString& entered, const ConfigTextOptions& options, const QString& label,
                                       const AppLocalizations& t);
std::optional<QString> configTextCommit(const std::optional<QString>& result, const QString& current,
                                        const ConfigTextOptions& options);

class ConfigTextItem : public ConfigItemHost {
 public:
  ConfigTextItem(ConfigItemArgs<QString> args, ConfigTextOptions options, QWidget* parent = nullptr);
  const QString& value() const { return value_; }
  // What the input dialog's close does (tests call it as the dialog would).
  void handleResult(const std::optional<QString>& result);

 protected:
  void rebuildItem() override;

 private:
  ConfigItemArgs<QString> args_;
  ConfigTextOptions options_;
  QString value_;
};

// "None", "1 item", "<n> items".
QString itemsSubtitle(std::size_t count, const AppLocalizations& t);

struct ConfigListEditOptions {
  int itemMaxLength = 512;
  ConfigValidator itemValidator = nullptr;
  LabelBuilder tip = nullptr;
  LabelBuilder subtitle = nullptr;
};

class ConfigListEditItem : public ConfigItemHost {
 public:
  ConfigListEditItem(const AppServices& services, ConfigItemArgs<std::vector<QString>> args,
                     ConfigListEditOptions options, QWidget* parent = nullptr);
  const std::vector<QString>& value() const { return value_; }
  // What the list page's close does: a list that differs is written.
  void handleResult(const QVariant& result);
  QString subtitleText() const;

 protected:
  void rebuildItem() override;

 private:
  AppServices services_;
  ConfigItemArgs<std::vector<QString>> args_;
  ConfigListEditOptions options_;
  std::vector<QString> value_;
};

// ---- a link row: opens a page or runs a tap; its subtitle follows a value ----

struct ConfigLinkArgs {
  LabelBuilder label;
  // The subtitle for the value now and on each change, in the row's texts
  // (an empty text: none). None: no subtitle.
  ValueWatch<LabelBuilder> subtitle = nullptr;
  // Opens a page (its result goes to onResult) ...
  std::function<QWidget*()> page = nullptr;
  std::function<void(const QVariant&)> onResult = nullptr;
  // ... or runs a tap.
  std::function<void(QWidget* row)> onTap = nullptr;
  LeadingBuilder leading = nullptr;
};

class ConfigLinkItem : public ConfigItemHost {
 public:
  explicit ConfigLinkItem(ConfigLinkArgs args, QWidget* parent = nullptr);

 protected:
  void rebuildItem() override;

 private:
  ConfigLinkArgs args_;
  LabelBuilder subtitle_;
};

// A link row's subtitle: `text(value, texts)` of each value `watch` gives.
template <class T, class Text>
ValueWatch<LabelBuilder> subtitleOf(ValueWatch<T> watch, Text text) {
  return [watch = std::move(watch), text](std::function<void(const LabelBuilder&)> changed) {
    return watch([text, changed = std::move(changed)](const T& v) {
      changed([text, v](const AppLocalizations& t) { return QString(text(v, t)); });
    });
  };
}

inline ConfigLinkItem* linkRow(ConfigLinkArgs args) { return new ConfigLinkItem(std::move(args)); }

// ---- a whole number with an edit dialog ----

struct ConfigNumberOptions {
  int maxLength = 10;
  // The dialog's message for `text` (none: a valid number) ...
  std::function<std::optional<QString>(const QString& text, const QString& label, const AppLocalizations&)> issue;
  // ... and the value a closed dialog writes (none: nothing).
  std::function<std::optional<std::int64_t>(const std::optional<QString>& result)> commit;
  std::optional<std::int64_t> resetValue = std::nullopt;
  LabelBuilder suffix = nullptr;
  // What the row shows for the value; none: the number.
  std::function<QString(std::int64_t, const AppLocalizations&)> subtitle = nullptr;
};

class ConfigNumberItem : public ConfigItemHost {
 public:
  ConfigNumberItem(ConfigItemArgs<std::int64_t> args, ConfigNumberOptions options, QWidget* parent = nullptr);
  std::int64_t value() const { return value_; }
  // What the input dialog's close does (tests call it as the dialog would).
  void handleResult(const std::optional<QString>& result);

 protected:
  void rebuildItem() override;

 private:
  ConfigItemArgs<std::int64_t> args_;
  ConfigNumberOptions options_;
  std::int64_t value_ = 0;
};

// ---- a map of texts on its own edit page ----

// Keys and values in order.
using ConfigTextPairs = std::vector<std::pair<QString, QString>>;

struct ConfigMapEditOptions {
  int keyMaxLength = 512;
  int valueMaxLength = 2048;
  LabelBuilder tip = nullptr;
};

class ConfigMapEditItem : public ConfigItemHost {
 public:
  ConfigMapEditItem(const AppServices& services, ConfigItemArgs<ConfigTextPairs> args, ConfigMapEditOptions options,
                    QWidget* parent = nullptr);
  const ConfigTextPairs& value() const { return value_; }
  // What the map page's close does: a map that differs is written.
  void handleResult(const QVariant& result);

 protected:
  void rebuildItem() override;

 private:
  AppServices services_;
  ConfigItemArgs<ConfigTextPairs> args_;
  ConfigMapEditOptions options_;
  ConfigTextPairs value_;
};

// ---- rows over one value (cell_field.h), one line each ----

template <class T>
ConfigItemArgs<T> rowArgs(FieldSource<T> field, LabelBuilder label, LeadingBuilder leading = nullptr) {
  return {std::move(field.watch), std::move(label), std::move(field.write), std::move(leading)};
}

namespace detail {
// The rows edit texts; a field may hold them as std::string.
inline QString toRowText(const QString& v) { return v; }
inline QString toRowText(const std::string& v) { return QString::fromStdString(v); }
template <class V>
V fromRowText(const QString& text) {
  if constexpr (std::is_same_v<V, QString>) {
    return text;
  } else {
    static_assert(std::is_same_v<V, std::string>, "a text row edits a text");
    return text.toStdString();
  }
}

// `field` seen through `to` and written through `from`.
template <class U, class V, class To, class From>
ConfigItemArgs<U> convertedArgs(FieldSource<V> field, To to, From from, LabelBuilder label, LeadingBuilder leading) {
  ConfigItemArgs<U> a;
  a.watch = [watch = std::move(field.watch), to](std::function<void(const U&)> changed) {
    return watch([to, changed = std::move(changed)](const V& v) { changed(to(v)); });
  };
  a.write = [write = std::move(field.write), from](const U& u) { write(from(u)); };
  a.label = std::move(label);
  a.leading = std::move(leading);
  return a;
}
}  // namespace detail

inline ConfigToggleItem* toggleRow(FieldSource<bool> field, LabelBuilder label, LeadingBuilder leading = nullptr) {
  return new ConfigToggleItem(rowArgs(std::move(field), std::move(label), std::move(leading)));
}

// A choice among `values`, the option of each named `names[i]`; a value
// outside them checks no option and shows `nameOf(value)` (or nothing).
template <class V>
ConfigOptionsItem* bindOptions(FieldSource<V> field, std::type_identity_t<std::vector<V>> values,
                               std::vector<QString> names,
                               std::type_identity_t<std::function<QString(const V&)>> nameOf, LabelBuilder label,
                               LeadingBuilder leading = nullptr) {
  auto all = std::make_shared<const std::vector<V>>(std::move(values));
  auto to = [all, names, nameOf](const V& v) {
    const auto it = std::find(all->begin(), all->end(), v);
    if (it == all->end()) return ConfigOption{-1, nameOf ? nameOf(v) : QString()};
    const auto i = static_cast<std::size_t>(it - all->begin());
    return ConfigOption{static_cast<int>(i), names[i]};
  };
  ConfigItemArgs<ConfigOption> a;
  a.watch = [watch = std::move(field.watch), to](std::function<void(const ConfigOption&)> changed) {
    return watch([to, changed = std::move(changed)](const V& v) { changed(to(v)); });
  };
  a.write = [write = std::move(field.write), all](const ConfigOption& o) {
    if (o.index < 0 || o.index >= static_cast<int>(all->size())) return;
    write((*all)[static_cast<std::size_t>(o.index)]);
  };
  a.label = std::move(label);
  a.leading = std::move(leading);
  return new ConfigOptionsItem(std::move(a), std::move(names));
}

// Each option named `nameOf(value)`.
template <class V>
ConfigOptionsItem* bindOptions(FieldSource<V> field, std::type_identity_t<std::vector<V>> values,
                               std::type_identity_t<std::function<QString(const V&)>> nameOf, LabelBuilder label,
                               LeadingBuilder leading = nullptr) {
  std::vector<QString> names;
  for (const V& v : values) names.push_back(nameOf(v));
  return bindOptions(std::move(field), std::move(values), std::move(names), std::move(nameOf), std::move(label),
                     std::move(leading));
}

template <class V>
ConfigTextItem* textRow(FieldSource<V> field, LabelBuilder label, ConfigTextOptions options = {},
                        LeadingBuilder leading = nullptr) {
  return new ConfigTextItem(
      detail::convertedArgs<QString>(
          std::move(field), [](const V& v) { return detail::toRowText(v); },
          [](const QString& s) { return detail::fromRowText<V>(s); }, std::move(label), std::move(leading)),
      std::move(options));
}

// V: a list of QString or of std::string.
template <class V>
ConfigListEditItem* listRow(const AppServices& services, FieldSource<V> field, LabelBuilder label,
                            ConfigListEditOptions options = {}, LeadingBuilder leading = nullptr) {
  using E = typename V::value_type;
  auto to = [](const V& list) {
    std::vector<QString> out;
    for (const E& e : list) out.push_back(detail::toRowText(e));
    return out;
  };
  auto from = [](const std::vector<QString>& list) {
    V out;
    for (const QString& s : list) out.push_back(detail::fromRowText<E>(s));
    return out;
  };
  return new ConfigListEditItem(
      services,
      detail::convertedArgs<std::vector<QString>>(std::move(field), to, from, std::move(label), std::move(leading)),
      std::move(options));
}

inline ConfigNumberItem* numberRow(FieldSource<std::int64_t> field, LabelBuilder label, ConfigNumberOptions options,
                                   LeadingBuilder leading = nullptr) {
  return new ConfigNumberItem(rowArgs(std::move(field), std::move(label), std::move(leading)), std::move(options));
}

// M: an ordered map of texts (`TextMap`), with `set(key, value)`.
template <class M>
ConfigMapEditItem* mapRow(const AppServices& services, FieldSource<M> field, LabelBuilder label,
                          ConfigMapEditOptions options = {}, LeadingBuilder leading = nullptr) {
  auto to = [](const M& map) {
    ConfigTextPairs out;
    for (const auto& [k, v] : map) out.emplace_back(detail::toRowText(k), detail::toRowText(v));
    return out;
  };
  auto from = [](const ConfigTextPairs& pairs) {
    M out;
    for (const auto& [k, v] : pairs)
      out.set(detail::fromRowText<std::decay_t<decltype(out.begin()->first)>>(k),
              detail::fromRowText<std::decay_t<decltype(out.begin()->second)>>(v));
    return out;
  };
  return new ConfigMapEditItem(
      services, detail::convertedArgs<ConfigTextPairs>(std::move(field), to, from, std::move(label), std::move(leading)),
      std::move(options));
}

}  // namespace quorvex::views
