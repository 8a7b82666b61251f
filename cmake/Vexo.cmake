# Helpers that keep a package, a test, a benchmark or a fuzzer to a few lines.
#
#   vexo_package(platform_text SOURCES utf16.cpp DEPS platform_errors LINK Qt6::Core)
#   vexo_test(platform_text_test SOURCES tests/utf16_test.cpp DEPS platform_text)
#
# DEPS names our own packages (checked by scripts/check-layering.py against the includes);
# LINK names outside libraries. A package without SOURCES is header-only.
# A package with SOURCES is an archive, or with VEXO_SHARED_PACKAGES a shared library; STATIC keeps it
# an archive there too (a package built with hidden symbols, linked whole into a shipped library).

# The packages of platform/ (platform_*, except test support) are compiled into the one shared
# library vexo_platform, so the host, `app` and the plugins share a single copy of its per-thread and
# process state (the current scheduler, affinity checks, the uncaught-error handler); each package
# name stays a target of its own that links vexo_platform, with its own headers, tests and DEPS.
# LIBRARY names another shared library of the platform for a package whose outside libraries most
# programs do not need (the audio player's Qt Multimedia, and with it Gui, Network and D-Bus): it
# links vexo_platform and its DEPS, so the state stays in the one copy.
function(vexo_package name)
  cmake_parse_arguments(P "QT;STATIC" "LIBRARY" "SOURCES;DEPS;LINK" ${ARGN})
  vexo_outside_libraries(P_LINK ${P_LINK})
  if(P_SOURCES AND TARGET vexo_platform AND name MATCHES "^platform_" AND NOT name MATCHES "_testing$")
    set(library vexo_platform)
    if(P_LIBRARY)
      set(library ${P_LIBRARY})
      target_link_libraries(${library} PUBLIC vexo_platform ${P_DEPS})
    endif()
    set(sources "")
    foreach(source IN LISTS P_SOURCES)
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endforeach()
    target_sources(${library} PRIVATE ${sources})
    target_link_libraries(${library} PUBLIC ${P_LINK})
    if(P_QT)
      set_target_properties(${library} PROPERTIES AUTOMOC ON)
    endif()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${library} ${P_DEPS})
  elseif(P_SOURCES)
    set(kind STATIC)
    if(VEXO_SHARED_PACKAGES AND NOT P_STATIC)
      set(kind SHARED)
      set_property(GLOBAL APPEND PROPERTY VEXO_SHARED_PACKAGE_TARGETS ${name})
    endif()
    add_library(${name} ${kind} ${P_SOURCES})
    # No <name>_EXPORTS definition (nothing reads it): the objects stay those of an archive, which
    # ccache then shares between the trees.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
    target_link_libraries(${name} PUBLIC ${P_DEPS} ${P_LINK})
    if(P_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${P_DEPS} ${P_LINK})
  endif()
endfunction()

# The outside libraries of a LINK list as this tree links them: with VEXO_SHARED_PACKAGES, GoogleTest
# and GoogleMock are the one shared copy of both (vexo_gtest).
function(vexo_outside_libraries out)
  set(libraries ${ARGN})
  if(VEXO_SHARED_PACKAGES)
    list(TRANSFORM libraries REPLACE "^GTest::(gtest|gmock)$" vexo_gtest)
    list(REMOVE_DUPLICATES libraries)
  endif()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# LABEL is unit (default: virtual time only), realtime (real threads, loops or processes, no peers),
