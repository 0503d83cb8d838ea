# cmake -DIN=FILE -DOUT=FILE.gz -P gzip.cmake: compresses as Debian keeps man pages and
# changelogs; -n keeps the name and time out, so the same file gives the same bytes.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "gzip ${IN}: ${failed}")
endif()
