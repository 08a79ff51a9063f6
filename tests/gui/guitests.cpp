/*
 * Holds the one list of test class factories that main runs.
 */
#include "guitests.h"

namespace kvt::test {

std::vector<GuiTestFactory>& GuiTestClasses() {
  static std::vector<GuiTestFactory> classes;
  return classes;
}

}  // namespace kvt::test