# widget or integration (real peers), so that `ctest -L unit` runs what virtual time decides alone.
# REALTIME names the tests of a program that run on real threads or loops (a GoogleTest filter,
# "Suite.Test*:Other.*"): they carry the realtime label, the program's others keep LABEL.
# QTTEST builds a QtTest program instead of GoogleTest.
# NATIVE builds a test of a folder without Qt: its main is GoogleTest's own, so it builds in the
# Windows tree too (where every test is one, and runs under CMAKE_CROSSCOMPILING_EMULATOR).
# WIDGET builds a widget test: the main is vexo_widget_test_main (a QApplication on a FakeScheduler)
# and the label widget.
# LOOPBACK_ONLY runs the program (and its listing) in a network namespace of its own with loopback as
# its only interface (scripts/loopback-only.sh), so nothing it or its peers send leaves the machine.
# PROCESSORS is how many cores one of the program's tests keeps busy (real audio engines, a browser),
# so that `ctest -j N` runs no more of them at once than N cores carry; RESOURCE_LOCK names what its
# tests must have to themselves.
# COST orders a long program's tests first, so that `ctest -j N` does not end on them alone.
# A VEXO_TSAN tree runs the tests of the folders in VEXO_TSAN_TEST_FOLDERS only: `tsan_tests` builds
# their programs; the others' programs are left out of the build and register no tests.
# PREFIX goes before the name of each of the program's tests, for a second program built from the
# same tests (the same tests run another way).
# FIXTURE names the CTest fixture (FIXTURES_SETUP of another test) that every test of the program
# needs: files a script makes at test time.
# FILES names the folder of the files a test reads (tests, with its data/ and fuzz/); the test gets it
# as VEXO_TEST_FILES_DIR, an absolute path: __FILE__ is relative to the build tree once ccache rewrites
# paths (CCACHE_BASEDIR), and a test runs in its own binary folder.
function(vexo_test name)
  cmake_parse_arguments(T "QTTEST;QT;LOOPBACK_ONLY;WIDGET;NATIVE"
                        "LABEL;TIMEOUT;FILES;REALTIME;PROCESSORS;RESOURCE_LOCK;COST;PREFIX;FIXTURE"
                        "SOURCES;DEPS;LINK;ENV" ${ARGN})
  vexo_outside_libraries(T_LINK ${T_LINK})
  if(NOT T_LABEL AND T_WIDGET)
    set(T_LABEL widget)
  elseif(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  set(main vexo_test_main)
  if(T_WIDGET)
    set(main vexo_widget_test_main)
  elseif(T_NATIVE OR VEXO_WINDOWS_NATIVE_ONLY)
    set(main GTest::gtest_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(resources "")
  if(T_PROCESSORS)
    list(APPEND resources PROCESSORS ${T_PROCESSORS})
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND resources RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(T_COST)
    list(APPEND resources COST ${T_COST})
  endif()
  if(T_FIXTURE)
    list(APPEND resources FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
  set(registered TRUE)
  if(VEXO_TSAN)
    set(registered FALSE)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(chosen IN LISTS VEXO_TSAN_TEST_FOLDERS)
      if(folder STREQUAL chosen OR folder MATCHES "^${chosen}/")
        set(registered TRUE)
      endif()
    endforeach()
  endif()
  if(registered)
    add_executable(${name} ${T_SOURCES})
    if(VEXO_TSAN)
      add_dependencies(tsan_tests ${name})
    endif()
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  if(T_FILES)
    target_compile_definitions(${name} PRIVATE VEXO_TEST_FILES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${T_FILES}")
  endif()
  if(T_QT OR T_QTTEST)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  set(emulator "")
  if(T_LOOPBACK_ONLY)
    list(APPEND emulator ${PROJECT_SOURCE_DIR}/scripts/loopback-only.sh)
  endif()
  if(T_ENV AND NOT T_QTTEST)
    # gtest_discover_tests flattens list-valued PROPERTIES, which would keep only the first entry of
    # an ENVIRONMENT; the program runs (and is listed) through `cmake -E env` instead.
    list(APPEND emulator ${CMAKE_COMMAND} -E env ${T_ENV})
  endif()
  if(emulator AND CMAKE_CROSSCOMPILING_EMULATOR)
    # The Windows tree's programs still run under wine, inside what is put before them.
    list(APPEND emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  if(emulator)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${emulator})
  endif()
  # Each program lists its tests once it is linked, beside the other links of the build: listed at
  # test time, they were listed one after another before the first test started, which in the
  # sanitizer tree (about a second and a half per large program) took minutes. The Windows tree
  # lists at test time, inside the display and wine prefix that its tests run in.
  set(vexo_discovery POST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    set(vexo_discovery PRE_TEST)
  endif()
  set(prefix "")
  if(T_PREFIX)
    set(prefix TEST_PREFIX ${T_PREFIX})
  endif()
  if(NOT registered)
    target_link_libraries(${name} PRIVATE ${T_DEPS} ${T_LINK})
    if(T_QTTEST)
      target_link_libraries(${name} PRIVATE Qt6::Test)
    else()
      target_link_libraries(${name} PRIVATE ${main})
    endif()
  elseif(T_QTTEST)
    target_link_libraries(${name} PRIVATE ${T_DEPS} ${T_LINK} Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}" ${resources})
  else()
    target_link_libraries(${name} PRIVATE ${T_DEPS} ${T_LINK} ${main})
    if(T_REALTIME)
      gtest_discover_tests(${name} DISCOVERY_MODE ${vexo_discovery} DISCOVERY_TIMEOUT 30 TEST_FILTER "${T_REALTIME}" ${prefix}
                           PROPERTIES LABELS realtime TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen
                           ${resources})
      set(filter TEST_FILTER "-${T_REALTIME}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE ${vexo_discovery} DISCOVERY_TIMEOUT 30 ${filter} ${prefix}
                         PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen
                         ${resources})
  endif()
endfunction()

function(vexo_benchmark name)
  if(NOT VEXO_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;DEPS;LINK" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} ${B_LINK} benchmark::benchmark)
endfunction()

# A libFuzzer target, built only in a VEXO_FUZZ (clang) tree; `ninja fuzzers` builds them all
# and scripts/test.sh runs each for a bounded time.
if(VEXO_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
function(vexo_fuzzer name)
  if(NOT VEXO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;DEPS;LINK" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS} ${F_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()
