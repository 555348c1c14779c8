find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# AES for the body of HWP distribution documents: OpenSSL's libcrypto, and on Windows the
# system's own cryptography (CNG, bcrypt.dll), which needs nothing shipped beside the program.
add_library(kelvora_aes INTERFACE)
if(WIN32)
  target_link_libraries(kelvora_aes INTERFACE bcrypt)
else()
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  target_link_libraries(kelvora_aes INTERFACE OpenSSL::Crypto)
endif()
# The journal of renames and moves.
find_package(SQLite3 REQUIRED)

# The document engines. Every one is required, except in a cross-compiled Windows build
# (scripts/build-windows-cross), whose dependency prefix may not hold them all yet: there a
# missing engine is left out of the program with a compile definition (KELVORA_NO_MUPDF,
# _POPPLER, _TESSERACT, _OPENCV, _GSF) and an empty stand-in for its target, and the program
# runs without it as it runs without the recognition models.
set(KELVORA_MISSING_ENGINES "")
if(CMAKE_CROSSCOMPILING)
  set(engine_required "")
else()
  set(engine_required REQUIRED)
endif()
macro(kelvora_engine_missing name)
  list(APPEND KELVORA_MISSING_ENGINES ${name})
  message(STATUS "Document engine ${name} not found: left out of this build")
endmacro()
# An empty target under the name a missing pkg-config module's target would have.
macro(kelvora_pkg_engine prefix name)
  pkg_check_modules(${prefix} ${engine_required} IMPORTED_TARGET ${ARGN})
  if(NOT ${prefix}_FOUND)
    add_library(PkgConfig::${prefix} INTERFACE IMPORTED)
    kelvora_engine_missing(${name})
  endif()
endmacro()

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
  find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h ${engine_required})
  find_library(MUPDF_LIB NAMES mupdf libmupdf ${engine_required})
  if(MUPDF_INCLUDE_DIR AND MUPDF_LIB)
    set(mupdf_libs ${MUPDF_LIB})
    foreach(helper mupdf-third mujs gumbo openjp2 jbig2dec jpeg harfbuzz freetype brotlidec brotlicommon)
      find_library(MUPDF_HELPER_${helper} NAMES ${helper})
      if(MUPDF_HELPER_${helper})
        list(APPEND mupdf_libs ${MUPDF_HELPER_${helper}})
      endif()
    endforeach()
    target_include_directories(mupdf_static INTERFACE ${MUPDF_INCLUDE_DIR})
    target_link_libraries(mupdf_static INTERFACE ${mupdf_libs} ZLIB::ZLIB)
  else()
    kelvora_engine_missing(MUPDF)
  endif()
endif()

kelvora_pkg_engine(POPPLER POPPLER poppler-cpp)
kelvora_pkg_engine(TESSERACT TESSERACT tesseract lept)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
kelvora_pkg_engine(GSF GSF libgsf-1)
# The neural text detector and line recognizer run on OpenCV's dnn module. Debian's
# per-module -dev packages ship neither a CMake package nor pkg-config files (only the
# libopencv-dev bundle of every module does), so the three modules are named here.
find_path(OPENCV_INCLUDE_DIR opencv2/dnn.hpp PATH_SUFFIXES opencv4 ${engine_required})
add_library(opencv_dnn_min INTERFACE)
foreach(module core imgproc dnn)
  find_library(OPENCV_${module}_LIB NAMES opencv_${module} ${engine_required})
  if(OPENCV_INCLUDE_DIR AND OPENCV_${module}_LIB)
    target_link_libraries(opencv_dnn_min INTERFACE ${OPENCV_${module}_LIB})
  elseif(NOT "OPENCV" IN_LIST KELVORA_MISSING_ENGINES)
    kelvora_engine_missing(OPENCV)
  endif()
endforeach()
if(NOT "OPENCV" IN_LIST KELVORA_MISSING_ENGINES)
  target_include_directories(opencv_dnn_min SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
endif()
list(TRANSFORM KELVORA_MISSING_ENGINES PREPEND KELVORA_NO_ OUTPUT_VARIABLE KELVORA_ENGINE_DEFINITIONS)
