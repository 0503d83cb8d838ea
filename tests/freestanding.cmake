# Compiles every core source (common/ without its back-ends, keepup/, redater/) for the
# 16-bit freestanding target. Fails on the first source that needs more than that.
file(GLOB sources ${SRC}/common/*.cpp ${SRC}/keepup/*.cpp ${SRC}/redater/*.cpp)
file(MAKE_DIRECTORY ${OUT})
foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(dir ${dir} NAME)
    execute_process(
        COMMAND ${CXX} -std=c++17 -m16 -march=i386 -Os -ffreestanding -fno-exceptions
                -fno-rtti -nostdlib -fno-pie -fno-threadsafe-statics
                -Wall -Wextra -Werror -I${SRC}/common -c ${src} -o ${OUT}/${dir}_${name}.o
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
