# One interface target carries the compile settings that every target of the project links.
add_library(corvane_settings INTERFACE)
target_compile_options(corvane_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wshadow -Wcast-qual
  -Werror -Wno-gnu-zero-variadic-macro-arguments)
target_compile_definitions(corvane_settings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_STRICT_ITERATORS
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  CORVANE_VERSION_TEXT="${PROJECT_VERSION}"
  CORVANE_UPDATE_BASE_URL="${CORVANE_UPDATE_BASE_URL}")
if(CORVANE_SANITIZE)
  # clang 14 cannot emit the function-type check for coroutine frames ("Cannot represent a
  # difference across sections"), so that one check of -fsanitize=undefined is left out.
  target_compile_options(corvane_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(corvane_settings INTERFACE -fsanitize=address,undefined)
endif()
if(CORVANE_FUZZ)
  # Every library carries the fuzzer's coverage instrumentation and both sanitizers; the fuzz
  # targets link libFuzzer's driver themselves (fuzz/CMakeLists.txt).
  target_compile_options(corvane_settings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(corvane_settings INTERFACE -fsanitize=address,undefined)
endif()
