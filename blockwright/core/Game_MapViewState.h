// The editor's view of a map: the camera of the 3D view and the selected box of cells. The editor
// window owns one; the map file stores and restores it (chunk EDIT).
#pragma once

#include <cstdint>

class TPlexburyCubeMap;

class TMapViewState {
public:
    // The point looked at (world y is minus the row), a height kept with the map but not drawn,
    // turn and tilt in degrees, and the signed eye distance.
    float CameraX = 64, CameraY = -64, CameraZ = 5;
    float CameraYaw = 0, CameraTilt = -89, CameraDistance = -10;

    // Two opposite corner cells of the selected box, both inclusive, not necessarily ordered.
    int32_t SelStartX = 0, SelStartY = 0, SelStartZ = 0;
    int32_t SelEndX = 0, SelEndY = 0, SelEndZ = 0;

    void SetSelectionStart(int32_t x, int32_t y, int32_t z) noexcept;
    void SetSelectionEnd(int32_t x, int32_t y, int32_t z) noexcept;
    // Each corner value clamped into 0..the map's maximum on its axis.
    void ClampSelection(const TPlexburyCubeMap& map) noexcept;
    // On each axis the start becomes the smaller and the end the larger value.
    void NormalizeSelection() noexcept;
    // A cell position as the drawing holds it (column, minus the row, level): true when the rounded
    // values (ties to even; the absolute value for y) lie within the box.
    bool IsInsideSelection(float x, float y, float z) const noexcept;
};
