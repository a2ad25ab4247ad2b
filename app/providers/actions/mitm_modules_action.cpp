#include "app/providers/actions/mitm_modules_action.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/net/request.h"
#include "app/providers/actions/mitm_module_reading.h"
#include "app/providers/state/mitm_modules.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/snowflake.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace quorvex {

using namespace state;

namespace {

namespace fs = std::filesystem;

Task<std::optional<QByteArray>> getBytes(std::string url) {
  auto getting = request().getFileResponseForUrl(std::move(url));
  const HttpResponse response = co_await getting;
  co_return response.body;
}

Task<std::vector<MitmModule>> loadedModules(Container* c) {
  // The list goes when nobody watches it; hold it while it loads.
  Subscription keep = c->listen(mitmModulesProvider, [](const auto*, const auto&) {});
  auto ready = c->notifier(mitmModulesProvider).ready();
  co_await ready;
  co_return c->notifier(mitmModulesProvider).value();
}

Task<std::vector<MitmModule>> queryModules(Container* c) {
  db::Database* d = c->read(databaseProvider);
  if (!d) co_return std::vector<MitmModule>{};
  auto reading = d->mitmModulesDao().query().get();
  co_return co_await reading;
}

Task<void> putIntoModules(Container* c, MitmModule m, bool first) {
  Subscription keep = c->listen(mitmModulesProvider, [](const auto*, const auto&) {});
  auto putting = c->notifier(mitmModulesProvider).put(std::move(m), first);
  co_await putting;
}

// Plain files of the folder (links and folders are not ours to judge).
std::vector<std::string> plainFilesIn(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  fs::directory_iterator it(dir, ec);
  if (ec) throw FileSystemException("Cannot list the folder", dir, ec.value());
  for (const auto& entry : it) {
    std::error_code sec;
    if (entry.symlink_status(sec).type() != fs::file_type::regular) continue;
    out.push_back(entry.path().filename().string());
  }
  return out;
}

}  // namespace

std::string mitmResourceName(const std::string& key, const QByteArray& bytes) {
  const QString text = QString::fromStdString(key);
  const QUrl url(text, QUrl::StrictMode);
  const QString path = url.isValid() ? url.path() : text;
  const QString segment = path.section(QLatin1Char('/'), -1);
  const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
  QString extension;
  if (dot > 0) {
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,8}$"));
    const QString candidate = segment.mid(dot);
    if (plain.match(candidate).hasMatch()) extension = candidate.toLower();
  }
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32);
  return digest.toStdString() + extension.toStdString();
}

TextMap mitmAttachments(const MitmModule& module) {
  TextMap out;
  if (module.url) return out;
  for (const auto& [key, name] : module.resources)
    if (!isMitmWebKey(key)) out.set(key, name);
  return out;
}

std::string mitmCleanName(const std::string& fileName) {
  static const QRegularExpression pending(QStringLiteral("\\.\\d+\\.tmp$"));
  return QString::fromStdString(fileName).remove(pending).toStdString();
}

MitmModulesEnvironment MitmModulesEnvironment::defaults(Container& c) {
  MitmModulesEnvironment e;
  Container* container = &c;
  e.modulesDir = [] { return appPath().mitmModulesDirPath(); };
  e.resourcesDir = [] { return appPath().mitmResourcesDirPath(); };
  e.downloadBytes = [](std::string url) { return getBytes(std::move(url)); };
  e.currentModules = [container] { return loadedModules(container); };
  e.heldModules = [container]() -> std::optional<std::vector<MitmModule>> {
    if (!container->exists(mitmModulesProvider)) return std::nullopt;
    const auto& v = container->notifier(mitmModulesProvider).state();
    if (!v.data) return std::nullopt;
    return *v.data;
  };
  e.storedModules = [container] { return queryModules(container); };
  e.putModule = [container](MitmModule m, bool first) { return putIntoModules(container, std::move(m), first); };
  e.newId = [] { return snowflake().id(); };
  e.patch = [container] { return container->read(patchDirarConfigProvider); };
  return e;
}

MitmModulesAction::MitmModulesAction(ActionContext& context, MitmModulesEnvironment environment)
    : ctx_(context), env_(std::move(environment)) {}

// Frames stopped by the scope release their names; no clean-up starts then.
MitmModulesAction::~MitmModulesAction() { disposing_ = true; }

void MitmModulesAction::release(const std::vector<std::string>& names) {
  for (const auto& n : names) {
    if (auto it = inFlight_.find(n); it != inFlight_.end()) inFlight_.erase(it);
    for (auto* released : cleanings_) released->insert(n);
  }
}

Task<MitmModule> MitmModulesAction::create(std::string text) {
  MitmModule m;
  m.id = env_.newId();
  m.name = currentAppLocalizations().mitmModule().toStdString();
  m.enabled = true;
  m.scripts = 0;
  m.lastUpdateTime = localNow();
  SaveFlags flags;
  flags.added = flags.edited = flags.first = true;
  auto saving = save(std::move(m), std::move(text), flags);
  co_return co_await saving;
}

