# Writes a C++ source holding the bytes of one catalogue data file.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embedcatalogue.cmake
# An absent input gives an empty text, so the build works before the file exists.
set(hex "")
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Keep the generated lines short: a break after every 16 bytes.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT} at build time; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace kvt {\nnamespace {\n"
  "// One zero byte more, so that an empty catalogue still makes an array.\n"
  "const unsigned char kData[] = {\n    ${bytes}0x00};\n"
  "}  // namespace\n\n"
  "std::string_view ${FUNCTION}();\n"
  "std::string_view ${FUNCTION}() {\n"
  "  return std::string_view(reinterpret_cast<const char*>(kData), ${size});\n"
  "}\n\n}  // namespace kvt\n")
