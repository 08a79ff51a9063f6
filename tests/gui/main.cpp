// Runs every window test class under the program's own application object,
// so the general error handler is the one under test.
#include <QTest>

#include "app/guardedapplication.h"
#include "guitests.h"

int main(int argc, char** argv) {
  kvt::app::GuardedApplication application(argc, argv);
  int failures = 0;
  for (const auto& make : kvt::test::GuiTestClasses()) {
    std::unique_ptr<QObject> tests = make();
    failures += QTest::qExec(tests.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
