# cmake -DINPUT=en.mo -DOUTPUT=EnglishCatalogue.cpp -DNAME=kEnglishCatalogue -P EmbedCatalogue.cmake
# Writes the compiled catalogue's bytes as a C++ array.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\nnamespace vorel {\n\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}\n};\nextern const std::size_t ${NAME}Size = ${size};\n\n}  // namespace vorel\n")
