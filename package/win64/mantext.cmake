# cmake -DIN=PAGE.1 -DOUT=PAGE.TXT -P mantext.cmake: a manual page as plain text for the
# Windows release, in printable ASCII (no overstrikes, no escapes) at 80 columns, with
# LF line ends (mkzip writes them as CR LF). The C locale keeps the bytes the same on
# every build machine.
find_program(GROFF groff REQUIRED)
set(ENV{LC_ALL} C)
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -P-o -rLL=78n ${IN}
                OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "groff ${IN}: ${failed}")
endif()
