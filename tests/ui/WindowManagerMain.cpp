// main() of the window-manager tests: starts openbox in the X server the
// tests use, waits until it frames windows, runs the tests and stops it.
// Run the program in an X server of its own (CTest does so through
// xvfb-run), so that no other program's windows get framed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <iostream>

namespace {

bool WindowManagerFramesWindows() {
  QWidget probe;
  probe.resize(100, 100);
  probe.show();
  return QTest::qWaitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, 10000);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  QApplication application(argc, argv);
  QProcess openbox;
  openbox.setProcessChannelMode(QProcess::ForwardedChannels);
  openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
  if (!openbox.waitForStarted()) {
    std::cerr << "openbox did not start: " << openbox.errorString().toStdString() << '\n';
    return 1;
  }
  if (!WindowManagerFramesWindows()) {
    std::cerr << "openbox framed no window within 10 s\n";
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  openbox.terminate();
  openbox.waitForFinished();
  return result;
}
