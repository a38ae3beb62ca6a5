// Pixelforge, the texture-pack tool.
#include "Application.h"
#include "u_forge.h"

int main(int argc, char** argv)
{
    // Kept in app until main returns, so it outlives the RunForge call.
    auto app = StartPxbApplication(PxbProgram::Pixelforge, argc, argv);
    return RunForge(QCoreApplication::arguments());
}
