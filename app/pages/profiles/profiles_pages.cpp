#include "app/pages/profiles/profiles_pages.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/profiles/extend_page.h"
#include "app/pages/profiles/profile_edit_page.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/setup_action.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/scaffold.h"

#include <QPointer>

namespace quorvex::pages {

namespace {

// A page titled after what it will hold, until that page is built.
QWidget* placeholderPage(const QString& title) {
  views::ScaffoldArgs a;
  a.title = title;
  a.body = new ui::View();
  return new views::Scaffold(std::move(a));
}

}  // namespace

void openProfileEdit(QWidget* context, const views::AppServices& services, const Profile& profile) {
  if (profile.type == ProfileType::custom) {
    openCustomProfile(context, services, profile.id, false);
    return;
  }
  detach(ui::showExtend(context, [services, profile]() -> QWidget* { return editProfileView(services, profile); }));
}

void openProfileRename(QWidget* context, const views::AppServices& services, const Profile& profile) {
  detach(renameProfile(context, services, profile));
}

void openProfileExtend(QWidget* context, const views::AppServices& services, const Profile& profile) {
  const Int id = profile.id;
  detach(ui::pushPage(context, [services, id]() -> QWidget* { return extendView(services, id); }));
}

void openCustomProfile(QWidget* context, const views::AppServices&, Int, bool) {
  const QString title = currentAppLocalizations().customProfile();
  detach(ui::pushPage(context, [title]() -> QWidget* { return placeholderPage(title); }));
}

QWidget* makePreviewProfileView(const views::AppServices& services, const Profile& profile) {
  EditorPageArgs args;
  args.title = QString::fromStdString(profile.realLabel());
  args.language = Language::yaml;
  args.schema = EditorSchema::config;
  args.readOnly = true;
  const Int id = profile.id;
  SetupAction* setup = services.cells.read(state::setupActionProvider);
  args.loadDocument = [setup, id]() -> Task<std::optional<CodeForgeDocument>> {
    return [](SetupAction* s, Int profileId) -> Task<std::optional<CodeForgeDocument>> {
      const std::string text = co_await s->getProfileWithId(profileId);
      co_return co_await CodeForgeDocument::fromText(QString::fromStdString(text));
    }(setup, id);
  };
  return new EditorPage(services, std::move(args));
}

Task<QVariant> pushPreviewProfile(QWidget* context, const views::AppServices& services, const Profile& profile) {
  return ui::pushPage(context, [services, profile]() -> QWidget* { return makePreviewProfileView(services, profile); });
}

}  // namespace quorvex::pages
