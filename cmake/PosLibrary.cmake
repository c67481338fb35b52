# One static library per subsystem. Sources are taken from the library's folders
# so that adding a file needs no edit here.
set(POS_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# With Ninja, automoc reruns only when a file it has already seen changes, so a
# new Q_OBJECT header arriving with a pull was never moc'ed until a clean build.
# When a target's list of files changes, its automoc output is dropped here,
# which makes the next build run automoc again.
function(pos_refresh_automoc name files)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_files.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${files}")
    file(WRITE ${list_file} "${files}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
endfunction()

function(pos_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(all_files ${sources})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # A subsystem whose first sources have not arrived yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  pos_refresh_automoc(${name} "${all_files}")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  target_compile_options(${name} PRIVATE ${POS_WARNINGS})
endfunction()

# One test program per tests/ folder, every *_test.cpp in it.
function(pos_add_test_folder folder)
  cmake_parse_arguments(ARG "GUI" "" "LINKS" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT found)
    return()
  endif()
  string(REPLACE "/" "_" tname "tests_${folder}")
  add_executable(${tname} ${found})
  pos_refresh_automoc(${tname} "${found}")
  if(ARG_GUI)
    target_link_libraries(${tname} PRIVATE pos_test_support_gui)
  else()
    target_link_libraries(${tname} PRIVATE pos_test_support_core)
  endif()
  target_link_libraries(${tname} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  target_compile_options(${tname} PRIVATE ${POS_WARNINGS})
  gtest_discover_tests(${tname}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_HIGHDPI_SCALING=0;TZ=Asia/Seoul;LC_ALL=C.UTF-8"
               TIMEOUT 120)
endfunction()