Task<MitmModule> MitmModulesAction::edit(MitmModule module, std::string text) {
  SaveFlags flags;
  flags.edited = true;
  auto saving = save(std::move(module), std::move(text), flags);
  co_return co_await saving;
}

Task<void> MitmModulesAction::putModule(MitmModule module, bool first) {
  auto putting = env_.putModule(std::move(module), first);
  co_await putting;
}

Task<void> MitmModulesAction::autoUpdate() {
  (void)env_.patch();
  co_return;
}

Task<std::optional<MitmModule>> MitmModulesAction::current(Int id) {
  auto reading = env_.currentModules();
  const std::vector<MitmModule> list = co_await reading;
  for (const auto& m : list)
    if (m.id == id) co_return m;
  co_return std::nullopt;
}

Task<std::optional<std::string>> MitmModulesAction::readText(MitmModule module) {
  auto locating = env_.modulesDir();
  const std::string path = (fs::path(co_await locating) / module.fileName()).string();
  auto reading = runInWorker([path]() -> std::optional<std::string> {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().toStdString();
  });
  co_return co_await reading;
}

Task<MitmModule> MitmModulesAction::save(MitmModule module, std::string text, SaveFlags flags) {
  const TextMap values = module.arguments;
  auto parsing = runInWorker([text, values] { return readMitmModule(text, values); });
  const MitmModuleReading content = co_await parsing;
  if (content.empty && !flags.edited)
    throw MessageException(currentAppLocalizations().mitmModuleInvalid().toStdString());

  // Whatever happens from here, the names go out of flight and what the
  // save left unclaimed is cleaned up.
  struct Release {
    MitmModulesAction* self;
    std::vector<std::string> names;
    ~Release() {
      self->release(names);
      if (!self->disposing_) detach(self->cleanAfterSave());
    }
  } written{this, {module.fileName()}};
  inFlight_.insert(module.fileName());

  // An edit that keeps the number of scripts may still point one at new
  // code: the scope is compared for edits too.
  std::optional<std::string> before;
  if (!flags.added) {
    auto reading = readText(module);
    before = co_await reading;
  }
  auto downloading = download(content.resourceUrls, &written.names, module.resources);
  const TextMap downloaded = co_await downloading;

  auto locating = env_.modulesDir();
  const std::string dir = co_await locating;
  auto making = runInWorker([dir] {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw FileSystemException("Cannot create the modules folder", dir, ec.value());
  });
  co_await making;
  auto writing = writeAsStringAtomically((fs::path(dir) / module.fileName()).string(), text);
  co_await writing;

  std::optional<MitmModule> stored;
  if (flags.added) {
    stored = module;
  } else {
    auto reading = current(module.id);
    stored = co_await reading;
  }
  // Deleted meanwhile: the clean-up removes the text just written.
  if (!stored) co_return module;

  TextMap resources = mitmAttachments(*stored);
  for (const auto& [url, name] : downloaded) resources.set(url, name);

  bool newScripts = false;
  if (before && stored->enabled) {
    const std::string old = *before;
    const TextMap resourcesBefore = stored->resources;
    auto comparing = runInWorker([text, old, resources, resourcesBefore, values = stored->arguments] {
      return mitmScriptScopeGrew(text, old, resources, resourcesBefore, values);
    });
    newScripts = co_await comparing;
  }

  MitmModule next = *stored;
  next.name = content.name.value_or(stored->name);
  next.description = content.description.value_or("");
  next.system = content.system;
  next.scripts = content.scripts;
  next.lastUpdateTime = localNow();
  next.resources = resources;
  // A module that may bring scripts the user has not accepted is stored off.
  if (flags.added) next.enabled = content.scripts == 0;
  else next.enabled = stored->enabled && !newScripts && next.scripts <= stored->scripts;
  auto putting = putModule(next, flags.first);
  co_await putting;
  co_return next;
}

Task<TextMap> MitmModulesAction::download(std::vector<std::string> urls, std::vector<std::string>* written,
                                          TextMap stored) {
  auto locating = env_.resourcesDir();
  co_await locating;
  std::vector<Task<std::optional<std::string>>> fetching;
  fetching.reserve(urls.size());
  for (const auto& url : urls) fetching.push_back(downloadOne(url, written, stored));
  TextMap out;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::optional<std::string> name = co_await fetching[i];
    if (name) out.set(urls[i], *name);
  }
  co_return out;
}

