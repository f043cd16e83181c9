# Warnings and defines shared by every target of the project.
add_library(nd_options INTERFACE)
target_compile_options(nd_options INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wold-style-cast -Woverloaded-virtual)
target_compile_definitions(nd_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(ND_SANITIZE)
  target_compile_options(nd_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(nd_options INTERFACE -fsanitize=address,undefined)
endif()
if(ND_BUILD_FUZZ)
  # Instrument the core for coverage; the fuzz targets add the driver.
  target_compile_options(nd_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(nd_options INTERFACE -fsanitize=address,undefined)
endif()

# nd_add_test(NAME name SOURCES ... [GUI] [LIBS ...] [LAUNCHER command ...])
# Core tests link only the core and carry the CTest label "core"; GUI tests
# run on the offscreen platform. A launcher runs the test inside it (a
# session bus of its own, for example).
function(nd_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;LAUNCHER" ${ARGN})
  if(T_GUI AND ND_CORE_ONLY)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE nd_options Qt6::Test ${T_LIBS})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE nimbledesk_gui)
    set(label gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE nimbledesk_core)
    set(label core)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  if(T_LAUNCHER)
    add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${label} TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ND_SOURCE_DIR=${PROJECT_SOURCE_DIR};ND_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
