/*
 * Draws one level of cube-map cells (walls, lids, selection box and overlays) and the frame's
 * shadow volumes through GL, for both the visible and the picking pass. Each cell's faces are
 * built into cache_, sorted, then either drawn one call a face or appended to batch_ as runs of
 * equal TFaceState that FlushBatch draws at the level's end. glState_ records what the GL holds so
 * ApplyFaceState only changes what differs, and lastFaceState_ and lastFaceColour_ rebuild the
 * state the last face in building order leaves, so both draw modes hand on the same state. In the
 * picking pass each drawn item adds a picking entry whose index becomes its flat colour.
 */
#include "Map_draw.h"

#include <algorithm>
#include <cmath>

#include "GL_Shadow.h"
#include "Map_render_overlays.h"

namespace {

// Indices 0 to 3 draw one face's four vertices as a single quad, indexed the same way as the
// batch's runs.
constexpr GLuint QuadIndices[4] = {0, 1, 2, 3};

void SetColour(const TRGB& c)
{
    // Channels 0, 1 and 2 of the TRGB are passed as the red, green and blue bytes.
    gl.glColor3ub(c[0], c[1], c[2]);
}

}  // namespace

// ---- the map's pack

void TMapGLTexturePack::Free()
{
    // The context is made current before the textures are freed so the deletion reaches the
    // context that holds them; AlphaFlags is emptied with them so no flag outlives its image.
    if (MakeCurrent) MakeCurrent();
    FreeGL2D(Pack);
    AlphaFlags.clear();
}

void TMapGLTexturePack::Load(const std::filesystem::path& packFile)
{
    if (MakeCurrent) MakeCurrent();
    LoadGL2D(Pack, packFile.u16string());
    if (MakeCurrent) MakeCurrent();  // its messages may have left another context current
    // Rebuilt after every load so AlphaFlags has one entry per image of the new pack.
    UpdateAlphaFlags();
}

void TMapGLTexturePack::UpdateAlphaFlags()
{
    // Resizing to the item count also drops the flags of a previous, larger pack.
    AlphaFlags.resize(Pack.items.size());
    for (size_t i = 0; i < Pack.items.size(); ++i) AlphaFlags[i] = Pack.items[i].hasAlpha ? 1 : 0;
}

const TMapGLTexturePack* MapGLTextures(const TPlexburyCubeMap& map) noexcept
{
    // Null both when MapTextures holds another kind of pack and when it holds none.
    return dynamic_cast<const TMapGLTexturePack*>(map.MapTextures.get());
}

// ---- the renderer

TMapRenderer::TMapRenderer(TPlexburyCubeMap& map, const TMapViewState& view, const TMapViewFlags& flags,
                           const TMapRenderContext& context, const GLTextures& editorTextures)
    : map_(map), view_(view), flags_(flags), context_(context), editor_(editorTextures)
{
}

void TMapRenderer::BeginScene()
{
    // Picking indexes restart here, so the colour codes read back from this pass name entries of
    // this pass only.
    picking_.Clear();
    roadTargets_.reset();
    // The road link targets, zone order and object types are worked out again on their first use
    // in the new scene.
    zoneOrder_.reset();
    objectTypes_.reset();
    // Forces the first stencil pass of the new scene to rebuild the shadow volumes.
    shadowsBuilt_ = false;
    leftOut_ = {};
}

void TMapRenderer::AnimateTiles()
{
    ::AnimateTiles(map_, context_.TickCountMs());
}

TTileAlphaFlags TMapRenderer::AlphaFlags() const noexcept
{
    // Without a GL pack there are no flags, so every tile counts as without alpha. With 12 flags
    // and 10 images, the span holds the first 10.
    const TMapGLTexturePack* pack = MapGLTextures(map_);
    if (!pack) return {};
    // Never more flags than images, so a flag always stands for a texture a face can be drawn with.
    return TTileAlphaFlags(pack->AlphaFlags).first(std::min(pack->AlphaFlags.size(), pack->Pack.items.size()));
}

uint32_t TMapRenderer::AddPickingEntry(const TpickingEntry& entry)
{
    // The entry's index becomes the current colour, so the geometry drawn next carries its code.
    const uint32_t index = picking_.Add(entry);
    SetColour(PickingColour(index));
    return index;
}

void TMapRenderer::BindEditorImage(int32_t index)
{
    // A negative or out-of-range index binds texture 0 instead of reading past the editor images.
    const bool known = index >= 0 && size_t(index) < editor_.items.size();
    gl.glBindTexture(GL_TEXTURE_2D, known ? editor_.items[size_t(index)].texture : 0);
}

