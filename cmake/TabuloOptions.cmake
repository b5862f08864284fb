# Options every target of the project links: language level, warnings, Qt defines,
# the program identity and the precompiled Qt headers.

add_library(tabulo_options INTERFACE)
target_compile_features(tabulo_options INTERFACE cxx_std_20)
target_compile_options(tabulo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Winvalid-pch)
target_compile_definitions(tabulo_options INTERFACE
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# Program identity: title, version numbers and copyright, known to every library.
configure_file("${CMAKE_CURRENT_LIST_DIR}/ProgramInfo.h.in"
    "${CMAKE_BINARY_DIR}/generated/ProgramInfo.h" @ONLY)
target_include_directories(tabulo_options INTERFACE "${CMAKE_BINARY_DIR}/generated")

# One small precompiled header, built once and reused by every target. It holds only the Qt
# headers that most of our sources include anyway (each of them reaches at least two in five
# objects); every source still includes what it uses, so the tree also builds without it
# (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON). Whole modules here made a header of ~300 MB that
# every compile mapped, at more system time than it saved.
add_library(tabulo_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/pch.cpp")
set_target_properties(tabulo_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_link_libraries(tabulo_pch PRIVATE tabulo_options
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport)
target_precompile_headers(tabulo_pch PRIVATE
    <QString>
    <QStringList>
    <QList>
    <QObject>
    <QVariant>)

# tabulo_use_pch(target [pch-target]): reuse precompiled Qt headers.
function(tabulo_use_pch target)
    set(pch tabulo_pch)
    if(ARGC GREATER 1)
        set(pch ${ARGV1})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
    # The reused header was built with these modules; the target must see them too.
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::PrintSupport)
endfunction()

# tabulo_add_library(name [SHARED|STATIC] SOURCES ... ) with options and the shared PCH.
function(tabulo_add_library name)
    cmake_parse_arguments(ARG "SHARED;STATIC" "" "SOURCES" ${ARGN})
    if(ARG_SHARED)
        add_library(${name} SHARED ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_link_libraries(${name} PUBLIC tabulo_options)
    tabulo_use_pch(${name})
endfunction()
