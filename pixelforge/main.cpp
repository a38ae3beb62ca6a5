#include <cstdio>

int main()
{
    std::fputs("pixelforge: the window is not built yet.\n", stderr);
    return 1;
}
