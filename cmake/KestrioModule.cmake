# One library per module: every .cpp under the module's folder (subfolders included, but not those
# that are modules of their own, listed in EXCLUDE). DEPS are what its headers use, passed on to whoever
# links it; PRIVATE_DEPS what only its sources use. A module without sources is its headers alone.
# Every module shares the one include root (src); scripts/check-includes holds each module to the
# folders it may include.
function(kestrio_module name)
    cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${excluded}/")
    endforeach()
    if(NOT sources)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

include(GoogleTest)

# One test program per module: every *Tests.cpp under tests/<folder>. CTest runs each case on its own,
# so the suite runs in parallel; the cases are listed when CTest starts, with time to spare for a
# sanitized build.
function(kestrio_tests name)
    cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*Tests.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} kestrio_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES)
endfunction()

# Fails the configuration when a program file of the current folder matching the pattern has no target
# of its name: a file left out of the folder's list of programs would silently never build.
function(kestrio_require_targets pattern)
    file(GLOB sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME_WE)
        if(NOT TARGET ${name})
            message(FATAL_ERROR "${source} has no entry in ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt")
        endif()
    endforeach()
endfunction()

# Lays the program `target` out as the control app of an app bundle of its own at `bundle`, beside
# copies of the built host agent and relay in their places: the host admits only the programs of its own
# bundle, so a test or benchmark that talks to the host directly runs as the control app of such a
# bundle. Sets <target>_HOST and <target>_RELAY to the copies' paths.
function(kestrio_bundled_app target bundle)
    set(host ${bundle}/Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost)
    set(relay ${bundle}/Contents/Helpers/KestrioRelay)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME KestrioMCP RUNTIME_OUTPUT_DIRECTORY ${bundle}/Contents/MacOS)
    add_custom_command(OUTPUT ${host} ${relay}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:KestrioHost> ${host}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:KestrioRelay> ${relay}
        DEPENDS KestrioHost KestrioRelay)
    add_custom_target(${target}_helpers DEPENDS ${host} ${relay})
    add_dependencies(${target} ${target}_helpers)
    set(${target}_HOST ${host} PARENT_SCOPE)
    set(${target}_RELAY ${relay} PARENT_SCOPE)
endfunction()
