#include "app/l10n/app_localizations.h"

#include "app/l10n/intl.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/message_lookup.h"
#include "app/l10n/messages_all.h"

#include <QHash>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <map>
#include <stdexcept>

namespace quorvex {

namespace {

AppLocalizations& currentInstance() {
  static AppLocalizations instance;
  return instance;
}

// Qt's own texts (the file dialog's labels and buttons) in the app's
// language, from Qt's catalogues where the system has them; English else.
// Installed once as the application object is made, before any widget, and
// loaded through a catalogue of its own that is not installed: an install,
// or a load into an installed translator, makes Qt post a language change
// to every window at a moment of its own, while the localisation scope
// tells the views itself.
class QtCatalogue : public QTranslator {
 public:
  using QTranslator::QTranslator;
  void load(const QString& name) {
    // A failed load leaves it empty: Qt's English.
    (void)loaded_.load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    return loaded_.translate(context, source, disambiguation, n);
  }
  bool isEmpty() const override { return loaded_.isEmpty(); }

 private:
  QTranslator loaded_;
};

QtCatalogue*& qtCatalogue() {
  static QtCatalogue* catalogue = nullptr;
  return catalogue;
}

void installQtCatalogue() {
  qtCatalogue() = new QtCatalogue(QCoreApplication::instance());
  QCoreApplication::installTranslator(qtCatalogue());
}

void loadQtCatalogue(const QString& name) {
  if (QtCatalogue* catalogue = qtCatalogue(); catalogue && QCoreApplication::instance()) catalogue->load(name);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installQtCatalogue)

AppLocalizations AppLocalizations::load(const l10n::Locale& locale) {
  const QString name = l10n::canonicalizedLocale(l10n::localeNameOf(locale));
  l10n::initializeMessages(name);
  l10n::setDefaultLocale(name);
  loadQtCatalogue(name);
  AppLocalizations loaded;
  currentInstance() = loaded;
  return loaded;
}

const AppLocalizations* AppLocalizations::maybeOf(const QObject* context) {
  const LocalizationScope* scope = LocalizationScope::find(context);
  return scope ? &scope->localizations() : nullptr;
}

const AppLocalizations& AppLocalizations::of(const QObject* context) {
  const AppLocalizations* l = maybeOf(context);
  if (l == nullptr) throw std::logic_error("AppLocalizations.of: no localisation scope above this object");
  return *l;
}

QString AppLocalizations::message(l10n::MessageId id, std::span<const MessageArg> args) const {
  if (const l10n::MessageLookup* catalogue = l10n::currentCatalogue()) {
    if (const l10n::MessagePattern* p = catalogue->find(id)) return p->format(args, catalogue->localeName());
  }
  // The accessor's own English text, with English plural forms chosen by
  // English rules: another language's rules would give "1 day ago" for 0.
  return l10n::englishPattern(id).format(args, QStringLiteral("en"));
}

std::optional<QString> AppLocalizations::text(QStringView key, std::span<const MessageArg> args) const {
  const std::optional<l10n::MessageId> id = l10n::messageIdOf(key);
  if (!id) return std::nullopt;
  return message(*id, args);
}

namespace {

// Text -> first message id, of one catalogue's plain messages (English
// filling what it lacks), built on first use.
const QHash<QString, l10n::MessageId>& plainTextIndex(const QString& localeName) {
  static std::map<QString, QHash<QString, l10n::MessageId>> indexes;
  auto it = indexes.find(localeName);
  if (it != indexes.end()) return it->second;
  QHash<QString, l10n::MessageId> index;
  const l10n::MessageLookup* catalogue = localeName == QStringLiteral("en") ? nullptr : l10n::findExact(localeName);
  const std::size_t count = l10n::messageCount();
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = static_cast<l10n::MessageId>(i);
    const l10n::MessagePattern* p = catalogue ? catalogue->find(id) : nullptr;
    if (!p) p = &l10n::englishPattern(id);
    if (!p->isPlain()) continue;
    const QString text = p->format({}, localeName);
    if (!text.isEmpty() && !index.contains(text)) index.insert(text, id);
  }
  return indexes.emplace(localeName, std::move(index)).first->second;
}

}  // namespace

std::optional<QString> AppLocalizations::retranslated(const QString& text, const QString& fromLocale) const {
  const auto& index = plainTextIndex(fromLocale);
  const auto it = index.constFind(text);
  if (it == index.constEnd()) return std::nullopt;
  return message(*it);
}

QString AppLocalizations::localeName() {
  const l10n::MessageLookup* catalogue = l10n::currentCatalogue();
  return catalogue ? catalogue->localeName() : QStringLiteral("en");
}

const AppLocalizations& currentAppLocalizations() { return currentInstance(); }

}  // namespace quorvex