// Picking draws flat colours: no texture, blend or alpha test may change a code.
static void FlatPickingState()
{
    gl.glDisable(GL_TEXTURE_2D);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_ALPHA_TEST);
}

// The face's colour: its picking code (a new picking entry), the selection tint, or the cell's colour of
// the material view.
TRGB TMapRenderer::FaceColour(const TBuiltFace& face)
{
    // Every call in the picking pass adds an entry, so each drawn face must ask exactly once; the
    // row is recorded as the magnitude of y.
    if (flags_.PickingPass)
        return PickingColour(picking_.Add({-1, -1, -1, int32_t(face.CellPosition.x), int32_t(std::fabs(face.CellPosition.y)),
                                           int32_t(face.CellPosition.z), face.Face}));
    // Outside overlay mode 1 a face is white, or pale green when its cell is inside the selection;
    // mode 1 uses the colour the cell's build put in cache_.
    if (flags_.OverlayMode != 1)
        return view_.IsInsideSelection(face.CellPosition.x, face.CellPosition.y, face.CellPosition.z) ? TRGB{220, 255, 220}
                                                                                                      : TRGB{255, 255, 255};
    return cache_.Colour;
}

void TMapRenderer::DrawBuiltFace(const TBuiltFace& face)
{
    SetColour(FaceColour(face));
    // With no recorded state ApplyFaceState sets texture, blending and culling in full.
    glState_.reset();  // one call a face sets the whole state for each
    ApplyFaceState(FaceState(face.Tile, face.Cull));
    gl.glTexCoordPointer(3, GL_FLOAT, 0, face.TexCoords.data());
    gl.glVertexPointer(3, GL_FLOAT, 0, face.Vertices.data());
    gl.glDrawElements(GL_QUADS, 4, GL_UNSIGNED_INT, QuadIndices);
    // The mark reuses the vertex and texture pointers set just above for this face.
    if (!flags_.PickingPass) DrawPedestrianMark(face);
    gl.glDepthMask(GL_TRUE);
}

// In the material views a pedestrian lid gets the pedestrian icon over its colour, drawn from the face's
// own arrays (the vertex and texture pointers must point at them).
void TMapRenderer::DrawPedestrianMark(const TBuiltFace& face)
{
    // Only lids get the mark, and only in overlay modes 1 and 2.
    if (face.Face != FaceLid || (flags_.OverlayMode != 1 && flags_.OverlayMode != 2)) return;
    // The grid lookup takes z, the row as the magnitude of y, then x, the reverse of the
    // position's field order.
    const Tblock& cell = map_.Grid[size_t(map_.LookupBlock2Index3D(
        int32_t(face.CellPosition.z), int32_t(std::fabs(face.CellPosition.y)), int32_t(face.CellPosition.x)))];
    if (!cell.Pedestrian()) return;
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glEnable(GL_ALPHA_TEST);
    gl.glAlphaFunc(GL_GREATER, 0);
    BindEditorImage(EditorImagePedestrian);
    gl.glDrawElements(GL_QUADS, 4, GL_UNSIGNED_INT, QuadIndices);
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_ALPHA_TEST);
}

// ---- faces in runs

TMapRenderer::TFaceState TMapRenderer::FaceState(int32_t tile, bool cull) const
{
    TFaceState state;
    state.Cull = cull;
    // The picking state keeps only the culling: texture 0 and no blending, as the face is a flat
    // code.
    if (flags_.PickingPass) return state;
    auto editorTexture = [&](int32_t index) {
        return index >= 0 && size_t(index) < editor_.items.size() ? editor_.items[size_t(index)].texture : GLuint(0);
    };
    const TMapGLTexturePack* pack = MapGLTextures(map_);
    // The tile maps to a pack image through TileRemap; a tile or image out of range leaves Texture
    // at 0.
    const int32_t image = tile >= 0 && size_t(tile) < map_.TileRemap.size() ? map_.TileRemap[size_t(tile)] : -1;
    bool alpha = false;
    if (pack && image >= 0 && size_t(image) < pack->Pack.items.size()) {
        state.Texture = pack->Pack.items[size_t(image)].texture;
        alpha = pack->Pack.items[size_t(image)].hasAlpha;
    }
    // Blending is only on in overlay mode 0, the textured view.
    state.AlphaBlend = alpha && flags_.OverlayMode == 0;
    if (flags_.OverlayMode == 1 || flags_.OverlayMode == 2) {
        state.Texture = editorTexture(EditorImageOverlayBase);
        // Mode 2 swaps the overlay base for the material's own image when both exist, e.g.
        // material 3 binds editor image 13.
        if (flags_.OverlayMode == 2 && tile >= 0 && size_t(tile) < map_.TileInfo.size()) {
            const int32_t material = map_.TileInfo[size_t(tile)].Material;
            if (material >= 0 && material <= int32_t(MaterialNames.size()) - 1 &&
                size_t(EditorImageMaterialFirst + material) < editor_.items.size())
                state.Texture = editorTexture(EditorImageMaterialFirst + material);
        }
    }
    return state;
}

