#include <cstdio>

int main()
{
    std::fputs("blockwright: the window is not built yet.\n", stderr);
    return 1;
}
