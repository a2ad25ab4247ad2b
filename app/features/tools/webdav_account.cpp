/*
 * Validates and builds the WebDAV account, and tracks whether its server answers. The form
 * functions are stateless: text is checked first, then turned into an account. The controller
 * takes that account through update(), which swaps the client, clears the shown value and awaits a
 * ping. A generation counter ties each answer to the check that asked for it, so overlapping
 * updates cannot overwrite a newer result.
 */
#include "app/features/tools/webdav_account.h"

#include "app/l10n/app_localizations.h"
#include "app/net/dav_client.h"

#include <QUrl>

namespace quorvex::tools {

namespace {

bool sameServerAndLogin(const std::optional<DAVProps>& a, const std::optional<DAVProps>& b) {
  // Two missing accounts are equal; a missing and a present one differ.
  if (!a || !b) return a.has_value() == b.has_value();
  return a->uri == b->uri && a->user == b->user && a->password == b->password;
}

}  // namespace

bool isWebDavAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<DavProblem> davFormProblem(const QString& uri, const QString& user, const QString& password,
                                         const AppLocalizations& t) {
  // Problems are reported one at a time in the order address, user, password.
  if (uri.isEmpty() || !isWebDavAddress(uri)) return DavProblem{DavField::uri, t.addressTip()};
  if (user.isEmpty()) return DavProblem{DavField::user, t.emptyTip(t.account())};
  if (password.isEmpty()) return DavProblem{DavField::password, t.emptyTip(t.password())};
  return std::nullopt;
}

bool davAddressWithoutTls(const QString& uri) {
  // The address check comes first, so text that is not yet a usable address gives no TLS warning.
  return isWebDavAddress(uri) && QUrl(uri).scheme().toLower() == QLatin1String("http");
}

DAVProps davAccountOf(const QString& uri, const QString& user, const QString& password,
                      const std::optional<DAVProps>& edited) {
  DAVProps p;
  p.uri = uri.toStdString();
  p.user = user.toStdString();
  p.password = password.toStdString();
  p.fileName = edited ? edited->fileName : std::string("backup.zip");
  return p;
}

std::optional<QString> backupNameIssue(const QString& name, const AppLocalizations& t) {
  // A name of spaces names no file the server keeps apart from others.
  if (name.trimmed().isEmpty()) return t.emptyTip(t.file());
  // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are
  // refused. A ".." inside a longer name, as in "a..b", is refused too.
  const bool refused = name == QLatin1String(".") || name == QLatin1String("..") ||
                       name.contains(QLatin1String("..")) || name.contains(u'/') || name.contains(u'\\') ||
                       name.toUtf8().size() > kBackupNameLimit;
  if (refused) return t.backupNameTip();
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return t.backupNameTip();
  return std::nullopt;
}

std::optional<DAVProps> withBackupName(const std::optional<DAVProps>& account, const QString& name) {
  if (!account) return std::nullopt;
  DAVProps next = *account;
  next.fileName = name.toStdString();
  return next;
}

// ---- the connection check ----

DAVConnectionController::DAVConnectionController(Ping ping) : ping_(std::move(ping)) {
  if (!ping_) ping_ = [](DAVClient& client) { return client.ping(); };
}

DAVConnectionController::~DAVConnectionController() { dispose(); }

void DAVConnectionController::setValue(std::optional<bool> v) {
  // An unchanged value returns early, so the listener hears of real changes alone.
  if (v == value_) return;
  value_ = v;
  if (listener_) listener_();
}

Task<void> DAVConnectionController::update(std::optional<DAVProps> account) {
  std::shared_ptr<DAVClient> client;
  if (account) {
    try {
      client = std::make_shared<DAVClient>(*account);
    } catch (const std::invalid_argument&) {
      // An address the transport cannot use: no client, the check says no.
    }
  }
  // Replaced before the early return below, so an update that changes just the file name still
  // gives client() the new account.
  client_ = client;
  // `seen_` separates "never updated" from "last account was none": a first update without an
  // account goes on and ends with the value false.
  if (seen_ && sameServerAndLogin(account, last_)) co_return;
  last_ = std::move(account);
  seen_ = true;
  // If a second update raises the counter from 1 to 2 while the first ping is pending, the first
  // finds 2 instead of its noted 1 and drops its answer.
  const int noted = ++generation_;
  setValue(std::nullopt);
  bool outcome = false;
  if (client) {
    // The local shared pointer keeps this client alive across the await, even when a newer update
    // replaces `client_`.
    auto pinging = ping_(*client);
    outcome = co_await pinging;
  }
  if (disposed_ || generation_ != noted) co_return;
  setValue(outcome);
}

void DAVConnectionController::dispose() {
  // A repeated call does nothing, which lets the destructor run this after an explicit dispose().
  if (disposed_) return;
  disposed_ = true;
  ++generation_;
  listener_ = nullptr;
}

}  // namespace quorvex::tools