// The texture, blending and culling a face of this state is drawn with.
void TMapRenderer::ApplyFaceState(const TFaceState& state)
{
    // All is set when nothing is recorded, after a reset or on the first face.
    const bool all = !glState_.has_value();
    if (flags_.PickingPass) {
        // In picking the flat state is set once; texture and blending are never compared because
        // they stay off.
        if (all) FlatPickingState();
    } else {
        if (all || state.Texture != glState_->Texture) gl.glBindTexture(GL_TEXTURE_2D, state.Texture);
        if (all || state.AlphaBlend != glState_->AlphaBlend) {
            if (state.AlphaBlend) {
                gl.glEnable(GL_BLEND);
                gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                gl.glEnable(GL_ALPHA_TEST);
                gl.glAlphaFunc(GL_GREATER, 0);
            } else {
                gl.glDisable(GL_BLEND);
                gl.glDisable(GL_ALPHA_TEST);
            }
            // In modes 1 and 2 the blend function is left at plain replace whenever this branch
            // runs.
            if (flags_.OverlayMode == 1 || flags_.OverlayMode == 2) gl.glBlendFunc(GL_ONE, GL_ZERO);
        }
    }
    if (all || state.Cull != glState_->Cull) {
        if (state.Cull)
            gl.glEnable(GL_CULL_FACE);
        else
            gl.glDisable(GL_CULL_FACE);
    }
    // Recorded so the next face only changes what differs from this one.
    glState_ = state;
}

void TMapRenderer::FlushBatch()
{
    // An empty batch draws nothing and leaves the current colour as it is.
    if (batch_.Empty()) return;
    // Indexed like the single faces, so the GL splits each quad into the same two triangles.
    const size_t total = batch_.VertexCount();
    // The index array only grows, at least doubling: needing 12 with 8 held gives 16, with entries
    // 8 to 15 filled with their own index.
    if (quadIndices_.size() < total) {
        const size_t old = quadIndices_.size();
        quadIndices_.resize(std::max(total, old * 2));
        for (size_t i = old; i < quadIndices_.size(); ++i) quadIndices_[i] = GLuint(i);
    }
    gl.glEnableClientState(GL_COLOR_ARRAY);
    // Per-vertex colours let faces of one run keep their own picking code or material colour.
    gl.glColorPointer(3, GL_UNSIGNED_BYTE, 0, batch_.Colours.data());
    gl.glTexCoordPointer(3, GL_FLOAT, 0, batch_.TexCoords.data());
    gl.glVertexPointer(3, GL_FLOAT, 0, batch_.Vertices.data());
    for (const TFaceRun& run : runs_) {
        ApplyFaceState(run.State);
        // Offsetting into the shared index array by the run's first vertex makes each index equal
        // its vertex number in the batch.
        gl.glDrawElements(GL_QUADS, GLsizei(run.VertexCount), GL_UNSIGNED_INT, quadIndices_.data() + run.FirstVertex);
    }
    gl.glDisableClientState(GL_COLOR_ARRAY);
    // The current colour is undefined after drawing with a colour array; what follows expects the last
    // face's.
    SetColour(batchColour_);
    gl.glDepthMask(GL_TRUE);
    // glState_ is kept: the GL still holds the last run's state.
    batch_.Clear();
    runs_.clear();
}

