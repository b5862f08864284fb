# tabulo_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>])
#
# Builds one Qt Test executable and registers it with CTest. Every run gets its own
# temporary settings, data and base folders and the offscreen platform, so tests never
# touch a real profile and can run in parallel.
set(TABULO_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-test.sh")

# tabulo_register_test(<name> <program> <timeout seconds>)
#
# Registers a built Qt Test program with CTest, run through run-test.sh. A program that passed and
# skipped a test function ends there with 77, which CTest lists as skipped; any failure stays a
# failure, and a program that ran no test function is one (scripts/tests/RunTestSkipTest.sh
# registers stand-in programs this way).
function(tabulo_register_test name program timeout)
    add_test(NAME ${name} COMMAND sh "${TABULO_TEST_RUNNER}" ${program})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} SKIP_RETURN_CODE 77)
endfunction()

function(tabulo_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tabulo_options Qt6::Test ${ARG_LIBS})
    # Every test reuses the program's precompiled Qt headers. Qt Test's per-folder defines
    # (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR) are read by its own headers only, which
    # stay out of the precompiled header, so one header serves every folder (-Winvalid-pch
    # in the options warns should a compiler ever refuse it).
    tabulo_use_pch(${name})
    if(NOT ARG_TIMEOUT)
        # generous: a loaded two-core machine runs the database suites on both engines side by side
        set(ARG_TIMEOUT 600)
    endif()
    tabulo_register_test(${name} $<TARGET_FILE:${name}> ${ARG_TIMEOUT})
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
