find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# AES for the body of HWP distribution documents.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# The journal of renames and moves.
find_package(SQLite3 REQUIRED)

# MuPDF. Its pkg-config file can't be trusted on either side, so the libraries are found
# by name.
add_library(mupdf_static INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Debian ships only the static archives, and mupdf.pc lists neither the right version nor
  # the libraries they need: those are named here by hand.
  find_library(MUPDF_LIB   NAMES libmupdf.a       REQUIRED)
  find_library(MUPDF_THIRD NAMES libmupdf-third.a REQUIRED)
  pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET
      mujs gumbo libopenjp2 jbig2dec libjpeg harfbuzz freetype2)
  target_link_libraries(mupdf_static INTERFACE
      ${MUPDF_LIB} ${MUPDF_THIRD} PkgConfig::MUPDF_DEPS ZLIB::ZLIB m)
else()
  # Elsewhere (MSYS2 on Windows) MuPDF may be a shared library built against the system's
  # copies of its helpers, or a static one with its own "third" archive: take whatever of
  # them is installed. With a shared MuPDF the helpers are simply not needed.
  find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
  find_library(MUPDF_LIB NAMES mupdf libmupdf REQUIRED)
  set(mupdf_libs ${MUPDF_LIB})
  foreach(helper mupdf-third mujs gumbo openjp2 jbig2dec jpeg harfbuzz freetype brotlidec brotlicommon)
    find_library(MUPDF_HELPER_${helper} NAMES ${helper})
    if(MUPDF_HELPER_${helper})
      list(APPEND mupdf_libs ${MUPDF_HELPER_${helper}})
    endif()
  endforeach()
  target_include_directories(mupdf_static INTERFACE ${MUPDF_INCLUDE_DIR})
  target_link_libraries(mupdf_static INTERFACE ${mupdf_libs} ZLIB::ZLIB)
endif()

pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
# The neural text detector and line recognizer run on OpenCV's dnn module. Debian's
# per-module -dev packages ship neither a CMake package nor pkg-config files (only the
# libopencv-dev bundle of every module does), so the three modules are named here.
find_path(OPENCV_INCLUDE_DIR opencv2/dnn.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(opencv_dnn_min INTERFACE)
foreach(module core imgproc dnn)
  find_library(OPENCV_${module}_LIB NAMES opencv_${module} REQUIRED)
  target_link_libraries(opencv_dnn_min INTERFACE ${OPENCV_${module}_LIB})
endforeach()
target_include_directories(opencv_dnn_min SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
