#include "pictures.h"
Bitmap drawLargePortrait() { Bitmap b; return b; }
Bitmap drawSmallPortrait() { Bitmap b; return b; }
