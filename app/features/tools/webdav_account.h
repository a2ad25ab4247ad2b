// The WebDAV account as the backup screen edits it: the form's checks, the
// remote backup name's check, and the connection check whose newest answer
// alone lands.
#pragma once

#include "app/common/task.h"
#include "app/models/network_settings.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvex {
class AppLocalizations;
class DAVClient;
}  // namespace quorvex

namespace quorvex::tools {

// ---- the form ----

inline constexpr int kDavAddressLimit = 2048;
inline constexpr int kDavUserLimit = 128;
inline constexpr int kDavPasswordLimit = 512;

enum class DavField { uri, user, password };
struct DavProblem {
  DavField field;
  QString message;
  bool operator==(const DavProblem&) const = default;
};

// An http or https address with a host; other schemes are refused.
bool isWebDavAddress(const QString& text);
// The first problem of the three texts as typed (not trimmed), or none.
std::optional<DavProblem> davFormProblem(const QString& uri, const QString& user, const QString& password,
                                         const AppLocalizations& t);
// The address is plain http: the account would travel without TLS.
bool davAddressWithoutTls(const QString& uri);
// The account the form saves: the three texts, the edited account's file
// name or "backup.zip" for a new one.
DAVProps davAccountOf(const QString& uri, const QString& user, const QString& password,
                      const std::optional<DAVProps>& edited);

// ---- the remote backup name ----

inline constexpr int kBackupNameLimit = 255;
// Refuses an empty name, "/", "\", ".", "..", control characters and names
// over 255 bytes: the name is one file in the app's remote folder.
std::optional<QString> backupNameIssue(const QString& name, const AppLocalizations& t);
// The account with the new file name; no account stays none.
std::optional<DAVProps> withBackupName(const std::optional<DAVProps>& account, const QString& name);

// ---- the connection check ----

// Whether the account's server answered: none while checking or before the
// first check, true or false after it. An update with the same address,
// user and password as the last one (only the file name differs) checks
// nothing; a check whose answer comes after a newer one started, or after
// dispose(), changes nothing.
class DAVConnectionController {
 public:
  using Ping = std::function<Task<bool>(DAVClient&)>;
  // Without `ping`, DAVClient::ping.
  explicit DAVConnectionController(Ping ping = nullptr);
  ~DAVConnectionController();
  DAVConnectionController(const DAVConnectionController&) = delete;
  DAVConnectionController& operator=(const DAVConnectionController&) = delete;

  Task<void> update(std::optional<DAVProps> account);
  void dispose();

  std::optional<bool> value() const { return value_; }
  // The client of the current account (replaced on every update).
  std::shared_ptr<DAVClient> client() const { return client_; }
  // Told of each change of the value; one listener (the indicator).
  void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
  int generation() const { return generation_; }
  TaskScope& taskScope() { return tasks_; }

 private:
  void setValue(std::optional<bool> v);

  Ping ping_;
  std::optional<bool> value_;
  std::shared_ptr<DAVClient> client_;
  std::optional<DAVProps> last_;
  bool seen_ = false;
  int generation_ = 0;
  bool disposed_ = false;
  std::function<void()> listener_;
  TaskScope tasks_;
};

}  // namespace quorvex::tools
