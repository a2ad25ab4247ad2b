#include "runner/single_instance.h"

#include "host_api/data_folder.h"
#include "platform/known_folders.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvex::runner {
namespace {

constexpr char magic[] = {'Q', 'V', 'H', '1'};
constexpr std::uint32_t maxFrame = 64 * 1024;
constexpr char ack = '\x01';

void putU32(QByteArray& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t getU32(const QByteArray& in, qsizetype at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// A connected stream socket at the path, or -1.
int connectTo(const std::filesystem::path& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = socketPath.string();
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::filesystem::path dataFolder() {
  const std::filesystem::path folder = dataHomeFolder();
  std::error_code ec;
  auto absolute = std::filesystem::absolute(folder, ec);
  if (ec) return folder.lexically_normal();
  auto canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

std::optional<std::filesystem::path> instanceSocketPath(const std::filesystem::path& dataFolder) {
  auto dir = platform::privateRuntimeDirectory();
  if (!dir) return std::nullopt;
  // "a/b/" and "a/b" are one folder.
  std::string key = dataFolder.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
  return *dir / ("Quorvex_Vimo-" + hash.left(8).toHex().toStdString() + ".instance");
}

bool instanceListening(const std::filesystem::path& socketPath) {
  const int fd = connectTo(socketPath);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

QByteArray encodeHandOver(const std::vector<std::string>& arguments) {
  QByteArray out(magic, sizeof magic);
  putU32(out, static_cast<std::uint32_t>(arguments.size()));
  for (const auto& a : arguments) {
    putU32(out, static_cast<std::uint32_t>(a.size()));
    out.append(a.data(), static_cast<qsizetype>(a.size()));
  }
  return out;
}

std::optional<std::vector<std::string>> decodeHandOver(const QByteArray& bytes) {
  if (bytes.size() > static_cast<qsizetype>(maxFrame)) throw std::runtime_error("hand-over frame too large");
  const qsizetype head = std::min<qsizetype>(bytes.size(), sizeof magic);
  if (std::memcmp(bytes.constData(), magic, static_cast<std::size_t>(head)) != 0)
    throw std::runtime_error("not a hand-over frame");
  if (bytes.size() < 8) return std::nullopt;
  const std::uint32_t count = getU32(bytes, 4);
  if (count > maxFrame / 4) throw std::runtime_error("hand-over frame too large");
  std::vector<std::string> out;
  qsizetype at = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (bytes.size() < at + 4) return std::nullopt;
    const std::uint32_t len = getU32(bytes, at);
    if (len > maxFrame) throw std::runtime_error("hand-over frame too large");
    at += 4;
    if (bytes.size() < at + static_cast<qsizetype>(len)) return std::nullopt;
    out.emplace_back(bytes.constData() + at, len);
    at += len;
  }
  if (at != bytes.size()) throw std::runtime_error("trailing bytes after the hand-over frame");
  return out;
}

bool handOverToRunningInstance(const std::filesystem::path& socketPath, const std::vector<std::string>& arguments) {
  const int fd = connectTo(socketPath);
  if (fd < 0) return false;  // nobody listens: this start is the first
  const QByteArray frame = encodeHandOver(arguments);
  bool ok = writeAll(fd, frame.constData(), static_cast<std::size_t>(frame.size()));
  if (ok) {
    // Wait for the running instance to take it, so that the link is not lost
    // when we exit; a hung instance gets 5 s.
    pollfd p{fd, POLLIN, 0};
    char reply = 0;
    ok = ::poll(&p, 1, 5000) == 1 && ::read(fd, &reply, 1) == 1 && reply == ack;
  }
  ::close(fd);
  return ok;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
  if (server_) server_->close();
}

bool InstanceServer::listen(const std::filesystem::path& socketPath) {
  delete server_;
  server_ = new QLocalServer(this);
  // No socket options: with them Qt binds elsewhere and renames over the path,
  // which would replace a live instance's socket. The 0700 folder and the
  // peer check below keep other users out.
  const QString path = QString::fromStdString(socketPath.string());
  if (!server_->listen(path)) {
    if (server_->serverError() != QAbstractSocket::AddressInUseError) {
      error_ = server_->errorString();
      return false;
    }
    // A socket file is there: live instance, or left by one that crashed.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(1000)) {
      error_ = QStringLiteral("another instance is listening");
      return false;
    }
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
      error_ = server_->errorString();
      return false;
    }
  }
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
  return true;
}

bool InstanceServer::isListening() const { return server_ && server_->isListening(); }

void InstanceServer::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Only this user can reach the folder; check the peer anyway.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        cred.uid != ::geteuid()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto buffer = std::make_shared<QByteArray>();
    QPointer<QLocalSocket> guard(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      try {
        auto arguments = decodeHandOver(*buffer);
        if (!arguments) return;
        socket->write(&ack, 1);
        socket->flush();
        socket->disconnectFromServer();
        emit argumentsReceived(*arguments);
      } catch (const std::exception&) {
        socket->abort();
      }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never finishes its frame is dropped.
    QTimer::singleShot(10000, socket, [guard] {
      if (guard) guard->abort();
    });
  }
}

}  // namespace quorvex::runner
