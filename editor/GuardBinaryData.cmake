# The generated getNamedResourceOriginalFilename compares the name with strcmp and so crashes
# on a null pointer; give it the same null answer that getNamedResource gives.
#   cmake -DFILE=.../BinaryData1.cpp -P GuardBinaryData.cmake
file(READ "${FILE}" text)
set(loop "    for (unsigned int i = 0; i < (sizeof (namedResourceList) / sizeof (namedResourceList[0])); ++i)")
set(guard "    if (resourceNameUTF8 == nullptr)\n        return nullptr;\n\n")
string(FIND "${text}" "${guard}${loop}" done)
if(done EQUAL -1)
  string(FIND "${text}" "${loop}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${FILE}: the resource file name lookup was not found")
  endif()
  string(REPLACE "${loop}" "${guard}${loop}" text "${text}")
  file(WRITE "${FILE}" "${text}")
endif()
