// The view's mouse handlers.
#include "u_cmped.h"

void Twnd_cmped::Panel1MouseMove(int32_t x, int32_t y)
{
    // The next frame's picking pass reads the pixel under the mouse.
    Editor.PickMouseX = x;
    Editor.PickMouseY = y;
    Editor.PickMouseSeen = true;
}
