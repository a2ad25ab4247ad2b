/*
 * Opens the pages and dialogs that act on one stored profile. The edit, rename, extend and preview
 * openers detach or return the task of the route they push, and the page builders take copies, so
 * a caller's profile reference need not outlive the call. The preview loads its text later,
 * through a task that first waits for the core.
 */
#include "app/pages/profiles/profiles_pages.h"

#include "app/l10n/app_localizations.h"
#include "app/views/forms/editor_entry.h"
#include "app/pages/profiles/extend_page.h"
#include "app/pages/profiles/profile_edit_page.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/profile_rename.h"
#include "app/views/scaffold.h"

#include <QPointer>

namespace quorvex::pages {

namespace {
// As long as the start-up's own update waits for the core.
constexpr Duration kPreviewCoreWait = std::chrono::seconds(60);
}  // namespace

void openProfileEdit(QWidget* context, const views::AppServices& services, const Profile& profile) {
  // Custom profiles have their own editor, which takes the id; false marks this as a stored
  // profile, not one just added.
  if (profile.type == ProfileType::custom) {
    views::openCustomProfile(context, services, profile.id, false);
    return;
  }
  detach(ui::showExtend(context, [services, profile]() -> QWidget* { return editProfileView(services, profile); }));
}

void openProfileRename(QWidget* context, const views::AppServices& services, const Profile& profile) {
  detach(views::renameProfile(context, services, profile));
}

void openProfileExtend(QWidget* context, const views::AppServices& services, const Profile& profile) {
  // The extend page is built from the id alone, so no profile copy is carried.
  const Int id = profile.id;
  detach(ui::pushPage(context, [services, id]() -> QWidget* { return extendView(services, id); }));
}

QWidget* makePreviewProfileView(const views::AppServices& services, const Profile& profile) {
  EditorPageArgs args;
  args.title = QString::fromStdString(profile.realLabel());
  args.language = Language::yaml;
  args.schema = EditorSchema::config;
  args.readOnly = true;
  const Int id = profile.id;
  SetupAction* setup = services.cells.read(state::setupActionProvider);
  // Kept as a pointer because the loader runs after this function returns; the cells must outlive
  // the page.
  state::Container* cells = &services.cells;
  args.loadDocument = [setup, cells, id]() -> Task<std::optional<CodeForgeDocument>> {
    // The values go in as parameters, which the coroutine keeps in its own frame. Captures would
    // belong to the closure, which can be gone when the task resumes.
    return [](SetupAction* s, state::Container* c, Int profileId) -> Task<std::optional<CodeForgeDocument>> {
      // Opened while the app starts, the core may not be initialised yet: the
      // profile base is asked for once it is (or once the wait is over).
      auto settled = untilCoreSettled(*c, kPreviewCoreWait);
      co_await settled;
      // Asked after the wait, never alongside it.
      const std::string text = co_await s->getProfileWithId(profileId);
      co_return co_await CodeForgeDocument::fromText(QString::fromStdString(text));
    }(setup, cells, id);
  };
  return views::buildEditorPage(services, std::move(args));
}

Task<QVariant> pushPreviewProfile(QWidget* context, const views::AppServices& services, const Profile& profile) {
  return ui::pushPage(context, [services, profile]() -> QWidget* { return makePreviewProfileView(services, profile); });
}

}  // namespace quorvex::pages
