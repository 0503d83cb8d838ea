# add_host_tool(NAME SOURCES file... [FLAGS flag...]): a program for the build machine
# in a build whose compiler flags are another target's (the DOS build): the compiler is
# called directly, with none of the target's flags. The program is
# ${CMAKE_CURRENT_BINARY_DIR}/NAME, made by the target NAME.
function(add_host_tool name)
    cmake_parse_arguments(tool "" "" "SOURCES;FLAGS" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -O1 -Wall -Wextra ${tool_SOURCES} -o ${out}
                ${tool_FLAGS}
        DEPENDS ${tool_SOURCES}
        COMMENT "Building the host tool ${name}"
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${out})
endfunction()
