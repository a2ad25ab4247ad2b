#include "app/l10n/localization_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

namespace quorvex {

namespace {
constexpr char kScopeProperty[] = "quorvex.localizationScope";
}  // namespace

LocalizationScope::LocalizationScope(QObject* parent) : QObject(parent) {}

LocalizationScope::~LocalizationScope() {
  // Roots may outlive the scope: leave no pointer to it behind.
  for (const QPointer<QObject>& root : roots_) {
    if (root) root->setProperty(kScopeProperty, QVariant());
  }
}

void LocalizationScope::attachTo(QObject* root) {
  root->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  roots_ << root;
}

LocalizationScope* LocalizationScope::find(const QObject* context) {
  for (const QObject* o = context; o != nullptr; o = o->parent()) {
    if (auto* self = qobject_cast<LocalizationScope*>(const_cast<QObject*>(o))) return self;
    const QVariant v = o->property(kScopeProperty);
    if (v.isValid()) {
      if (auto* scope = qobject_cast<LocalizationScope*>(v.value<QObject*>())) return scope;
    }
  }
  return nullptr;
}

void LocalizationScope::setLocale(const std::optional<l10n::Locale>& wanted) {
  const l10n::Locale resolved = l10n::resolveLocale(wanted ? QList<l10n::Locale>{*wanted} : l10n::systemLocales());
  if (loaded_ && resolved == resolved_) return;
  resolved_ = resolved;
  loaded_ = true;
  const AppLocalizationDelegate app;
  const AppUiLocalizationsDelegate ui;
  if (app.isSupported(resolved)) localizations_ = app.load(resolved);
  if (ui.isSupported(resolved)) uiLocalizations_ = ui.load(resolved);
  emit localeChanged();
  // Qt says a language changed only when a translator is installed: every
  // widget below the roots hears it here, so what was built with the old
  // texts is built again (Qt passes the event on to the children).
  const QList<QPointer<QObject>> roots = roots_;
  for (const QPointer<QObject>& root : roots) {
    if (!root || !root->isWidgetType()) continue;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(root, &change);
  }
}

}  // namespace quorvex
