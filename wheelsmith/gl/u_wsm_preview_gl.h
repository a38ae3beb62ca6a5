// The preview's drawing: its GL state, the background tile, the textures of the clean vehicle (with the
// door states laid over it) and the turret, and the scene. Every call goes through the table `gl`; the
// caller makes the view's context current first.
#pragma once

#include <filesystem>

#include "GL_Lib.h"
#include "img_image32.h"
#include "u_wsm_model.h"
#include "u_wsm_preview.h"

// The tile drawn when resources/bg.png is missing or unreadable: a plain grey.
TImage32 BuiltInBackgroundTile();

struct TPreviewSceneInput {
    int Width = 0, Height = 0;              // the panel in logical pixels (pan and zoom)
    int DeviceWidth = 0, DeviceHeight = 0;  // the viewport
    float Scale = 1;                        // SpriteScaleOf the scale edit
    bool Rotate = false;                    // "rotate view"
    bool ShowDummies = true;                // "Dummies"
    int Selected = -1;                      // the dummy list's selection
};

class TPreviewGL {
public:
    // Texture names; 0 until first used.
    GLuint SpriteTexture = 0;
    GLuint TurretTexture = 0;
    GLuint BackgroundTexture = 0;

    void InitGLState();
    // From the picture file, or BuiltInBackgroundTile (with a DebugLog line) when it cannot be read.
    void LoadBackground(const std::filesystem::path& file);
    // ShowroomPanelResize: viewport and projection.
    void Resize(const TPreviewState& state, const TPreviewSceneInput& in);
    void DrawScene(const TPreviewState& state, const TVehicleModel& model, const TPreviewSceneInput& in);

    // rebuildgldisplaytexture: slots 0 and 1 uploaded whole, then the overlays; SpriteLoaded turns true.
    // Nothing before the model has a sheet.
    void RebuildDisplayTextures(TPreviewState& state, const TVehicleModel& model, const TDoorBars& bars);
    // btn_redrawcleanClick: the slots of OverlayPlan written at their rectangles.
    void RedrawOverlays(const TVehicleModel& model, const TDoorBars& bars);

    void Free();

private:
    void UploadWhole(GLuint& name, const TVehicleModel& model, int slot);
};

// DrawDummyQuad: the square from -1 to 1 with both diagonals, as one line loop.
void DrawDummyQuad();
