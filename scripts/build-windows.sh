#!/usr/bin/env bash
# Windows build, for an MSYS2 UCRT64 shell (https://www.msys2.org, "MSYS2 UCRT64" in the
# Start menu). Installs the packages, configures and builds, gathers kelvora.exe with the
# document worker, the DLLs, Qt's plugins and translations, the Tesseract language data and
# the neural OCR models in one folder, and zips it:
#
#   NEURAL_MODELS_DIR=/c/path/to/models scripts/build-windows.sh
#
# Not run on the project's Linux machines (README, "Windows"): expect to adjust package
# names or paths the first time.
#
# Settings (environment variables):
#   NEURAL_MODELS_DIR  the folder of the neural OCR model files, as scripts/setup installs
#                      them into the application data folder on Linux; its whole content is
#                      copied to <dist>/ocr-models. "none" builds without neural OCR (Tesseract
#                      alone reads images then).
#   TESSDATA_DIR       where kor.traineddata and eng.traineddata are
#                      (default: $MINGW_PREFIX/share/tessdata, filled by pacman below);
#                      copied to <dist>/tessdata, which the program prefers.
#   BUILD_DIR          build folder (default build-windows)
#   DIST_DIR           the gathered program (default dist/kelvora); the zip is written beside it
#   RUN_TESTS=1        also build and run the core test suites before gathering
#   SKIP_PACMAN=1      don't install packages
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${MSYSTEM:-}" != "UCRT64" ]; then
  echo "build-windows: run this in an MSYS2 UCRT64 shell (MSYSTEM is '${MSYSTEM:-}')" >&2
  exit 1
fi

BUILD_DIR=${BUILD_DIR:-build-windows}
DIST_DIR=${DIST_DIR:-dist/kelvora}
TESSDATA_DIR=${TESSDATA_DIR:-$MINGW_PREFIX/share/tessdata}
NEURAL_MODELS_DIR=${NEURAL_MODELS_DIR:-}
MODELS_SUBDIR=ocr-models
VERSION=$(sed -n 's/^project(Kelvora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

if [ -z "$NEURAL_MODELS_DIR" ]; then
  echo "build-windows: set NEURAL_MODELS_DIR to the folder of the neural OCR models (or to 'none')" >&2
  exit 1
fi
if [ "$NEURAL_MODELS_DIR" != none ] && [ ! -d "$NEURAL_MODELS_DIR" ]; then
  echo "build-windows: NEURAL_MODELS_DIR '$NEURAL_MODELS_DIR' is not a folder" >&2
  exit 1
fi

# 1. Packages.
if [ -z "${SKIP_PACMAN:-}" ]; then
  p=mingw-w64-ucrt-x86_64
  pacman -S --needed --noconfirm zip \
    $p-toolchain $p-cmake $p-ninja $p-pkgconf \
    $p-qt6-base $p-qt6-tools $p-qt6-imageformats $p-qt6-translations \
    $p-libmupdf $p-poppler $p-tesseract-ocr $p-tesseract-data-kor $p-tesseract-data-eng \
    $p-libzip $p-pugixml $p-nlohmann-json $p-libgsf $p-zlib $p-opencv $p-gtest
fi

# 2. Configure and build (tests and benchmarks only when asked for).
tests=OFF
[ -n "${RUN_TESTS:-}" ] && tests=ON
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELVORA_BUILD_TESTS=$tests -DKELVORA_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel
if [ "$tests" = ON ]; then
  ctest --test-dir "$BUILD_DIR" --output-on-failure -L core
fi

# 3. Gather the program: both executables, the icon, Qt's DLLs, plugins and translations.
rm -rf "$DIST_DIR"
mkdir -p "$DIST_DIR"
cp "$BUILD_DIR/src/kelvora.exe" "$BUILD_DIR/src/kelvora-suggest.exe" resources/Kelvora_official.ico "$DIST_DIR/"
deployqt=$(command -v windeployqt6 || command -v windeployqt-qt6 || command -v windeployqt)
for exe in kelvora.exe kelvora-suggest.exe; do
  "$deployqt" --release --no-compiler-runtime --no-opengl-sw --no-system-d3d-compiler "$DIST_DIR/$exe"
done

# Every other DLL the executables and plugins load from the MSYS2 prefix (MuPDF, Poppler,
# Tesseract, OpenCV, the compiler runtime ...), until nothing new turns up.
while :; do
  added=0
  while read -r dll; do
    if [ ! -e "$DIST_DIR/$(basename "$dll")" ]; then
      cp "$dll" "$DIST_DIR/"
      added=1
    fi
  done < <(find "$DIST_DIR" \( -name '*.exe' -o -name '*.dll' \) -print0 | xargs -0 ldd 2>/dev/null |
           awk -v prefix="$MINGW_PREFIX/bin/" 'index($3, prefix) == 1 { print $3 }' | sort -u)
  [ $added = 0 ] && break
done

# 4. Tesseract's Korean and English data, beside the program.
mkdir -p "$DIST_DIR/tessdata"
for lang in kor eng; do
  cp "$TESSDATA_DIR/$lang.traineddata" "$DIST_DIR/tessdata/"
done

# 5. The neural OCR models (with their licence notices), beside the program.
if [ "$NEURAL_MODELS_DIR" != none ]; then
  mkdir -p "$DIST_DIR/$MODELS_SUBDIR"
  cp -r "$NEURAL_MODELS_DIR"/. "$DIST_DIR/$MODELS_SUBDIR/"
fi

# 6. Licence, and the zip.
cp LICENSE "$DIST_DIR/LICENSE.txt"
zip_name="kelvora-$VERSION-windows-x64.zip"
(cd "$(dirname "$DIST_DIR")" && rm -f "$zip_name" && zip -qr "$zip_name" "$(basename "$DIST_DIR")")
echo "build-windows: $(dirname "$DIST_DIR")/$zip_name"
