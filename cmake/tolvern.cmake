# One static library per folder: every .cpp directly in the folder belongs to it.
function(tolvern_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// This folder has no code yet.\n")
    endif()
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test program per *_test.cpp file, so a module's tests build and run on their own.
# A program whose source starts threads (std::thread, std::async, THREAD_Create, the platform's
# CreateThread, or the program's WinMain with its game thread) gets the ctest label "threads" and
# belongs to the target threaded_tests: CI runs these under ThreadSanitizer. Programs named in
# NOT_UNDER_TSAN (their base name) start threads but take too long under it, or measure timing
# that its slowed threads cannot keep (the shot's sound against the audio device's output): they
# get no label.
set(TOLVERN_THREAD_REGEX "std::thread|std::jthread|std::async|THREAD_Create|CreateThread|WinMain")
set(TOLVERN_TEST_ENV "TZ=UTC;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
function(tolvern_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;NOT_UNDER_TSAN" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gtest_main GTest::gmock)
    file(READ ${t} source)
    set(labels nothreads)
    if(base IN_LIST ARG_NOT_UNDER_TSAN)
      set(labels "")
    elseif(source MATCHES "${TOLVERN_THREAD_REGEX}")
      set(labels threads)
      set_property(GLOBAL APPEND PROPERTY TOLVERN_THREADED_TESTS ${exe})
    endif()
    # The environment comes through `env` as the tests' launcher: a list-valued ENVIRONMENT
    # property does not survive the test discovery (its items become separate arguments and
    # shift every property after them).
    set_property(TARGET ${exe} PROPERTY CROSSCOMPILING_EMULATOR env ${TOLVERN_TEST_ENV})
    if(labels)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 LABELS ${labels})
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
    endif()
  endforeach()
endfunction()
