/*
 * Wraps Qt's event delivery so that an exception from a handler becomes one line on stderr.
 * notify() hands the real delivery to deliverGuarded as a callback, with a second callback that
 * adds the event type and the receiver's class. The result of a normal delivery passes through
 * unchanged.
 */
#include "runner/guarded_application.h"

#include <QEvent>

#include <cstdio>
#include <exception>

namespace quorvex::runner {

// `report` runs inside the catch block, so it must not throw: nothing here would stop a second
// exception.
bool deliverGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& report) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    report(QStringLiteral("an event handler failed: %1").arg(QString::fromLocal8Bit(e.what())));
  } catch (...) {
    report(QStringLiteral("an event handler failed with an exception of unknown type"));
  }
  return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  return deliverGuarded([&] { return QApplication::notify(receiver, event); },
                        [event, receiver](const QString& line) {
                          const QString at = QStringLiteral(" (event %1 to %2)")
                                                 .arg(int(event ? event->type() : QEvent::None))
                                                 .arg(receiver ? QString::fromLatin1(receiver->metaObject()->className())
                                                               : QStringLiteral("nothing"));
                          std::fprintf(stderr, "Quorvex_Vimo: %s\n", (line + at).toLocal8Bit().constData());
                          // Flushed at once, so the line is out even if the program ends soon
                          // after.
                          std::fflush(stderr);
                        });
}

}  // namespace quorvex::runner
