#include "app/views/profile_rename.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/profiles.h"
#include "app/ui_toolkit/dialogs/alert_route.h"
#include "app/ui_toolkit/forms/input_dialog.h"
#include "app/ui_toolkit/navigator/navigator.h"

#include <QPointer>

namespace quorvex::views {

namespace {

constexpr int kProfileNameMax = 64;

}  // namespace

Task<void> renameProfile(QWidget* context, AppServices services, Profile profile, bool selectAll) {
  const AppLocalizations& t = currentAppLocalizations();
  ui::InputDialogArgs args;
  args.title = t.rename();
  args.value = QString::fromStdString(profile.label);
  args.labelText = t.name();
  args.validator = [](const QString& text) -> std::optional<QString> {
    if (text.isEmpty()) return currentAppLocalizations().profileNameNullValidationDesc();
    return std::nullopt;
  };
  args.maxLength = kProfileNameMax;
  args.keyboardType = ui::KeyboardType::text;
  args.selectAll = selectAll;
  args.autovalidateMode = ui::AutovalidateMode::onUserInteraction;
  QWidget* at = ui::Navigator::root() ? static_cast<QWidget*>(ui::Navigator::root()) : context;
  auto shown = ui::showFloatingDialogValue(at, [args](QWidget* parent) mutable -> QWidget* {
    QPointer<QWidget> host(parent);
    args.onPop = [host](std::optional<QString> result) {
      if (host) ui::closeDialog(host, result ? QVariant(*result) : QVariant());
    };
    return new ui::InputDialog(args, parent);
  });
  const QVariant v = co_await shown;
  if (!v.isValid()) co_return;
  const std::string label = v.toString().toStdString();
  // What the profile is now: other fields may have changed while the dialog was open.
  Profile now = profile;
  if (const state::ProfileList& list = services.cells.read(state::profilesProvider))
    for (const Profile& p : *list)
      if (p.id == profile.id) now = p;
  if (label == now.label) co_return;
  now.label = label;
  ProfilesAction& action = services.action(state::profilesActionProvider);
  auto putting = services.run([&action, now] { return action.putProfile(now); });
  co_await putting;
}

}  // namespace quorvex::views
