# Common settings for every Quorlin target: warnings, sanitizers.

if((QUORLIN_SANITIZE OR QUORLIN_FUZZ) AND QUORLIN_SANITIZE_THREAD)
  message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
endif()

add_library(quorlin_options INTERFACE)
if(WIN32)
  # Wide-character Win32 calls, Windows 10 declarations, no min/max macros.
  target_compile_definitions(quorlin_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0A00 WINVER=0x0A00)
endif()
if(MSVC)
  target_compile_options(quorlin_options INTERFACE /W4 /utf-8)
  if(QUORLIN_WARNINGS_AS_ERRORS)
    target_compile_options(quorlin_options INTERFACE /WX)
  endif()
else()
  target_compile_options(quorlin_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wno-missing-field-initializers)
  if(QUORLIN_WARNINGS_AS_ERRORS)
    target_compile_options(quorlin_options INTERFACE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports std::variant members as "maybe uninitialized" at -O2 (a false positive).
    target_compile_options(quorlin_options INTERFACE -Wno-maybe-uninitialized)
  endif()
  if(QUORLIN_SANITIZE)
    target_compile_options(quorlin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(quorlin_options INTERFACE -fsanitize=address,undefined)
  endif()
  if(QUORLIN_FUZZ)
    # Every module gets libFuzzer's coverage counters and the sanitizers; only the fuzz
    # targets link the fuzzer's own main (tests/fuzz). clang 14 cannot emit the function
    # check's prologue data for split coroutines ("Cannot represent a difference across
    # sections"), so that one check is left out.
    target_compile_options(quorlin_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(quorlin_options INTERFACE -fsanitize=address,undefined)
  endif()
  if(QUORLIN_SANITIZE_THREAD)
    target_compile_options(quorlin_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(quorlin_options INTERFACE -fsanitize=thread)
  endif()
endif()

# quorlin_add_module(<target> SOURCES ... [LIBS ...]): one static library per module.
function(quorlin_add_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC quorlin_options ${ARG_LIBS})
endfunction()
