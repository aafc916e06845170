// A shared library under SDL2's file name, libSDL2-2.0.so.0, with none of SDL's functions: found first
// through LD_LIBRARY_PATH it stands for an SDL2 that the program cannot use (unusable_sdl.h).
extern "C" int kradulf6Impostor()
{
    return 0;
}
