// Single-instance hand-over: the first runner on a data folder listens on a
// local socket in the user's private runtime folder, named after that data
// folder; a second start on the same folder connects, sends its entry
// arguments and exits. Two data folders are two installations and run side
// by side. The socket is the running window's mark; the data-folder lock of
// the app stays the real guard.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace quorvex::runner {

// The app's data folder by the app's own rule (host_api/data_folder.h),
// made absolute and free of symbolic links as far as it exists.
std::filesystem::path dataFolder();

// <private runtime folder>/Quorvex_Vimo-<hash of the data folder>.instance,
// or nullopt when there is no private folder (then every start runs on its
// own). The hash keeps the name short whatever the folder's length.
std::optional<std::filesystem::path> instanceSocketPath(const std::filesystem::path& dataFolder);

// Whether a running instance listens at the path (nothing is sent).
bool instanceListening(const std::filesystem::path& socketPath);

// Frame: "QVH1", u32 LE count, then per argument u32 LE length and its bytes.
QByteArray encodeHandOver(const std::vector<std::string>& arguments);
// nullopt while incomplete; throws std::runtime_error on a bad or oversized frame.
std::optional<std::vector<std::string>> decodeHandOver(const QByteArray& bytes);

// Client side (no Qt event loop needed): true when a running instance took the
// arguments.
bool handOverToRunningInstance(const std::filesystem::path& socketPath, const std::vector<std::string>& arguments);

class InstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  // Listens at the path; a stale socket of an ended instance is replaced.
  // False when another live instance answers there.
  bool listen(const std::filesystem::path& socketPath);
  QString errorString() const { return error_; }
  bool isListening() const;

 signals:
  void argumentsReceived(const std::vector<std::string>& arguments);

 private:
  void onConnection();

  QLocalServer* server_ = nullptr;
  QString error_;
};

}  // namespace quorvex::runner