void TMapRenderer::DrawLayerCache()
{
    if (cache_.Faces.empty()) return;
    // Texturing only in the visible pass; picking draws flat codes.
    if (!flags_.PickingPass) gl.glEnable(GL_TEXTURE_2D);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glDisable(GL_LIGHTING);
    SortLayerCache(cache_);
    // A face left out still leaves its state and, in the visible pass, its colour: what follows the level
    // is drawn in the last face's. (A picking colour is set again by whatever is drawn next.)
    const auto noteLast = [&](const TBuiltFace& face) {
        lastFaceState_ = FaceState(face.Tile, face.Cull);
        if (!flags_.PickingPass) lastFaceColour_ = FaceColour(face);
    };
    const auto leftOut = [&](const TBuiltFace& face) {
        // Without a window no face is left out.
        if (!window_) return false;
        // A picking pass without a pixel, or a visible pass with culling off, leaves nothing out.
        const bool out = flags_.PickingPass ? pickPixel_ && !window_->MayCover(face.Vertices, (*pickPixel_)[0], (*pickPixel_)[1])
                                            : viewCulling_ && !window_->MayShow(face.Vertices);
        // The bool adds 0 or 1 to the count.
        leftOut_.Faces += out;
        return out;
    };
    if (!batchedFaces_) {
        for (int32_t i : cache_.DrawOrder) {
            const TBuiltFace& face = cache_.Faces[size_t(i)];
            // Noted before the leave-out test so a left-out face can still be the level's last.
            noteLast(face);
            if (leftOut(face)) continue;
            DrawBuiltFace(face);
        }
        return;
    }
    for (int32_t i : cache_.DrawOrder) {
        const TBuiltFace& face = cache_.Faces[size_t(i)];
        noteLast(face);
        if (leftOut(face)) continue;
        // In the visible pass this is the colour noteLast just worked out; in picking FaceColour
        // runs here, so only faces that are drawn add entries.
        const TRGB colour = flags_.PickingPass ? FaceColour(face) : *lastFaceColour_;
        const TFaceState& state = *lastFaceState_;
        // A new run starts whenever the state differs from the last run's: states A, A, B, A give
        // runs of 8, 4 and 4 vertices.
        if (runs_.empty() || runs_.back().State != state) runs_.push_back({batch_.VertexCount(), 0, state});
        batch_.Append(face, colour);
        runs_.back().VertexCount += 4;
        batchColour_ = colour;
        // The batch is flushed before the mark so the mark follows its lid and precedes later
        // faces, the same order as one call a face.
        if (!flags_.PickingPass && face.Face == FaceLid && (flags_.OverlayMode == 1 || flags_.OverlayMode == 2)) {
            FlushBatch();
            gl.glTexCoordPointer(3, GL_FLOAT, 0, face.TexCoords.data());
            gl.glVertexPointer(3, GL_FLOAT, 0, face.Vertices.data());
            DrawPedestrianMark(face);
            glState_.reset();  // the mark changed texture and blending
        }
    }
}

void TMapRenderer::DrawMarkerQuad(const Vector& p, const Vector& size, float angle)
{
    // Texture corners in the corner order MarkerCorners returns.
    static constexpr float tex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const std::array<Vector, 4> corners = MarkerCorners(p, size, angle);
    gl.glBegin(GL_QUADS);
    for (size_t k = 0; k < 4; ++k) {
        gl.glTexCoord2f(tex[k][0], tex[k][1]);
        gl.glVertex3f(corners[k].x, corners[k].y, corners[k].z);
    }
    gl.glEnd();
}

