// The window test classes, each registered by its file.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace kvt::test {

using GuiTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<GuiTestFactory>& GuiTestClasses();

// Registers test class T at static initialisation.
template <typename T>
struct RegisterGuiTests {
  RegisterGuiTests() {
    GuiTestClasses().push_back([] { return std::make_unique<T>(); });
  }
};

}  // namespace kvt::test
