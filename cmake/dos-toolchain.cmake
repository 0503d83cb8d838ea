# The 16-bit DOS target: the host's GCC and binutils making 16-bit real-mode code
# (32-bit instructions with operand prefixes, so a 386 or later), with no library. Used
# by the preset dos; common/service/int21/ writes the executables.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# Nothing can be linked before the DOS link script is given, so the compiler checks
# build libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(DOS_TARGET_FLAGS -m16 -march=i386 -Os -ffreestanding -fno-pie
    -fno-asynchronous-unwind-tables -fno-stack-protector -nostdlib)
list(JOIN DOS_TARGET_FLAGS " " flags)
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_ASM_FLAGS_INIT "${flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--nmagic -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
