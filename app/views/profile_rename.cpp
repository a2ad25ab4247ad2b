/*
 * Asks for a new label in a dialog and stores the profile with only that field changed. One
 * coroutine waits for the answer, finds the profile by id in the current list, then waits for the
 * put. It ends early without a dialog service, an answer or a changed label.
 */
#include "app/views/profile_rename.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/profiles.h"

namespace quorvex::views {

namespace {

constexpr int kProfileNameMax = 64;

}  // namespace

Task<void> renameProfile(QWidget* context, AppServices services, Profile profile, bool selectAll) {
  const AppLocalizations& t = currentAppLocalizations();
  DialogService* dialogs = services.dialogs();
  if (!dialogs) co_return;
  auto asking = dialogs->showTextInput(
      {.title = t.rename(),
       .value = QString::fromStdString(profile.label),
       .label = t.name(),
       .validator = [](const QString& text) -> std::optional<QString> {
         if (text.isEmpty()) return currentAppLocalizations().profileNameNullValidationDesc();
         return std::nullopt;
       },
       .maxLength = kProfileNameMax,
       .keyboard = TextInputKeyboard::text,
       .selectAll = selectAll},
      context);
  const std::optional<QString> answer = co_await asking;
  if (!answer) co_return;
  const std::string label = answer->toStdString();
  // What the profile is now: other fields may have changed while the dialog was open.
  Profile now = profile;
  if (const state::ProfileList& list = services.cells.read(state::profilesProvider))
    for (const Profile& p : *list)
      if (p.id == profile.id) now = p;
  // Compared with the current label, not the one the dialog opened with: if A became B meanwhile,
  // entering A is still stored and entering B is not.
  if (label == now.label) co_return;
  now.label = label;
  ProfilesAction& action = services.action(state::profilesActionProvider);
  auto putting = services.run([&action, now] { return action.putProfile(now); });
  co_await putting;
}

}  // namespace quorvex::views
