/* The first link of a program, made only to read its ProgramLoad: the header values
 * do not matter yet and the layout does not depend on them. */
__stack_bytes = 0;
__heap_paras = 0;
