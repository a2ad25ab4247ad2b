// The editor of a local MITM module: the code editor on the module's text
// (or a template for a new one), saved through the module actions together
// with the files that come with it, and then, for a module the actions
// stored off, the question whether its scripts may run.
#pragma once

#include "app/common/task.h"
#include "app/models/resources.h"
#include "app/views/app_services.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace quorvex::pages {

using MitmAttachmentList = std::vector<std::pair<std::string, QByteArray>>;

struct MitmModuleEditorArgs {
  // None: a new module from the template.
  std::optional<MitmModule> module;
  // Applied once to the loaded text, as an unsaved change.
  std::function<QString(const QString&)> edit;
  // Attached in this order after the text is saved.
  MitmAttachmentList attachments;
};

// The text of a new module named `name`.
QString mitmModuleTemplate(const QString& name);

// The editor page itself (what the route and openMitmModuleEditor push).
QWidget* mitmModuleEditorPage(const views::AppServices& services, MitmModuleEditorArgs args);
// Pushes the page when `context` is still shown; completes when it closes.
Task<void> openMitmModuleEditor(QWidget* context, views::AppServices services, MitmModuleEditorArgs args);

// The save steps: the text through create or edit, then each attachment,
// under the MITM loading mark. None when a step failed (already shown).
Task<std::optional<MitmModule>> saveMitmModule(views::AppServices services, std::optional<MitmModule> module,
                                               std::string text, MitmAttachmentList attachments);
// For a saved module that is off: asks, and on consent stores it on.
Task<void> offerMitmScripts(views::AppServices services, std::optional<MitmModule> module, std::string text = {});
// "Run this module's scripts?"; `plainHttp` names sources fetched over
// plain HTTP. True only for "Turn on".
Task<bool> acceptMitmScripts(views::AppServices services, std::vector<std::string> plainHttp = {});

}  // namespace quorvex::pages
