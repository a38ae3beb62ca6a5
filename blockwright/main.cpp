// Blockwright, the city map editor.
#include "Application.h"
#include "sys_bytes.h"
#include "sys_code_report.h"
#include "sysedit.h"
#include "u_anim.h"
#include "u_cmped.h"

int main(int argc, char** argv)
{
    // Before anything allocates, so that the policy holds for the whole heap.
    const bool heapKept = KeepFreedMemoryMapped();
    auto app = StartPxbApplication(PxbProgram::Blockwright, argc, argv);
    if (!heapKept) DebugLog(u"The heap keeps its own policy: every frame maps fresh pages.");
    QCoreApplication::setApplicationName(QStringLiteral("Blockwright"));
    // The three windows in their order; the main window is shown when the loop starts, and opens the
    // map named on the command line once its view is ready.
    wnd_cmped = new Twnd_cmped;
    wnd_options = new Twnd_options;
    wnd_animeditor = new Twnd_animeditor;
    wnd_cmped->show();
    const int code = app->exec();
    delete wnd_animeditor;
    delete wnd_options;
    delete wnd_cmped;
    return code;
}
