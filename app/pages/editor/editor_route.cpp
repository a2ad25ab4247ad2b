#include "app/pages/editor/editor_route.h"

#include "app/common/app_path.h"
#include "app/editor/find_controller.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/editor/editor_view.h"
#include "app/views/route_table.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvex {

namespace {

bool isInside(const QString& folder, const QString& path) {
  return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

QString resolveEditorFile(const QString& dataDir, const std::string& name) {
  const QString given = QString::fromStdString(name);
  if (given.isEmpty()) throw views::RouteError("the editor route needs file=NAME");
  if (QDir::isAbsolutePath(given) || given.startsWith(u'/') || given.startsWith(u'\\') ||
      (given.size() >= 2 && given.at(1) == u':'))
    throw views::RouteError("the file " + name + " is not a name inside the data folder");
  const QStringList parts = given.split(QRegularExpression(QStringLiteral("[/\\\\]")));
  for (const QString& part : parts)
    if (part == QStringLiteral("..")) throw views::RouteError("the file " + name + " leads outside the data folder");
  const QString folder = QFileInfo(dataDir).canonicalFilePath();
  if (folder.isEmpty()) throw views::RouteError("the data folder " + dataDir.toStdString() + " does not exist");
  const QString path = QDir(folder).filePath(given);
  // Links: the nearest existing part of the path must stay inside.
  QFileInfo probe(path);
  while (!probe.exists() && probe.absoluteFilePath() != folder) probe = QFileInfo(probe.absolutePath());
  const QString real = probe.canonicalFilePath();
  if (real.isEmpty() || !isInside(folder, real))
    throw views::RouteError("the file " + name + " leads outside the data folder");
  return path;
}

Language editorLanguageOfFile(const QString& name) {
  const QString ext = QFileInfo(name).suffix().toLower();
  if (ext == u"yaml" || ext == u"yml") return Language::yaml;
  if (ext == u"js" || ext == u"mjs") return Language::javaScript;
  if (ext == u"json") return Language::json;
  if (ext == u"ini" || ext == u"conf" || ext == u"sgmodule") return Language::ini;
  if (ext == u"xml" || ext == u"plist") return Language::xml;
  return Language::text;
}

void registerEditorRoutes() {
  views::RouteEntry entry;
  entry.name = "editor";
  entry.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    const std::string name = args.value("file").value_or(std::string());
    Task<std::string> home = appPath().homeDirPath();
    if (!home.isDone() || home.hasError()) throw views::RouteError("the data folder is not ready");
    const QString path = resolveEditorFile(QString::fromStdString(home.result()), name);
    EditorPageArgs pa;
    pa.title = QFileInfo(path).fileName();
    pa.language = editorLanguageOfFile(path);
    pa.schema = EditorSchema::config;
    pa.loadDocument = [path]() -> Task<std::optional<CodeForgeDocument>> {
      return [](QString p) -> Task<std::optional<CodeForgeDocument>> {
        co_return co_await CodeForgeDocument::openFile(std::move(p));
      }(path);
    };
    auto* page = new EditorPage(services, std::move(pa));
    if (args.value("wrap") == std::optional<std::string>("1")) page->forceLineWrap(true);
    if (auto query = args.value("find")) {
      const QString q = QString::fromStdString(*query);
      page->whenReady([page, q] {
        if (FindController* find = page->editorView()->findController()) {
          find->show(false);
          find->findInput().setText(q);
        }
      });
    }
    return page;
  };
  views::routeTable().add(std::move(entry));
}

}  // namespace quorvex
