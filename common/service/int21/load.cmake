# Reads a program's ProgramLoad (its stack bytes and most heap paragraphs) out of a
# first link and writes them as the linker symbols that dos.ld turns into the MZ
# header, so that the header and the source can never disagree.
#   ELF      the first link (its layout is final; only header values are missing)
#   OUT      the linker script to write
#   NM, OBJCOPY
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${ELF} failed")
endif()
if(NOT symbols MATCHES "([0-9a-fA-F]+) [A-Za-z] ProgramLoad\n")
    message(FATAL_ERROR "${ELF} defines no ProgramLoad")
endif()
set(address ${CMAKE_MATCH_1})

# The image is linked at offset 0, so a symbol's address is its offset in the image.
set(image ${OUT}.image)
execute_process(COMMAND ${OBJCOPY} -O binary --only-section=.image ${ELF} ${image}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJCOPY} could not extract the image of ${ELF}")
endif()
math(EXPR offset "0x${address}")
file(READ ${image} bytes OFFSET ${offset} LIMIT 4 HEX)
file(REMOVE ${image})
if(NOT bytes MATCHES "^(..)(..)(..)(..)$")
    message(FATAL_ERROR "ProgramLoad lies outside the image of ${ELF}")
endif()
# struct LoadRequest { uint16_t StackBytes; uint16_t HeapParagraphs; }, little-endian.
math(EXPR stack "0x${CMAKE_MATCH_2}${CMAKE_MATCH_1}")
math(EXPR heap "0x${CMAKE_MATCH_4}${CMAKE_MATCH_3}")

set(text "/* ProgramLoad of ${ELF} */\n__stack_bytes = ${stack};\n__heap_paras = ${heap};\n")
if(EXISTS ${OUT})
    file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUT} "${text}")
endif()
