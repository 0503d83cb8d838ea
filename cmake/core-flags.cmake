# The flags of the core (common/ without its back-ends, and every program's folder), in
# one place for every build: the host and DOS builds, the fuzzers and the freestanding
# check of the host tests. The core is freestanding: no exceptions, no RTTI, no library,
# no code that runs before the entry.
# No sibling calls: a console line that ends a function must still be a real call, so
# that the run-failure report names that line and not its caller's call.
set(CORE_FLAGS -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-optimize-sibling-calls -Wall -Wextra)
