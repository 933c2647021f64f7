# Turns a binary file into a C++ byte array, so a binding carries its schema
# document inside the binary while the repository keeps the document itself.
#   cmake -DINPUT=file -DOUTPUT=file.cc -DNAMESPACE=ns [-DSYMBOL=kName] -P embed.cmake
# defines ns::kSchemaBytes and ns::kSchemaSize (with SYMBOL, ns::kNameBytes and
# ns::kNameSize).
if(NOT SYMBOL)
  set(SYMBOL kSchema)
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} at build time.\n"
  "#include <cstddef>\n\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${SYMBOL}Bytes[];\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "alignas(64) const unsigned char ${SYMBOL}Bytes[] = {\n${bytes}\n};\n"
  "const std::size_t ${SYMBOL}Size = ${size};\n"
  "}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
