# add_host_tool(NAME SOURCES file... [FLAGS flag...] [LIBS flag...]): a program for the
# build machine in a build whose compiler flags are another target's (the DOS build): the
# compiler is called directly, with none of the target's flags; FLAGS are for compiling,
# LIBS for linking. The program is ${CMAKE_CURRENT_BINARY_DIR}/NAME, made by the target
# NAME_tool (a target named as its output would be two rules for one file to Ninja).
# Each source is compiled on its own, so that the compiler's depfile for it names the
# headers it includes and a change to one of them rebuilds the tool.
# The build machine's compiler is HOST_CXX: the DOS build's own compiler unless the
# build names another (the Windows build's is mingw's, which makes no Linux programs).
if(NOT HOST_CXX)
    set(HOST_CXX ${CMAKE_CXX_COMPILER})
endif()
function(add_host_tool name)
    cmake_parse_arguments(tool "" "" "SOURCES;FLAGS;LIBS" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(MAKE_DIRECTORY ${out}.dir)
    set(objects)
    foreach(source ${tool_SOURCES})
        get_filename_component(file ${source} NAME)
        set(object ${out}.dir/${file}.o)
        add_custom_command(OUTPUT ${object}
            COMMAND ${HOST_CXX} -std=c++17 -O1 -Wall -Wextra ${tool_FLAGS}
                    -c ${source} -o ${object} -MD -MF ${object}.d
            DEPENDS ${source}
            DEPFILE ${object}.d
            VERBATIM)
        list(APPEND objects ${object})
    endforeach()
    add_custom_command(OUTPUT ${out}
        COMMAND ${HOST_CXX} ${objects} -o ${out} ${tool_LIBS}
        DEPENDS ${objects}
        COMMENT "Building the host tool ${name}"
        VERBATIM)
    add_custom_target(${name}_tool ALL DEPENDS ${out})
endfunction()