void TMapRenderer::DrawLayer(const TCellRect& rect, int32_t z)
{
    // Nothing is drawn for an unloaded or empty map or a level outside 0 to MapMaxZ.
    if (!map_.Loaded || map_.Grid.empty() || z < 0 || z > map_.MapMaxZ) return;
    const TCellRect r = ClampRectToMap(rect, map_);
    const TTileAlphaFlags alpha = AlphaFlags();
    const bool picking = flags_.PickingPass;
    // Dithering off keeps picking colours exact when read back.
    if (picking) gl.glDisable(GL_DITHER);
    lastFaceState_.reset();
    lastFaceColour_.reset();

    // Walls of the whole rectangle first, then lids; a cell whose four side tiles are all 0 is
    // skipped.
    for (int32_t y = r.Top; y <= r.Bottom; ++y)
        for (int32_t x = r.Left; x <= r.Right; ++x) {
            const Tblock& cell = map_.Grid[size_t(map_.LookupBlock2Index3D(z, y, x))];
            if (FaceTile(cell.Faces[FaceWest]) == 0 && FaceTile(cell.Faces[FaceEast]) == 0 &&
                FaceTile(cell.Faces[FaceNorth]) == 0 && FaceTile(cell.Faces[FaceSouth]) == 0)
                continue;
            // One cell at a time: the cache is cleared, built and drawn, or appended to the batch.
            cache_.Clear();
            BuildSideFaces(map_, cell, x, y, z, alpha, cache_);
            DrawLayerCache();
        }

    for (int32_t y = r.Top; y <= r.Bottom; ++y)
        for (int32_t x = r.Left; x <= r.Right; ++x) {
            const Tblock& cell = map_.Grid[size_t(map_.LookupBlock2Index3D(z, y, x))];
            if (FaceTile(cell.Faces[FaceLid]) == 0 || flags_.HideLids) continue;
            // HideTopLids drops a lid only when this level is its column's top lid level.
            if (flags_.HideTopLids && TopLidLevel(map_, x, y, alpha) == z) continue;
            cache_.Clear();
            BuildLidFace(map_, cell, x, y, z, flags_.OverlayMode, alpha, cache_);
            DrawLayerCache();
        }
    // Pending runs are drawn before the state of the last face is restored.
    FlushBatch();
    // What follows (the selection box) is drawn in the state and colour of the level's last face in
    // building order, as one call a face leaves them, also when that face was left out.
    if (lastFaceState_) ApplyFaceState(*lastFaceState_);
    if (lastFaceColour_) SetColour(*lastFaceColour_);
    // Forgotten because the selection box and overlays change the GL without recording it.
    glState_.reset();

    if (picking) {
        FlatPickingState();
    } else {
        BindEditorImage(EditorImageSelection);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    for (int32_t y = r.Top; y <= r.Bottom; ++y)
        for (int32_t x = r.Left; x <= r.Right; ++x)
            if (view_.IsInsideSelection(float(x), float(y), float(z))) DrawSelectionCell(x, -y - 1, z);
    // Blending back to plain replace for what follows.
    gl.glBlendFunc(GL_ONE, GL_ZERO);

    // Overlays are skipped when hidden, or in picking when NoOverlayPicking is set.
    if (!flags_.ShowOverlays || (flags_.NoOverlayPicking && picking)) return;
    const TMapSelections sel = context_.Selections();
    if (flags_.OverlayMask & OverlayRoads) DrawRoads(r, sel);
    if (flags_.OverlayMask & OverlayStaticObjects) DrawStaticObjects(sel);
    if (flags_.OverlayMask & OverlayZones) DrawZones(sel);
}

// ---- shadows

void TMapRenderer::DrawShadows(int32_t viewRadius)
{
    gl.glDisable(GL_TEXTURE_2D);
    // Forces a rebuild for this frame even if an earlier frame built volumes.
    shadowsBuilt_ = false;
    // The callback runs once for each stencil pass.
    RenderStencilShadows([&] { ShadowVolumeCallback(viewRadius); });
    DrawShadowShade(map_.MapData.ShadowIntensity);
}

void TMapRenderer::ShadowVolumeCallback(int32_t viewRadius)
{
    if (map_.Grid.empty()) return;
    // Both stencil passes of a frame see the same volumes, so they are built once.
    if (!shadowsBuilt_) {
        shadows_.Clear();
        BuildShadowVolumes(map_, shadows_, ShadowRectangle(map_, view_.CameraX, view_.CameraY, viewRadius));
        if (window_ && viewCulling_) {
            const size_t built = shadows_.Vertices.size();
            LeaveOutPrismsOutside(shadows_, *window_);
            // Prisms left out are counted from how far the buffer shrank.
            leftOut_.Prisms += (built - shadows_.Vertices.size()) / (ShadowPrismQuads.size() * 3);
        }
        shadowsBuilt_ = true;
    }
    DrawShadowVolumes();
}

void TMapRenderer::DrawShadowVolumes()
{
    if (!map_.Loaded || shadows_.Vertices.empty()) return;
    // Whole quads per call, and never a count or first index beyond GLsizei.
    constexpr size_t MaxVerticesPerDraw = size_t(1) << 28;
    // Rounded down to whole quads: 10 vertices draw 8.
    const size_t total = shadows_.VertexCount() / 4 * 4;
    // Chunks of 2^28 vertices, a multiple of 4 that fits GLsizei.
    for (size_t first = 0; first < total; first += MaxVerticesPerDraw) {
        const size_t count = std::min(MaxVerticesPerDraw, total - first);
        // The array is re-pointed three floats a vertex ahead, so each chunk draws from index 0.
        gl.glInterleavedArrays(GL_V3F, 0, shadows_.Vertices.data() + first * 3);
        gl.glDrawArrays(GL_QUADS, 0, GLsizei(count));
    }
}
