/*
 * Wraps glutInit in std::call_once, so threads arriving together wait until the first call has
 * finished.
 */
#include "model/gl/GlutInit.h"

#include <GL/glut.h>

#include <mutex>

namespace Tessera {

void InitGlutOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int argc = 1;
        char name[] = "orrery";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
    });
}

} // namespace Tessera
