# The editor's embedded material: the committed artwork as BinaryData, the preset font as
# PresetFont::josefinSansRegular, and the artwork generator (built only on request).

set(TINDERMOOR_FONT_PACKAGE "${PROJECT_SOURCE_DIR}/node_modules/@expo-google-fonts/josefin-sans")
set(TINDERMOOR_FONT_FILE "${TINDERMOOR_FONT_PACKAGE}/400Regular/JosefinSans_400Regular.ttf")
if(NOT EXISTS "${TINDERMOOR_FONT_FILE}")
  message(FATAL_ERROR "Missing ${TINDERMOOR_FONT_FILE}: run scripts/setup (npm ci)")
endif()

set(preset_font_cpp "${CMAKE_CURRENT_BINARY_DIR}/PresetFontData.cpp")
add_custom_command(OUTPUT "${preset_font_cpp}"
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TINDERMOOR_FONT_FILE} -DOUTPUT=${preset_font_cpp}
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedFont.cmake
  DEPENDS "${TINDERMOOR_FONT_FILE}" "${CMAKE_CURRENT_LIST_DIR}/EmbedFont.cmake"
  COMMENT "Embedding the preset font"
  VERBATIM)
# Its own small library: a generated source only builds from a target of this directory.
add_library(TindermoorPresetFont STATIC "${preset_font_cpp}")
target_include_directories(TindermoorPresetFont PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(Tindermoor PRIVATE TindermoorPresetFont)

# Alphabetical by resource name, so both generated lists come out in that order.
set(TINDERMOOR_ARTWORK
  background.png
  button_off.png
  button_on.png
  in_mono_selected.png
  in_stereo_selected.png
  meter_level.png
  out_mono_selected.png
  out_stereo_selected.png)

set(artwork_files)
set(artwork_missing FALSE)
foreach(name IN LISTS TINDERMOOR_ARTWORK)
  list(APPEND artwork_files "${PROJECT_SOURCE_DIR}/assets/${name}")
  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/assets/${name}")
    set(artwork_missing TRUE)
  endif()
endforeach()

if(artwork_missing)
  # Only while bootstrapping: scripts/render-artwork writes the files, which are committed.
  message(WARNING "assets/*.png missing: run scripts/render-artwork; the editor will not build")
else()
  juce_add_binary_data(TindermoorBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${artwork_files})
  set(binary_data_lookup "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_TindermoorBinaryData/JuceLibraryCode/BinaryData1.cpp")
  add_custom_command(OUTPUT "${binary_data_lookup}" APPEND
    COMMAND ${CMAKE_COMMAND} -DFILE=${binary_data_lookup} -P ${CMAKE_CURRENT_LIST_DIR}/GuardBinaryData.cmake)
  target_link_libraries(Tindermoor PUBLIC TindermoorBinaryData)
endif()

# The artwork generator draws every image of assets/ headlessly and deterministically. It
# needs only the graphics module and is not part of the default build.
juce_add_console_app(tindermoor_artwork PRODUCT_NAME "tindermoor_artwork")
set_target_properties(tindermoor_artwork PROPERTIES EXCLUDE_FROM_ALL TRUE)
target_sources(tindermoor_artwork PRIVATE
  ${PROJECT_SOURCE_DIR}/assets/generator/ArtworkGenerator.cpp
  ${PROJECT_SOURCE_DIR}/assets/generator/PngWriter.cpp)
target_compile_definitions(tindermoor_artwork PRIVATE
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0)
target_link_libraries(tindermoor_artwork PRIVATE
  juce::juce_graphics
  juce::juce_recommended_config_flags)

# Renders the plate controls over the artwork into PNG files for looking at (not built by
# default; scripts/render-artwork --preview runs it).
add_executable(tindermoor_controls_preview EXCLUDE_FROM_ALL
  ${PROJECT_SOURCE_DIR}/assets/generator/ControlsPreview.cpp)
target_link_libraries(tindermoor_controls_preview PRIVATE tindermoor_juce_tests_base)
