// A bare Qt window of the app's size, the anchor of the picture run and of
// the memory at rest: `bare_window --screenshot FILE` writes its picture
// once shown and exits; without it, it stays open until killed.
#include <QApplication>
#include <QPaintEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <functional>
#include <utility>

namespace {

// Its picture is taken once it has painted on screen, as the app's is.
class Window : public QWidget {
 public:
  std::function<void()> painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (auto f = std::exchange(painted, nullptr)) QTimer::singleShot(0, this, f);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(1280, 720);
  const char* picture = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--screenshot")) picture = argv[i + 1];
  if (picture)
    window.painted = [&] {
      window.grab().save(QString::fromLocal8Bit(picture), "PNG", 80);
      QCoreApplication::exit(0);
    };
  window.show();
  return app.exec();
}