Task<std::optional<std::string>> MitmModulesAction::downloadOne(std::string url, std::vector<std::string>* written,
                                                                TextMap stored) {
  std::exception_ptr failure;
  try {
    auto getting = env_.downloadBytes(url);
    const std::optional<QByteArray> body = co_await getting;
    if (!body || static_cast<std::size_t>(body->size()) > kMitmResourceLimit)
      throw FileSystemException("too large", url, 0);
    auto storing = storeResource(url, *body);
    const std::string name = co_await storing;
    written->push_back(name);
    co_return name;
  } catch (...) {
    failure = std::current_exception();
  }
  if (isCancellation(failure)) std::rethrow_exception(failure);
  commonPrint().log("MITM resource " + url + ": " + compactError(failure), LogLevel::warning);
  const std::string* last = stored.find(url);
  // A stored name becomes a path only when it is one of our own names.
  if (!last || !isMitmOwnResourceName(*last)) co_return std::nullopt;
  const std::string name = *last;
  written->push_back(name);
  inFlight_.insert(name);
  auto locating = env_.resourcesDir();
  const std::string path = (fs::path(co_await locating) / name).string();
  auto probing = runInWorker([path] {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
  });
  if (co_await probing) co_return name;
  co_return std::nullopt;
}

Task<std::string> MitmModulesAction::storeResource(std::string key, QByteArray bytes) {
  auto naming = runInWorker([key, bytes] { return mitmResourceName(key, bytes); });
  const std::string name = co_await naming;
  inFlight_.insert(name);
  auto locating = env_.resourcesDir();
  const std::string path = (fs::path(co_await locating) / name).string();
  auto writing = runInWorker([path, bytes] {
    std::error_code ec;
    // Names are content-addressed: an existing file is never rewritten.
    if (fs::exists(path, ec)) return;
    fs::create_directories(fs::path(path).parent_path(), ec);
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
      throw FileSystemException("Cannot write the resource", path, 0);
  });
  co_await writing;
  co_return name;
}

Task<void> MitmModulesAction::attach(MitmModule module, std::string name, QByteArray bytes) {
  if (static_cast<std::size_t>(bytes.size()) > kMitmResourceLimit)
    throw MessageException(currentAppLocalizations().mitmFileTooLarge(16).toStdString());
  auto storing = storeResource(name, bytes);
  const std::string stored = co_await storing;
  struct Release {
    MitmModulesAction* self;
    std::string name;
    ~Release() { self->release({name}); }
  } release{this, stored};
  auto reading = current(module.id);
  std::optional<MitmModule> now = co_await reading;
  if (!now) co_return;
  now->resources.set(name, stored);
  auto putting = putModule(*now, false);
  co_await putting;
}

Task<void> MitmModulesAction::clean() {
  // A save that ends while this runs has stored its module after the rows
  // were read (and its list may be unwatched): its files are left to the
  // clean-up that save starts itself.
  std::set<std::string> releasedDuring;
  cleanings_.push_back(&releasedDuring);
  struct Unregister {
    MitmModulesAction* self;
    std::set<std::string>* released;
    ~Unregister() { std::erase(self->cleanings_, released); }
  } unregister{this, &releasedDuring};
  auto reading = env_.storedModules();
  const std::vector<MitmModule> rows = co_await reading;
  std::set<std::string> texts;
  std::set<std::string> resources;
  auto claim = [&](const std::vector<MitmModule>& list) {
    for (const auto& m : list) {
      texts.insert(m.fileName());
      for (const auto& [key, name] : m.resources) resources.insert(name);
    }
  };
  claim(rows);
  auto modulesAt = env_.modulesDir();
  const std::string modulesDir = co_await modulesAt;
  auto sweepingTexts = sweep(modulesDir, texts, false, &releasedDuring);
  co_await sweepingTexts;
  auto resourcesAt = env_.resourcesDir();
  const std::string resourcesDir = co_await resourcesAt;
  auto sweepingResources = sweep(resourcesDir, resources, true, &releasedDuring);
  co_await sweepingResources;
}

Task<void> MitmModulesAction::sweep(std::string dir, std::set<std::string> claimed, bool resources,
                                    const std::set<std::string>* releasedDuring) {
  auto listing = runInWorker([dir] { return plainFilesIn(dir); });
  const std::vector<std::string> files = co_await listing;
  for (const auto& file : files) {
    const std::string name = mitmCleanName(file);
    if (inFlight_.count(name) || claimed.count(name) || releasedDuring->count(name)) continue;
    // Modules the list holds right now claim too (stored, or about to be).
    bool held = false;
    if (auto list = env_.heldModules()) {
      for (const auto& m : *list) {
        if (resources) {
          for (const auto& [key, stored] : m.resources) held = held || stored == name;
        } else {
          held = held || m.fileName() == name;
        }
      }
    }
    if (held) continue;
    auto deleting = safeDelete((fs::path(dir) / file).string());
    co_await deleting;
  }
}

Task<void> MitmModulesAction::cleanAfterSave() {
  try {
    auto cleaning = clean();
    co_await cleaning;
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (isCancellation(e)) throw;
    commonPrint().log("MITM module clean: " + compactError(e), LogLevel::warning);
  }
}

}  // namespace quorvex
