// Small pieces shared by the road, object and zone panels.
#pragma once

#include "Editor_view.h"

// Sets a panel's guard flag for its lifetime: the panel's change handlers write nothing meanwhile.
class TPanelGuard {
public:
    explicit TPanelGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~TPanelGuard() { flag_ = was_; }
    TPanelGuard(const TPanelGuard&) = delete;
    TPanelGuard& operator=(const TPanelGuard&) = delete;

private:
    bool& flag_;
    bool was_;
};

// The map point of the last mouse event on the view (the last valid one when the mouse was off the map).
inline Vector MouseWorld(const TEditorView& e)
{
    return Vector{e.MouseWorldX, e.MouseWorldY, e.MouseWorldZ};
}
