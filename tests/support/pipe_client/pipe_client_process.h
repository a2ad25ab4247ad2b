// Runs qv_test_pipe_client as a child process for tests that need a core on
// the other end of the pipe. Header-only; Qt.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <string>

namespace quorvex::testing {

class PipeClientProcess {
 public:
  PipeClientProcess() = default;
  PipeClientProcess(const PipeClientProcess&) = delete;
  PipeClientProcess& operator=(const PipeClientProcess&) = delete;
  ~PipeClientProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  static QString program() {
    const QString name = QStringLiteral("qv_test_pipe_client");
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) return beside;
    return qEnvironmentVariable("QV_BIN_DIR") + QLatin1Char('/') + name;
  }

  // Starts the client with the steps and waits until it has connected (or
  // failed). See pipe_client_main.cpp for the steps.
  bool start(const std::string& pipeName, const QStringList& steps, int timeoutMs = 10000) {
    QStringList args{QString::fromStdString(pipeName)};
    args += steps;
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program(), args);
    if (!process_.waitForStarted(timeoutMs)) return false;
    return waitForLine("connected", timeoutMs);
  }

  qint64 pid() const { return process_.processId(); }

  // Reads stdout until a line equal to `line` arrives.
  bool waitForLine(const QString& line, int timeoutMs = 10000) {
    for (;;) {
      while (process_.canReadLine()) {
        const QString got = QString::fromUtf8(process_.readLine()).trimmed();
        lines_ << got;
        if (got == line) return true;
      }
      if (process_.state() == QProcess::NotRunning) return false;
      if (!process_.waitForReadyRead(timeoutMs)) {
        while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        return lines_.contains(line);
      }
    }
  }

  // Ends a "hold" step.
  void closeInput() { process_.closeWriteChannel(); }

  // Waits for the exit; true when it exited with status 0.
  bool finish(int timeoutMs = 10000) {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) return false;
    const QByteArray rest = process_.readAllStandardOutput();
    for (const auto& l : rest.split('\n')) {
      if (!l.trimmed().isEmpty()) lines_ << QString::fromUtf8(l).trimmed();
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }

  QStringList lines() const { return lines_; }
  QString errorOutput() { return QString::fromUtf8(process_.readAllStandardError()); }

 private:
  QProcess process_;
  QStringList lines_;
};

}  // namespace quorvex::testing
