// Undo, redo and the cell clipboard.
#include "u_cmped.h"

void Twnd_cmped::ResetUndoHistory() {}
