# program_table(VAR): writes the scenario engine's program table from the program record
# (add_program) and sets VAR to its sources: one file per program, which takes the
# program's name, DOS file and own texts (Own) from its folder's own_texts.h (each in a file
# of its own, since every program's texts have the same names), and the table of them
# in the record's order. Files are rewritten only when their text changes.
function(program_table var)
    get_property(programs GLOBAL PROPERTY CORE_PROGRAMS)
    get_property(exes GLOBAL PROPERTY CORE_PROGRAM_EXES)
    get_property(dirs GLOBAL PROPERTY CORE_PROGRAM_DIRS)
    set(out ${CMAKE_BINARY_DIR}/program_table)
    set(sources)
    set(declared)
    set(rows)
    foreach(name exe dir IN ZIP_LISTS programs exes dirs)
        set(source ${out}/${name}_texts.cpp)
        file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
// Written by CMake from the program record: @name@'s own texts for the scenario engine.
#include "scenario.h"
#include "@dir@/own_texts.h"

namespace e2e {
extern const ProgramSource ProgramSource_@name@ = {"@name@", "@exe@", Own};
}
]])
        list(APPEND sources ${source})
        string(APPEND declared "extern const ProgramSource ProgramSource_${name};\n")
        string(APPEND rows "    &ProgramSource_${name},\n")
    endforeach()
    set(source ${out}/program_table.cpp)
    file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
// Written by CMake from the program record: every program, in the order of add_program.
#include "scenario.h"

namespace e2e {
@declared@
extern const ProgramSource* const ProgramSources[] = {
@rows@    nullptr,
};
}
]])
    list(APPEND sources ${source})
    set(${var} ${sources} PARENT_SCOPE)
endfunction()
