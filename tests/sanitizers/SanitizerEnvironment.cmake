# Sanitizer settings for the tests of an ASan/UBSan build, carried on the tests themselves so that
# a plain `ctest` runs them exactly as CI does.
#
# gtest_discover_tests only knows its tests when ctest runs, and its PROPERTIES cannot carry a
# list such as ENVIRONMENT intact. So a ctest include file, read after the discovered tests, puts
# the settings on every test in the target's test list.
set(QUORVANE_SANITIZER_DIR "${CMAKE_CURRENT_LIST_DIR}")

# abort_on_error: a report ends the process with SIGABRT, which no test can mistake for a pass.
# The leak check is on by default; detect_leaks is left out so that the web view helper's own
# default (WebViewHelperOptions.cpp) holds.
# intercept_tls_get_addr=0: g++ 12's runtime guesses where a loaded library's thread storage
# begins from its address, and reads garbage when the heap puts it 16 bytes past a page boundary;
# the leak check at exit then crashes ("Tracer caught signal 11"), here in up to one host-test
# process in six. That storage is heap memory the thread's TLS vector points to, so the leak
# check still sees what it holds.
set(QUORVANE_ASAN_ENVIRONMENT
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
    "LSAN_OPTIONS=suppressions=${QUORVANE_SANITIZER_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(quorvane_sanitizer_environment target)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sanitizer_environment.cmake")
    file(WRITE "${include_file}"
        "if(${target}_TESTS)\n"
        "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${QUORVANE_ASAN_ENVIRONMENT}\")\n"
        "endif()\n")
    # After gtest_discover_tests' own include file, which defines ${target}_TESTS.
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
