/*
 * Wraps angles, builds the editor's projection and modelview matrices from the view state's camera
 * fields, and maps window positions back onto the map. A mouse position goes from widget pixels to
 * framebuffer pixels (WidgetToFramebufferPixel), then through the inverse of projection times
 * modelview (UnProjectPoint). AcceptScreenToWorld then accepts or replaces the resulting point,
 * while ApplyPickEntry turns a picked entry into hover or selection changes. EditorModelviewMatrix
 * may write CameraTilt back into the view, and AcceptScreenToWorld keeps LastValidMouseWorld
 * between calls.
 */
#include "Editor_view.h"

#include <cmath>
#include <utility>

#include "Game_Map.h"
#include "sys_code.h"

float WrapAngle360(float angle)
{
    // NaN and infinities come back unchanged, since the loops would never end on an infinity. Any
    // other result lies in [0, 360], and 360 itself stays: -30 gives 330, 725 gives 5.
    if (!std::isfinite(angle)) return angle;
    // Past a few thousand turns a float no longer changes by 360 at every step; reduce first so the
    // loops below run at most once or twice.
    if (std::fabs(angle) > 360.0f * 4096) angle = std::fmod(angle, 360.0f);
    while (angle < 0) angle += 360;
    while (angle > 360) angle -= 360;
    return angle;
}

std::u16string ExtractFileBaseName(std::u16string_view fileName)
{
    return ExtractBareFileName(fileName);
}

// ---- camera and projection

namespace {

constexpr double DegToRad = 0.017453292519943295;

Matrix IdentityMatrix()
{
    Matrix m;
    matrixtranslation(m, 0, 0, 0);
    return m;
}

// glRotatef(degrees, 0, 0, 1).
Matrix RotationZ(double degrees)
{
    // Only the upper-left 2 x 2 block is set, column-major: at 90 degrees c is 0 and s is 1, so
    // the x axis turns onto the y axis.
    Matrix m = IdentityMatrix();
    const double a = degrees * DegToRad;
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    return m;
}

// m := m x x, as the GL matrix commands compose (x acts first on a point).
void PostMultiply(Matrix& m, const Matrix& x)
{
    matrixmultiply(x, m, m);
}

}  // namespace

Matrix EditorProjectionMatrix(int32_t width, int32_t height)
{
    // A zero height would divide by zero in the aspect ratio; width 800 with height 0 gives aspect
    // 800.
    if (height < 1) height = 1;
    Matrix m = IdentityMatrix();
    matrixperspective(m, ViewFieldOfView, float(width) / float(height), ViewNearPlane, ViewFarPlane);
    return m;
}

Matrix EditorModelviewMatrix(TMapViewState& view)
{
    // At exactly -90 the eye below lies at (0, 0, -d), parallel to the up vector (0, 0, 1), and
    // lookat has no defined frame. The nudge is stored in the view.
    if (view.CameraTilt == -90.0f) view.CameraTilt = -90.1f;
    Matrix m = IdentityMatrix();
    // Steps compose so the last one acts first on a point: camera position to origin, yaw, lookat,
    // back 10, then this 180-degree roll for tilts past the vertical.
    if (view.CameraTilt >= 270 || view.CameraTilt < -90) PostMultiply(m, RotationZ(180));
    Matrix step;
    matrixtranslation(step, 0, 0, -10);
    PostMultiply(m, step);
    const double t = double(view.CameraTilt) * DegToRad;
    const double d = view.CameraDistance;
    // The eye circles in the y-z plane at CameraDistance: tilt 0 puts it at (0, d, 0), tilt 90 at
    // (0, 0, d).
    const Vector eye{0, static_cast<float>(std::cos(t) * d), static_cast<float>(std::sin(t) * d)};
    matrixlookat(step, eye, Vector{0, 0, 0}, Vector{0, 0, 1});
    PostMultiply(m, step);
    PostMultiply(m, RotationZ(view.CameraYaw));
    matrixtranslation(step, -view.CameraX, -view.CameraY, 0);
    PostMultiply(m, step);
    return m;
}

TCellRect EditorViewRectangle(const TEditorView& editor, const TPlexburyCubeMap& map)
{
    return ClampRectToMap(MapViewRectangle(editor.View.CameraX, editor.View.CameraY, editor.ViewRadius), map);
}

// ---- from the window to the map

bool InvertMatrix4(const std::array<double, 16>& m, std::array<double, 16>& inverse)
{
    // Rows of [m | I]; element (row r, column c) of a column-major matrix is at c * 4 + r.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    }
    // Gauss-Jordan with partial pivoting: the largest magnitude in the column is taken as pivot.
    // An exactly zero pivot means the matrix is singular, and inverse is left untouched.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (a[pivot][col] == 0) return false;
        if (pivot != col) std::swap(a[pivot], a[col]);
        const double p = a[col][col];
        for (double& v : a[col]) v /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inverse[c * 4 + r] = a[r][c + 4];
    return true;
}

