find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)

# Debian ships MuPDF only as static archives, and its pkg-config file lists neither
# the right version nor the libraries it needs, so they are named here by hand.
find_library(MUPDF_LIB   NAMES libmupdf.a       REQUIRED)
find_library(MUPDF_THIRD NAMES libmupdf-third.a REQUIRED)
pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET
    mujs gumbo libopenjp2 jbig2dec libjpeg harfbuzz freetype2)
add_library(mupdf_static INTERFACE)
target_link_libraries(mupdf_static INTERFACE
    ${MUPDF_LIB} ${MUPDF_THIRD} PkgConfig::MUPDF_DEPS ZLIB::ZLIB m)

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
