# How the ThreadSanitizer build runs its test programs: with address-space randomisation off for
# the program (see no-aslr.sh) and TSAN_OPTIONS on each test, so that the first report fails the
# test and `ctest` alone runs them as CI does. Outside that build both are no-ops.
set(quorvane_tsan_test_properties "")
if(QUORVANE_SANITIZE MATCHES "thread")
    set(quorvane_tsan_test_properties ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
endif()

function(quorvane_run_under_tsan target)
    if(NOT QUORVANE_SANITIZE MATCHES "thread")
        return()
    endif()
    set(launcher "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/no-aslr.sh")
    get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
    if(emulator)
        list(PREPEND emulator "${launcher}")
    else()
        set(emulator "${launcher}")
    endif()
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
endfunction()
