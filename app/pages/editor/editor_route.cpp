/*
 * Registers the two routes that open an editor page: one over a named file of the data folder, the
 * other over arguments handed in by another screen. For a file, the name is first resolved and
 * kept inside the folder, then checked for being a stored profile's file, and only then is the
 * page built with its loader and save callback. That profile check decides at opening which way
 * saving goes: through the profile action, or straight over the file. Bad input leaves the
 * builders as a RouteError.
 */
#include "app/pages/editor/editor_route.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/find_controller.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/editor/editor_view.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/profiles.h"
#include "app/views/route_table.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvex {

namespace {

// The slash makes the match end at a folder boundary: "/data" contains "/data/a" but not
// "/database/a". The folder counts as inside itself.
bool isInside(const QString& folder, const QString& path) {
  return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Turns "cannot open /d/a.yaml" into "cannot open a.yaml". The search goes on behind the inserted
// name, so a name that contains the path cannot loop forever, and an empty path, which would match
// everywhere, changes nothing.
std::string namedBy(std::string text, const std::string& path, const std::string& name) {
  for (auto at = text.find(path); !path.empty() && at != std::string::npos; at = text.find(path, at + name.size()))
    text.replace(at, path.size(), name);
  return text;
}

// The file's failures name it as the user gave it, inside the data folder;
// the folder's own place is nobody's business on the page.
Task<std::optional<CodeForgeDocument>> openNamed(QString path, std::string name) {
  const std::string where = path.toStdString();
  // Each handler rebuilds its own exception type with the cleaned text, so callers can still tell
  // the failures apart. Other types pass through unchanged.
  std::exception_ptr failure;
  try {
    auto opening = CodeForgeDocument::openFile(path);
    co_return co_await opening;
  } catch (const PathNotFoundException& e) {
    failure = std::make_exception_ptr(PathNotFoundException(name, namedBy(e.osMessage(), where, name)));
  } catch (const DocumentFileException& e) {
    failure = std::make_exception_ptr(DocumentFileException(namedBy(e.what(), where, name), name, e.osError()));
  } catch (const FormatException& e) {
    failure = std::make_exception_ptr(FormatException(namedBy(e.what(), where, name)));
  }
  std::rethrow_exception(failure);
}

// The id of the stored profile whose file `path` is ("profiles/N.yaml");
// none for any other file. A profile file with no profile refuses the route.
std::optional<Int> profileOfFile(const QString& home, const QString& path, const views::AppServices& services) {
  static const QRegularExpression named(QStringLiteral("^([0-9]+)\\.yaml$"), QRegularExpression::CaseInsensitiveOption);
  const QFileInfo file(path);
  // The path to test was built on the resolved data folder, so the home folder is resolved too;
  // reached through a link, it would not match otherwise.
  const QString root = QFileInfo(home).canonicalFilePath();
  const QString folder = QDir::cleanPath(QDir(root.isEmpty() ? home : root).filePath(QStringLiteral("profiles")));
  const QString parent = QDir::cleanPath(file.absolutePath());
  const QString realFolder = QFileInfo(folder).canonicalFilePath();
  // Equal names are enough; failing that, the resolved folders are compared, which finds a
  // profiles folder reached through a link. The test for empty matters because missing folders all
  // resolve to an empty path and would look equal.
  const bool inProfiles =
      parent == folder || (!realFolder.isEmpty() && QFileInfo(parent).canonicalFilePath() == realFolder);
  if (!inProfiles) return std::nullopt;
  // Only digits before the extension count: "12.yaml" and "12.YAML" give 12, while "a12.yaml" is
  // an ordinary file.
  const auto m = named.match(file.fileName());
  if (!m.hasMatch()) return std::nullopt;
  return views::routeProfileId(services, m.captured(1).toStdString());
}

Task<void> saveProfileFile(views::AppServices services, Int id, EditorContentPtr content) {
  auto reading = content->readBytes();
  const QByteArray bytes = co_await reading;
  auto saving = saveEditorProfileFile(services, id, bytes.toStdString());
  co_await saving;
}

}  // namespace

Task<void> saveEditorProfileFile(views::AppServices services, std::int64_t id, std::string bytes) {
  // Looked up at each save, so a profile deleted while the page was open makes the save fail here,
  // before any bytes are passed on.
  const std::optional<Profile> profile = state::profileWithId(services.cells.read(state::profilesProvider), id);
  if (!profile) throw AppException("no such profile: " + std::to_string(id));
  ProfilesAction& action = services.action(state::profilesActionProvider);
  auto saving =
      services.run([&action, p = *profile, text = std::move(bytes)] { return action.saveProfileBytesOrAsk(p, text); });
  const std::optional<std::optional<Profile>> attempt = co_await saving;
  // A refusal was shown already, and a no to the question keeps the stored
  // file: either way the page keeps its text unsaved.
  if (!attempt || !*attempt) throw TaskCancelled();
  // Stores the profile that the save returned, not the one read at the start.
  auto putting = services.run([&action, p = **attempt] { return action.putProfile(p); });
  if (!co_await putting) throw TaskCancelled();
}

QString resolveEditorFile(const QString& dataDir, const std::string& name) {
  const QString given = QString::fromStdString(name);
  if (given.isEmpty()) throw views::RouteError("the editor route needs file=NAME");
  // isAbsolutePath() follows the rules of the running platform, so leading slashes of both kinds
  // and drive prefixes are tested by hand as well. "C:a.yaml" is refused too, though it is
  // relative to a drive.
  if (QDir::isAbsolutePath(given) || given.startsWith(u'/') || given.startsWith(u'\\') ||
      (given.size() >= 2 && given.at(1) == u':'))
    throw views::RouteError("the file " + name + " is not a name inside the data folder");
  // Splits on both separators, so "a\..\b" is caught on every platform. Only a whole part counts:
  // "a..b" is a valid name.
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
  // Takes what follows the last dot, in lower case: "a.b.YML" is yaml, and a name without an
  // extension falls through to plain text.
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
    // A builder returns its page at once and cannot wait, so the folder's path must already be
    // known.
    if (!home.isDone() || home.hasError()) throw views::RouteError("the data folder is not ready");
    const QString path = resolveEditorFile(QString::fromStdString(home.result()), name);
    // A profile's file goes through the profile's own save: the core's check
    // and its question, never written as it stands.
    const std::optional<Int> profileId = profileOfFile(QString::fromStdString(home.result()), path, services);
    if (!QFileInfo(path).isFile()) throw views::RouteError("no such file: " + name);
    EditorPageArgs pa;
    pa.title = QFileInfo(path).fileName();
    pa.language = editorLanguageOfFile(path);
    pa.schema = EditorSchema::config;
    pa.loadDocument = [path, name]() -> Task<std::optional<CodeForgeDocument>> { return openNamed(path, name); };
    // Saved over the file it came from, atomically.
    pa.savesInPlace = true;
    // Everything is captured by value because the callback outlives the builder. The title it
    // receives is ignored: editing it does not rename the file.
    pa.onSave = [path, profileId, services](QWidget*, const QString&,
                                            EditorContentPtr content) -> std::optional<Task<void>> {
      if (profileId) return saveProfileFile(services, *profileId, std::move(content));
      // The path and content are parameters, not captures: parameters are kept in the coroutine's
      // frame, while captures would vanish with this temporary lambda at the first suspension.
      return [](QString p, EditorContentPtr c) -> Task<void> {
        auto reading = c->readBytes();
        const QByteArray bytes = co_await reading;
        auto writing = safeWriteAsBytes(p.toStdString(), bytes.toStdString());
        co_await writing;
      }(path, std::move(content));
    };
    auto* page = new EditorPage(services, std::move(pa));
    if (args.value("wrap") == std::optional<std::string>("1")) page->forceLineWrap(true);
    if (auto query = args.value("find")) {
      const QString q = QString::fromStdString(*query);
      // The find controller is looked up only when the view is ready. The page keeps the callback
      // in its own list, so the raw pointer does not outlive it there.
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

  // The page other families open with their own arguments.
  views::RouteEntry page;
  page.name = views::kEditorPageRoute;
  page.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    // The pointer form of any_cast gives null for a missing or different payload instead of
    // throwing, which allows the clearer RouteError below.
    const auto* pa = std::any_cast<EditorPageArgs>(&args.payload);
    if (!pa) throw views::RouteError("the editor page opens from a screen that gives its text");
    return new EditorPage(services, *pa);
  };
  views::routeTable().add(std::move(page));
}

}  // namespace quorvex
