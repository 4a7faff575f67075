# The conversion between the rich-text model and the page pane's QTextDocument, and its test.
# Included from editor/richdoc so that it does not depend on editor/gui's own CMakeLists.txt.
# It needs the RTF codec (nv_rtf, defined in editor/rtf).
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/editor/rtf/CMakeLists.txt)
  return()
endif()
if(NV_GUI)
  nv_gui_library(nv_richdoc_gui
    SOURCES ${PROJECT_SOURCE_DIR}/editor/gui/RichTextDocument.h
            ${PROJECT_SOURCE_DIR}/editor/gui/RichTextDocument.cpp
            ${PROJECT_SOURCE_DIR}/editor/gui/RichTextObjects.h
            ${PROJECT_SOURCE_DIR}/editor/gui/RichTextObjects.cpp
    DEPS nv_rtf)
endif()
nv_gui_test(nv_richdoc_test SOURCES ${PROJECT_SOURCE_DIR}/editor/gui/RichTextDocument_test.cpp
  DEPS nv_richdoc_gui)
