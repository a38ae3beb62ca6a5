// The map view's drawing: the cells of one level with their selection box and the overlays (roads,
// static objects, zones), for both passes of a frame, and the shadow volumes. Geometry comes from the
// core (Map_render.h, Map_render_overlays.h, Map_shadow.h); this layer only draws it through GL_Lib.
//
// One frame, as the editor's view runs it (the context current, attributes pushed around the scene):
//
//     renderer.BeginScene();                        // empties PickingEntries
//     if (liveAnimations) renderer.AnimateTiles();
//     for (int32_t z = 0; z <= map.MapMaxZ; ++z) renderer.DrawLayer(rect, z);   // rect clamped to the map
//     if (!flags.PickingPass) renderer.DrawShadows(viewRadius);
//
// In the picking pass (flags.PickingPass) everything that can be pointed at is drawn in the flat colour
// of its PickingEntries index, with texturing, blending and the alpha test off; reading back one pixel
// as GL_RGB bytes and PickingIndexFromColour give the index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <functional>
#include <vector>

#include "GL_Tex.h"
#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "Map_render.h"
#include "Map_shadow.h"

// The map's texture pack loaded as textures (one per image), with each image's has-alpha flag. The editor
// puts one into TPlexburyCubeMap::MapTextures. Load and Free call MakeCurrent (when set) right before
// their GL work: a message box shown during a map open can leave another context current.
class TMapGLTexturePack : public TMapTexturePack {
public:
    TMapGLTexturePack() = default;
    explicit TMapGLTexturePack(std::function<void()> makeCurrent) : MakeCurrent(std::move(makeCurrent)) {}
    ~TMapGLTexturePack() override = default;  // the textures die with the context
    bool HasTextures() const override { return !Pack.items.empty(); }
    void Free() override;
    void Load(const std::filesystem::path& packFile) override;
    // Fills AlphaFlags from Pack (after Pack was filled by other means).
    void UpdateAlphaFlags();

    GLTextures Pack;
    std::vector<uint8_t> AlphaFlags;  // per image: 1 when it has alpha
    // Makes the view's context current; the window gives it.
    std::function<void()> MakeCurrent;
};

// The pack of a map when it is a TMapGLTexturePack, else null.
const TMapGLTexturePack* MapGLTextures(const TPlexburyCubeMap& map) noexcept;

// Images of the editor's icon pack (editorobjects.gl2d) by index.
enum TEditorImage : int32_t {
    EditorImageSelection = 0,
    EditorImageRoadArrow = 1,
    EditorImageRoadUnlinked = 2,
    EditorImagePickPlain = 3,
    EditorImageLightSideA = 4,
    EditorImageLightSideB = 5,
    EditorImageUnknownObject = 6,
    EditorImageOverlayBase = 8,
    EditorImagePedestrian = 9,
    EditorImageMaterialFirst = 10,  // 10 + material 0..10
};

class TMapRenderer {
public:
    // Nothing is owned; all must outlive the renderer. flags and view are read at every call.
    TMapRenderer(TPlexburyCubeMap& map, const TMapViewState& view, const TMapViewFlags& flags,
                 const TMapRenderContext& context, const GLTextures& editorTextures);

    // Start of a scene (either pass): empties PickingEntries and forgets what was worked out for the last
    // scene (road link targets, zone order, shadow volumes).
    void BeginScene();
    // Advances the tile animations by the context's clock.
    void AnimateTiles();
    // One level of the rectangle (cells outside the map are left out): walls, lids, the selection box,
    // then the overlays that the flags ask for. Nothing unless the map is Loaded.
    void DrawLayer(const TCellRect& rect, int32_t z);
    // The visible pass's shadows: texturing off, the stencil passes over the shadow volumes of the
    // rectangle around the view's camera (ShadowRectangle), then the shade of the map's ShadowIntensity.
    // Leaves the stencil test, blending and the disabled depth test for the caller's attribute pop.
    void DrawShadows(int32_t viewRadius);
    // Draws the shadow volumes of the rectangle around the camera; builds them on the first call of a
    // scene (both stencil passes draw the same volumes). Nothing without a grid; not drawn unless Loaded.
    void ShadowVolumeCallback(int32_t viewRadius);

