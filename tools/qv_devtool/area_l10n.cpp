// qv-devtool l10n: the message keys, a text in a language, and how a locale
// resolves to a catalogue.
#include "tools/qv_devtool/devtool.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/message_lookup.h"

#include <QString>

#include <ostream>

namespace quorvex::devtool {
namespace {

// Exposes the message catalogue on the command line: listing its keys, formatting one message, or
// reporting what a locale leads to. Both locale commands read their locale through parseLocale.
// The text command looks up the key first, since the message's own placeholder names and types
// decide how many arguments are needed and how parseArg converts each one.
constexpr char kL10nUsage[] =
    "l10n keys | l10n text <locale> <key> [args...] | l10n resolve <locale>";

// "zh_CN", "zh-Hans-CN", "ja": the stored-setting form; "-" is accepted too.
l10n::Locale parseLocale(const std::string& text) {
  // Hyphens become underscores before the lookup, so "zh-Hans-CN" is looked up as "zh_Hans_CN".
  const std::optional<l10n::Locale> locale =
      l10n::getLocaleForString(QString::fromStdString(text).replace(u'-', u'_'));
  if (!locale) throw DevtoolError("not a locale: " + text);
  return *locale;
}

MessageArg parseArg(const std::string& text, QChar type, const QString& name) {
  const QString s = QString::fromStdString(text);
  bool ok = true;
  if (type == u'I') {
    const qint64 v = s.toLongLong(&ok);
    if (ok) return MessageArg(v);
  } else if (type == u'N') {
    const double v = s.toDouble(&ok);
    if (ok) return MessageArg(v);
  } else {
    return MessageArg(s);
  }
  throw DevtoolError("argument " + name.toStdString() + " must be a " + (type == u'I' ? "whole number" : "number") +
                     ": " + text);
}

void keys(const Invocation& inv) {
  inv.expectArgs(0, 0, "l10n keys");
  for (std::size_t i = 0; i < l10n::messageCount(); ++i) {
    inv.out << l10n::messageKey(l10n::MessageId(static_cast<std::uint16_t>(i))).toStdString() << '\n';
  }
}

void text(const Invocation& inv) {
  if (inv.args.size() < 2) throw DevtoolError("usage: qv-devtool l10n text <locale> <key> [args...]");
  const QString key = QString::fromStdString(inv.args[1]);
  const std::optional<l10n::MessageId> id = l10n::messageIdOf(key);
  if (!id) throw DevtoolError("unknown message key: " + inv.args[1]);
  const QStringList names = l10n::placeholderNames(*id);
  const QString types = l10n::placeholderTypes(*id);
  // Cannot wrap below zero, because fewer than two arguments were refused above.
  const std::size_t given = inv.args.size() - 2;
  if (given != static_cast<std::size_t>(names.size())) {
    throw DevtoolError(inv.args[1] + " takes " + std::to_string(names.size()) + " argument(s)" +
                       (names.isEmpty() ? std::string() : ": " + names.join(QStringLiteral(", ")).toStdString()));
  }
  std::vector<MessageArg> args;
  for (std::size_t i = 0; i < given; ++i) {
    // Names and types are parallel: position i in both describes argument i + 2, after the locale
    // and the key. The count check above keeps the index within the names.
    args.push_back(parseArg(inv.args[i + 2], types[static_cast<qsizetype>(i)], names[static_cast<qsizetype>(i)]));
  }
  const AppLocalizations l = AppLocalizations::load(parseLocale(inv.args[0]));
  inv.out << l.message(*id, args).toStdString() << '\n';
}

void resolve(const Invocation& inv) {
  inv.expectArgs(1, 1, "l10n resolve <locale>");
  const l10n::Locale wanted = parseLocale(inv.args[0]);
  const l10n::Locale resolved = l10n::resolveLocale({wanted});
  // Called for its effect, with the result dropped: currentCatalogue() is read afterwards, and
  // reading it earlier would miss this load.
  AppLocalizations::load(wanted);
  const l10n::MessageLookup* catalogue = l10n::currentCatalogue();
  nlohmann::ordered_json out;
  out["locale"] = l10n::localeNameOf(wanted).toStdString();
  out["defaultLocale"] = l10n::defaultLocale().toStdString();
  // Without a current catalogue the field is still written, as JSON null.
  out["catalogue"] = catalogue ? nlohmann::ordered_json(catalogue->localeName().toStdString()) : nullptr;
  out["supported"] = l10n::isSupportedLocale(wanted);
  out["resolvedLocale"] = resolved.toString().toStdString();
  inv.writeJson(out);
}

const Area l10nArea("l10n", kL10nUsage, [](const Invocation& inv) {
  if (inv.command == "keys") return keys(inv);
  if (inv.command == "text") return text(inv);
  if (inv.command == "resolve") return resolve(inv);
  throw DevtoolError(std::string("usage: qv-devtool ") + kL10nUsage);
});

}  // namespace
}  // namespace quorvex::devtool
