// The catalogue built into the program, loaded once for all tests.
#pragma once

#include <gtest/gtest.h>

#include "strings/catalogue.h"

namespace kvt {

inline const MessageCatalogue& BuiltInCatalogue() {
  static const MessageCatalogue catalogue = [] {
    auto loaded = MessageCatalogue::LoadBuiltIn();
    EXPECT_TRUE(loaded.ok()) << loaded.error().Message();
    return loaded.ok() ? std::move(loaded).value() : MessageCatalogue();
  }();
  return catalogue;
}

}  // namespace kvt
