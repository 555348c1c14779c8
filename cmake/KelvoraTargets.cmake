# Warnings are errors for the project's own code.
function(kelvora_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
  if(KELVORA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(KELVORA_FUZZ)
    # Coverage feedback for libFuzzer in every project target; the fuzz targets add the
    # fuzzer's own main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# Records only the shared libraries the target calls (GNU ld): kelvora_core brings the
# document engines (MuPDF's helpers, Poppler, Tesseract, OpenCV, libzip, libgsf) along for
# the worker, and the window process must not load them at start-up. On Windows an import
# is made per called function anyway.
function(kelvora_lean_link target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE LINKER:--as-needed)
  endif()
endfunction()