bool UnProjectPoint(double wx, double wy, double wz, const Matrix& modelview, const Matrix& projection,
                    const std::array<int32_t, 4>& viewport, double& x, double& y, double& z)
{
    x = y = z = 0;
    // projection x modelview in double.
    std::array<double, 16> pm{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(projection[k * 4 + r]) * double(modelview[c * 4 + k]);
            pm[c * 4 + r] = sum;
        }
    std::array<double, 16> inv{};
    if (!InvertMatrix4(pm, inv)) return false;
    // A zero width or height would divide by zero below.
    if (viewport[2] == 0 || viewport[3] == 0) return false;
    // Window coordinates become normalised device coordinates in [-1, 1]: with viewport (0, 0,
    // 800, 600), wx 400 maps to 0 and depth wz 0 maps to -1.
    const double in[4] = {2 * (wx - viewport[0]) / viewport[2] - 1, 2 * (wy - viewport[1]) / viewport[3] - 1,
                          2 * wz - 1, 1};
    double out[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) out[r] += inv[k * 4 + r] * in[k];
    // A zero w has no finite point; x, y and z stay 0.
    if (out[3] == 0) return false;
    x = out[0] / out[3];
    y = out[1] / out[3];
    z = out[2] / out[3];
    return true;
}

Vector AcceptScreenToWorld(TEditorView& editor, double ox, double oy, double oz)
{
    const Vector p{static_cast<float>(ox), static_cast<float>(-oy), static_cast<float>(oz)};
    // Depth is accepted only strictly between 0 and 8. Otherwise the last accepted point is
    // returned if its x and y are both positive, else the rejected point itself.
    const bool valid = oz > 0 && oz < 8;
    editor.MouseWorldValid = valid ? 1 : 0;
    if (valid) {
        editor.LastValidMouseWorld = p;
        return p;
    }
    if (editor.LastValidMouseWorld.x > 0 && editor.LastValidMouseWorld.y > 0) return editor.LastValidMouseWorld;
    return p;
}

bool WidgetToFramebufferPixel(int32_t x, int32_t y, double devicePixelRatio, int32_t deviceWidth,
                              int32_t deviceHeight, int32_t& column, int32_t& row)
{
    column = row = 0;
    if (!(devicePixelRatio > 0)) devicePixelRatio = 1;
    // Ratio 2 and x 10.7 give column 21. Rows are flipped to count from the bottom: with height
    // 600, cy 0 becomes row 599.
    const double cx = std::floor(x * devicePixelRatio);
    const double cy = std::floor(y * devicePixelRatio);
    if (cx < 0 || cy < 0 || cx >= deviceWidth || cy >= deviceHeight) return false;
    column = static_cast<int32_t>(cx);
    row = deviceHeight - 1 - static_cast<int32_t>(cy);
    return true;
}

TPickOutcome ApplyPickEntry(TEditorView& editor, const TpickingEntry* entry, bool zoneModeDown)
{
    TPickOutcome out;
    // A null or non-face entry clears the hover. A face entry moves the hover and never touches
    // the selection.
    editor.HoverValid = entry != nullptr && entry->IsCellFace();
    if (entry == nullptr) return out;
    if (entry->IsCellFace()) {
        editor.HoverX = entry->XOrArea;
        editor.HoverY = entry->YOrVertex;
        editor.HoverZ = entry->Z;
        editor.HoverFace = entry->Face;
        out.HoverChanged = true;
        return out;
    }
    // Non-face entries count only while dragging with a button other than the right.
    if (!editor.Dragging || editor.LastButton == ButtonRight) return out;
    // -1 means none, and re-picking the already selected object reports nothing. Zones, by
    // contrast, are reported on every pick.
    if (entry->StaticObject != -1 && entry->StaticObject != editor.Selected.StaticObject) {
        editor.Selected.StaticObject = entry->StaticObject;
        out.ObjectPicked = true;
    }
    if (entry->RoadNode != -1 && entry->RoadNode != editor.Selected.RoadNode) {
        editor.Selected.RoadNode = entry->RoadNode;
        out.RoadNodePicked = true;
    }
    if (entry->Zone != -1) {
        // The move tool grabs the vertex pressed on; while it drags, the vertex under the pointer is the
        // grabbed one itself and must not change the selection.
        const bool atPress = editor.PickMouseX == editor.DragAnchorX && editor.PickMouseY == editor.DragAnchorY;
        if (zoneModeDown && editor.EditTool == ToolDraw && editor.EditSubTool == SubToolMove && !atPress) return out;
        out.ZonePicked = true;
        out.Zone = entry->Zone;
        out.Area = entry->XOrArea;
        out.Vertex = entry->YOrVertex;
    }
    return out;
}
