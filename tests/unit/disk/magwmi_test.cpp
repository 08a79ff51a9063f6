/*
 * Checks the WMI helpers that build Win32_DiskReded query texts, turn a WmiValue into text by its
 * CIM type, run a query for one named property, and give a drive's model and interface image.
 * Tests use fake::FakeWmi, which takes objects or failures per drive number and records the query
 * texts it receives in order. Values come from builders such as WmiText, WmiInteger and WmiNull,
 * or from the local Value helper. QueryDiskProperty's result counts the returned objects, or is -1
 * when the query or the value fails.
 */
#include "disk/magwmi.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "disk/inventory.h"
#include "platform/fake/fake_wmi.h"

namespace kvt {
namespace {

using fake::WmiInteger;
using fake::WmiNull;
using fake::WmiText;
using fake::WmiTexts;

// The two texts differ in the blank after the equals sign. In each, the device path's backslashes
// are doubled, and the C++ literal doubles them once more.
TEST(DiskQueries, TextsWithTheirBlanksAndDoubledBackslashes) {
  EXPECT_EQ(ModelQuery(0),
            "SELECT Model FROM Win32_DiskReded WHERE Name = \"\\\\\\\\.\\\\PHYSICALDRIVE0\"");
  EXPECT_EQ(InterfaceTypeQuery(12),
            "SELECT * FROM Win32_DiskReded WHERE Name =\"\\\\\\\\.\\\\PHYSICALDRIVE12\"");
}

// Builds a WmiValue directly from a CIM type code, its integer, real and text lists and the array
// flag, so a case can pair any type with any number of values.
WmiValue Value(uint32_t type, std::vector<int64_t> ints, std::vector<double> reals,
               std::vector<std::string> texts, bool isArray = false) {
  WmiValue v;
  v.CimType = type;
  v.IsArray = isArray;
  v.Integers = std::move(ints);
  v.Reals = std::move(reals);
  v.Texts = std::move(texts);
  return v;
}

TEST(WmiValueText, TextByCimType) {
  struct Case {
    const char* name;
    WmiValue value;
    std::optional<std::string> text;
  };
  // Null of any type reads NULL. uint32 and sint64 keep their low 32 bits as signed, so 4294967295
  // reads -1 and 2^32 + 5 reads 5. Arrays join with |, reals show up to 15 significant digits, and
  // booleans read True or False. An unknown code gives an empty string. A scalar missing its
  // value, or holding two, gives nullopt.
  const std::vector<Case> cases = {
      {"null string", WmiNull(8), "NULL"},
      {"null integer", WmiNull(3), "NULL"},
      {"sint16", WmiInteger(2, -7), "-7"},
      {"sint32", WmiInteger(3, 2147483647), "2147483647"},
      {"sint8", WmiInteger(16, -128), "-128"},
      {"uint8", WmiInteger(17, 255), "255"},
      {"uint16", WmiInteger(18, 65535), "65535"},
      {"uint32 shown as 32-bit signed", WmiInteger(19, 4294967295), "-1"},
      {"sint64 shown as 32-bit signed", WmiInteger(20, (int64_t{1} << 32) + 5), "5"},
      {"integer array", Value(3, {1, 2, 3}, {}, {}, true), "1|2|3"},
      {"real64", Value(5, {}, {1.5}, {}), "1.5"},
      {"real32 with 15 digits", Value(4, {}, {1.0 / 3}, {}), "0.333333333333333"},
      {"string", WmiText("ST1000DM003"), "ST1000DM003"},
      {"empty string", WmiText(""), ""},
      {"string array", WmiTexts({"a", "b", "c"}), "a|b|c"},
      {"uint64 as text", Value(21, {}, {}, {"18446744073709551615"}), "18446744073709551615"},
      {"boolean true", WmiInteger(11, 1), "True"},
      {"boolean false", WmiInteger(11, 0), "False"},
      {"object", Value(13, {}, {}, {}), "<CIM Object>"},
      {"datetime", Value(101, {}, {}, {"20240101000000.000000+000"}), "20240101000000.000000+000"},
      {"reference", Value(102, {}, {}, {"Win32_DiskReded.x"}), "Win32_DiskReded.x"},
      {"char16", Value(103, {65}, {}, {}), "<16-bit character>"},
      {"unknown code", Value(7, {1}, {}, {"x"}), ""},
      {"integer without its value", Value(3, {}, {}, {}), std::nullopt},
      {"scalar with two values", Value(8, {}, {}, {"a", "b"}), std::nullopt},
      {"boolean without its value", Value(11, {}, {}, {}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WmiValueText(c.value), c.text) << c.name;
}

TEST(WmiValueText, RealTakesTheGivenDecimalSeparator) {
  // The optional second argument replaces the decimal point, so 2.25 reads 2,25.
  EXPECT_EQ(WmiValueText(Value(5, {}, {2.25}, {}), ","), "2,25");
}

// An object holding the one named property, used to give the fake exact replies.
WmiObject ObjectWith(const std::string& name, WmiValue value) {
  WmiObject o;
  o.Properties.emplace_back(name, std::move(value));
  return o;
}

TEST(QueryDiskProperty, ResultCodesAndValues) {
  struct Case {
    const char* name;
    std::vector<WmiObject> objects;
    bool fail;
    int32_t result;
    std::string value;
  };
  // The result is the object count: 1, 0 or 3. It is -1 for a failed query, a missing property, or
  // a value WmiValueText cannot convert. The out value gets text only from a single object and is
  // cleared otherwise, and a NULL value gives empty text with result 1. A property spelt MODEL is
  // not reported missing, yet yields no value.
  const std::vector<Case> cases = {
      {"one object", {ObjectWith("Model", WmiText("Disk"))}, false, 1, "Disk"},
      {"no object", {}, false, 0, ""},
      {"three objects",
       {ObjectWith("Model", WmiText("a")), ObjectWith("Model", WmiText("b")),
        ObjectWith("Model", WmiText("c"))},
       false,
       3,
       ""},
      {"null value", {ObjectWith("Model", WmiNull(8))}, false, 1, ""},
      {"missing property", {ObjectWith("Caption", WmiText("x"))}, false, -1, ""},
      {"property spelt in another case", {ObjectWith("MODEL", WmiText("x"))}, false, 1, ""},
      {"value that cannot be converted",
       {ObjectWith("Model", Value(8, {}, {}, {}))},
       false,
       -1,
       ""},
      {"failed query", {ObjectWith("Model", WmiText("x"))}, true, -1, ""},
  };
  for (const auto& c : cases) {
    fake::FakeWmi wmi;
    wmi.SetObjects(4, c.objects);
    if (c.fail) wmi.FailDrive(4);
    // Seeded so each case shows the helper clears the out value rather than leaving the old text.
    std::string value = "left over";
    EXPECT_EQ(QueryDiskProperty(wmi, ModelQuery(4), "Model", value), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// A text that is not in ModelQuery's form gets no answer from the fake, even though drive 0 has a
// model, and the result is -1.
TEST(QueryDiskProperty, QueryTextTheServiceDoesNotTakeFails) {
  fake::FakeWmi wmi;
  wmi.SetDrive(0, "Disk", "IDE");
  std::string value;
  EXPECT_EQ(
      QueryDiskProperty(wmi, "SELECT Model FROM Win32_DiskReded WHERE Name =0", "Model", value),
      -1);
}

// A failed model query or a drive with nothing set gives an empty string. The first recorded query
// shows DiskModel asks with ModelQuery's exact text.
TEST(DiskModel, ModelOrEmpty) {
  fake::FakeWmi wmi;
  wmi.SetDrive(0, "Samsung SSD", "SCSI");
  wmi.SetDrive(1, "Other", "IDE");
  wmi.FailModel(1);
  EXPECT_EQ(DiskModel(wmi, 0), "Samsung SSD");
  EXPECT_EQ(DiskModel(wmi, 1), "");
  EXPECT_EQ(DiskModel(wmi, 2), "");
  EXPECT_EQ(wmi.Queries().front(), ModelQuery(0));
}

TEST(InterfaceImage, UsbOnlyWhenKnownToBeUsb) {
  struct Case {
    const char* name;
    std::vector<WmiObject> objects;
    bool fail;
    int image;
  };
  // diUsb only when exactly one object reports InterfaceType as USB. Every other case, including
  // two USB objects, gives diFixed. Each call's last query is InterfaceTypeQuery for that drive.
  const std::vector<Case> cases = {
      {"USB", {ObjectWith("InterfaceType", WmiText("USB"))}, false, diUsb},
      {"IDE", {ObjectWith("InterfaceType", WmiText("IDE"))}, false, diFixed},
      {"SCSI", {ObjectWith("InterfaceType", WmiText("SCSI"))}, false, diFixed},
      {"empty", {ObjectWith("InterfaceType", WmiText(""))}, false, diFixed},
      {"null", {ObjectWith("InterfaceType", WmiNull(8))}, false, diFixed},
      {"failed query", {ObjectWith("InterfaceType", WmiText("USB"))}, true, diFixed},
      {"two USB objects",
       {ObjectWith("InterfaceType", WmiText("USB")), ObjectWith("InterfaceType", WmiText("USB"))},
       false,
       diFixed},
  };
  for (const auto& c : cases) {
    fake::FakeWmi wmi;
    wmi.SetObjects(2, c.objects);
    if (c.fail) wmi.FailInterface(2);
    EXPECT_EQ(InterfaceImage(wmi, 2), c.image) << c.name;
    EXPECT_EQ(wmi.Queries().back(), InterfaceTypeQuery(2)) << c.name;
  }
}

}  // namespace
}  // namespace kvt
