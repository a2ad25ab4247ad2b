// The program's QApplication: an exception that escapes an event handler
// is reported and the event counts as not handled; unwinding through Qt's
// event loop would end the program (and leave the system proxy pointing at
// a core that went with it).
#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace quorvex::runner {

// Runs `deliver`; an exception it throws goes to `report` as one line and
// gives false.
bool deliverGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& report);

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quorvex::runner
