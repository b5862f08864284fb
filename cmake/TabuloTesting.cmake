# tabulo_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>])
#
# Builds one Qt Test executable and registers it with CTest. Every run gets its own
# temporary settings, data and base folders and the offscreen platform, so tests never
# touch a real profile and can run in parallel.
set(TABULO_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run-test.sh")
set(TABULO_TEST_PCH_SOURCE "${CMAKE_CURRENT_LIST_DIR}/pch.cpp")

function(tabulo_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    # Qt Test defines the test's own folders, so the tests of one folder share a
    # precompiled header of their own.
    string(MAKE_C_IDENTIFIER "${CMAKE_CURRENT_SOURCE_DIR}" dir_id)
    string(MD5 dir_hash "${dir_id}")
    string(SUBSTRING "${dir_hash}" 0 10 dir_hash)
    set(test_pch "tabulo_test_pch_${dir_hash}")
    if(NOT TARGET ${test_pch})
        add_library(${test_pch} OBJECT "${TABULO_TEST_PCH_SOURCE}")
        set_target_properties(${test_pch} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_link_libraries(${test_pch} PRIVATE tabulo_options
            Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Test)
        target_precompile_headers(${test_pch} PRIVATE
            <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtSql/QtSql> <QtTest/QtTest>)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tabulo_options Qt6::Test ${ARG_LIBS})
    tabulo_use_pch(${name} ${test_pch})
    add_test(NAME ${name} COMMAND sh "${TABULO_TEST_RUNNER}" $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        # generous: a loaded two-core machine runs the database suites on both engines side by side
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
