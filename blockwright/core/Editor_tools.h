// Block editing: the tools that change cells.
#pragma once

#include <cstdint>

// The default tiles of the settings window; -1 where none is chosen.
struct TDefaultTiles {
    int32_t Road = -1, Field = -1, Wall = -1, Pavement = -1, Water = -1, Fence = -1;
};
