# Compiles every core source (common/ without its back-ends, and every program's folder)
# for the 16-bit freestanding target with the DOS build's own flags. Fails on the first
# source that needs more than that.
include(${FLAGS}/core-flags.cmake)
include(${FLAGS}/dos-toolchain.cmake)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
file(GLOB sources ${SRC}/common/*.cpp)
foreach(dir ${PROGRAMS})
    file(GLOB some ${dir}/*.cpp)
    list(APPEND sources ${some})
endforeach()
file(MAKE_DIRECTORY ${OUT})
foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(dir_path ${src} DIRECTORY)
    get_filename_component(dir ${dir_path} NAME)
    execute_process(
        COMMAND ${CXX} -std=c++20 ${DOS_TARGET_FLAGS} ${CORE_FLAGS} -Werror -I${SRC}/common -I${SRC}/common/service
                -I${dir_path} -c ${src} -o ${OUT}/${dir}_${name}.o
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${src} does not build freestanding for the 16-bit target")
    endif()
    list(APPEND objects ${OUT}/${dir}_${name}.o)
endforeach()

# No code may run before the entry (constructors), and nothing may need the host's
# libgcc (64-bit division and the like).
execute_process(COMMAND objdump -h ${objects} OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.(init_array|ctors)")
    message(FATAL_ERROR "the core has global constructors")
endif()
execute_process(COMMAND nm -u ${objects} OUTPUT_VARIABLE undefined)
if(undefined MATCHES "__(u?div|u?mod|mul|ashl|ashr|lshr)di3|__cxa_|_Unwind")
    message(FATAL_ERROR "the core needs runtime helpers: ${undefined}")
endif()
message(STATUS "${CMAKE_ARGV0}: core builds freestanding")
