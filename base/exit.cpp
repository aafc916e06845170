// exit.cpp — the one way out of the program.
#include "base/base.h"
#include "platform/platform.h"

ExitPath exitPath;

namespace {

// A DOS string: line feed before carriage return, then the "$" of the print service.
constexpr char exitWord[] = "dork!\n\r$";

}  // namespace

void fatalExit()
{
    if (exitPath.shutdown != nullptr) {
        exitPath.shutdown();
    }
    dosPrintString(exitWord);
    dosTerminate(0);
}