    const TPickingTable& PickingEntries() const noexcept { return picking_; }
    // Cell faces go to the GL as runs of quads that share a texture and state, one draw call a run
    // (the default), or one call a face; both give the same pixels. The switch is for tests and benchmarks.
    void SetBatchedFaces(bool batched) noexcept { batchedFaces_ = batched; }
    const TShadowVolumeBuffer& ShadowBuffer() const noexcept { return shadows_; }
    // The window the scene is drawn into, and the pixel a picking pass is read at. With a window, the
    // visible pass leaves out the cell faces and shadow prisms that show nowhere in it, and a picking pass
    // with a pixel the faces that cannot cover the pixel: the pixels and the stencil are those of the full
    // pass whatever is set here.
    void SetViewWindow(const std::optional<TViewWindow>& window, const std::optional<std::array<int32_t, 2>>& pickPixel) noexcept
    {
        window_ = window;
        pickPixel_ = pickPixel;
    }
    // Whether the visible pass leaves out the faces and shadow prisms outside the window (the default); for
    // tests and benchmarks.
    void SetViewCulling(bool cull) noexcept { viewCulling_ = cull; }
    // How many cell faces and shadow prisms the scene left out so far.
    struct TLeftOut {
        size_t Faces = 0, Prisms = 0;
    };
    TLeftOut LeftOut() const noexcept { return leftOut_; }

private:
    // The texture, blending and culling of a face; equal states draw in one run.
    struct TFaceState {
        GLuint Texture = 0;
        bool AlphaBlend = false;
        bool Cull = false;
        bool operator==(const TFaceState&) const = default;
    };
    void DrawLayerCache();
    void DrawBuiltFace(const TBuiltFace& face);
    void DrawPedestrianMark(const TBuiltFace& face);
    TFaceState FaceState(int32_t tile, bool cull) const;
    // Sets what differs from the state the GL holds (everything when it holds none of ours).
    void ApplyFaceState(const TFaceState& state);
    // Draws the pending runs and leaves the current colour that the last face put in would have.
    void FlushBatch();
    TRGB FaceColour(const TBuiltFace& face);
    void DrawSelectionCell(int32_t x, int32_t yLow, int32_t z);
    void DrawMarkerQuad(const Vector& p, const Vector& size, float angle);
    uint32_t AddPickingEntry(const TpickingEntry& entry);
    void BindEditorImage(int32_t index);
    void DrawRoads(const TCellRect& rect, const TMapSelections& sel);
    void DrawStaticObjects(const TMapSelections& sel);
    void DrawZones(const TMapSelections& sel);
    void DrawShadowVolumes();
    TTileAlphaFlags AlphaFlags() const noexcept;

    TPlexburyCubeMap& map_;
    const TMapViewState& view_;
    const TMapViewFlags& flags_;
    const TMapRenderContext& context_;
    const GLTextures& editor_;

    TPickingTable picking_;
    TMapLayerCache cache_;
    bool batchedFaces_ = true;
    std::optional<TViewWindow> window_;
    std::optional<std::array<int32_t, 2>> pickPixel_;
    bool viewCulling_ = true;
    TLeftOut leftOut_;
    TQuadBatch batch_;
    std::vector<GLuint> quadIndices_;  // 0, 1, 2, ... for the longest run so far
    struct TFaceRun {
        size_t FirstVertex = 0, VertexCount = 0;
        TFaceState State;
    };
    // The batch's runs in building order: moving a face across another may change which of two coinciding
    // faces wins the depth test.
    std::vector<TFaceRun> runs_;
    std::optional<TFaceState> glState_;      // what the GL holds, while nothing else changed it
    std::optional<TFaceState> lastFaceState_;  // of the level's last face in building order
    std::optional<TRGB> lastFaceColour_;       // the same face's colour in the visible pass
    TRGB batchColour_{255, 255, 255};       // colour of the last face put into the batch
    TShadowVolumeBuffer shadows_;
    bool shadowsBuilt_ = false;
    std::optional<std::vector<uint8_t>> roadTargets_;
    std::optional<std::vector<std::pair<int32_t, int32_t>>> zoneOrder_;
    std::optional<std::vector<std::optional<TObjectTypeRef>>> objectTypes_;  // per static object
};
