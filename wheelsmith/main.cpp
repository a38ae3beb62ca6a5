#include <cstdio>

int main()
{
    std::fputs("wheelsmith: the window is not built yet.\n", stderr);
    return 1;
}
