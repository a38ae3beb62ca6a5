// Wheelsmith, the vehicle sprite tool.
#include "Application.h"
#include "GL_Tex.h"
#include "u_wsm.h"

int main(int argc, char** argv)
{
    auto app = StartPxbApplication(PxbProgram::Wheelsmith, argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("PXB Wheelsmith"));
    // The window opens the file named on the command line when it is first shown.
    wnd_wheelsmith = new Twnd_wheelsmith;
    wnd_wheelsmith->show();
    const int code = app->exec();
    delete wnd_wheelsmith;
    if (code == 0) ShowTexturesLoadedMessage();
    return code;
}
