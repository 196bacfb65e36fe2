// moriva-grab: writes a PNG of one X window (or of the whole screen) as the display
// shows it. The screenshot script uses it on the virtual screen to take pictures of
// the real studio window.
//   moriva-grab WINDOW-ID|root OUT.png

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: moriva-grab WINDOW-ID|root OUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "moriva-grab: no screen\n");
    return 1;
  }
  QString which = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  WId window = which == "root" ? 0 : WId(which.toULongLong(&ok, 0));
  if (!ok) {
    std::fprintf(stderr, "moriva-grab: not a window id: %s\n", argv[1]);
    return 2;
  }
  QPixmap picture = screen->grabWindow(window);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "moriva-grab: cannot grab or write %s\n", argv[2]);
    return 1;
  }
  std::printf("%dx%d\n", picture.width(), picture.height());
  return 0;
}
