// textures.cpp — the generated Textures, read by the 3D engine and the scenes.
#include "texgen/texgen.h"

Textures textures;
