# Writes the bytes of one file as a C++ array: cmake -DINPUT=... -DOUTPUT=... -P EmbedFont.cmake
file(READ "${INPUT}" hex HEX)
file(SIZE "${INPUT}" size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by EmbedFont.cmake; do not edit.
#include \"editor/PresetFont.h\"

namespace PresetFont
{
const unsigned char josefinSansRegular[] = {
    ${bytes}
};
const int josefinSansRegularSize = ${size};
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
