# One interface target carries the compile settings that every target of the project links.
add_library(corvane_settings INTERFACE)
target_compile_options(corvane_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-gnu-zero-variadic-macro-arguments)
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
  target_compile_options(corvane_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    # clang 14 cannot emit the function-type check for some coroutine frames
    # ("Cannot represent a difference across sections").
    -fno-sanitize=function)
  target_link_options(corvane_settings INTERFACE -fsanitize=address,undefined)
endif()
