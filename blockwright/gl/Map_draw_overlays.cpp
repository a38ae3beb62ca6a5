// The overlays of the map view: road network, static objects and zones, drawn in immediate mode with y
// mirrored (their positions are stored with positive rows).
#include <cmath>
#include <cstdlib>

#include "Map_draw.h"
#include "Map_render_overlays.h"

namespace {

// Raised by OverlayLift in z so markers sit above the surface they mark.
Vector Lifted(const Vector& p)
{
    return {p.x, p.y, p.z + OverlayLift};
}

void Vertex(const Vector& p)
{
    gl.glVertex3f(p.x, p.y, p.z);
}

// Red when selected, white otherwise; callers reset white after drawing.
void SelectColour(bool selected)
{
    if (selected)
        gl.glColor3f(1, 0, 0);
    else
        gl.glColor3f(1, 1, 1);
}

// Mirror y, no culling or depth test; blended with the alpha test in the visible pass, flat in the
// picking pass.
void BeginOverlay(bool picking)
{
    // The matrix push is undone by EndOverlay's pop; mirroring y turns the stored positive rows
    // into the view's negative ones.
    gl.glPushMatrix();
    gl.glScalef(1, -1, 1);
    gl.glDisable(GL_CULL_FACE);
    // Depth test off, so overlays show over the cells whatever their depth.
    gl.glDisable(GL_DEPTH_TEST);
    if (picking) {
        gl.glDisable(GL_TEXTURE_2D);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_ALPHA_TEST);
    } else {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glEnable(GL_ALPHA_TEST);
        gl.glAlphaFunc(GL_GREATER, 0);
    }
}

void EndOverlay()
{
    // EndOverlay enables depth test and culling again whatever they were before, and zeroes the
    // polygon offset; blending and the alpha test are left as set.
    gl.glPolygonOffset(0, 0);
    gl.glPopMatrix();
    gl.glEnable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
}

}  // namespace

void TMapRenderer::DrawSelectionCell(int32_t x, int32_t yLow, int32_t z)
{
    // Texture corners for the four corners of each quad.
    static constexpr float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The box lies on its cell's faces and its corners run clockwise seen from inside: seen, it shows both
    // sides and is pulled towards the eye, or it would hide behind its own cell on every level. Its own
    // colours, not the material colour the last lid left. The picking pass keeps the cell's faces in front.
    const bool visible = !flags_.PickingPass;
    // In the picking pass culling and depth offset stay as the faces left them, so the box only
    // wins where it is in front.
    if (visible) {
        gl.glColor3f(1, 1, 1);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glPolygonOffset(-1, -2);
    }
    for (const TSelectionQuad& quad : SelectionBoxQuads(map_, x, yLow, z)) {
        // One entry per quad with its face; the row comes back from yLow: for y = 4, yLow = -5 and
        // |yLow + 1| = 4.
        if (!visible) AddPickingEntry({-1, -1, -1, x, std::abs(yLow + 1), z, quad.Face});
        gl.glBegin(GL_QUADS);
        for (size_t k = 0; k < 4; ++k) {
            gl.glTexCoord2f(tex[k][0], tex[k][1]);
            gl.glVertex3f(quad.Corners[k].x, quad.Corners[k].y, quad.Corners[k].z);
        }
        gl.glEnd();
    }
    if (visible) {
        gl.glPolygonOffset(0, 0);
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

void TMapRenderer::DrawRoads(const TCellRect& rect, const TMapSelections& sel)
{
    const bool picking = flags_.PickingPass;
    const std::vector<TRoadVertex>& nodes = map_.RoadNetwork;
    // Link targets are worked out again when absent or when the node count changed.
    if (!roadTargets_ || roadTargets_->size() != nodes.size()) roadTargets_ = RoadLinkTargets(nodes);
    BeginOverlay(picking);
    for (size_t n = 0; n < nodes.size(); ++n) {
        const TRoadVertex& node = nodes[n];
        // Nodes outside the rectangle are skipped with all their links.
        if (!RoadNodeInRect(node.Position, rect)) continue;
        const Vector at = Lifted(node.Position);
        // Once per link slot: the light and start markers are drawn five times over.
        for (int32_t link : node.Links) {
            if (node.LightInterval != 0 && !picking) {
                // The light's image depends on the node's semaphore side.
                BindEditorImage(node.SemaphoreSide == 0 ? EditorImageLightSideA : EditorImageLightSideB);
                DrawMarkerQuad(at, {-1, 1, 1}, 180);
            }
            if (link >= 0 && size_t(link) < nodes.size()) {
                const Vector target = Lifted(nodes[size_t(link)].Position);
                // In picking the line carries node n's code and the arrow, drawn after, the link
                // target's code: two entries a valid link.
                if (picking)
                    AddPickingEntry({int32_t(n), -1, -1, -1, -1, -1, -1});
                else
                    BindEditorImage(EditorImageRoadArrow);
                gl.glLineWidth(3);
                // The line is drawn untextured; the arrow re-enables texturing.
                gl.glDisable(GL_TEXTURE_2D);
                gl.glBegin(GL_LINES);
                // Black at the node, white at the target: the line's shading shows its direction.
                if (!picking) gl.glColor3f(0, 0, 0);
                Vertex(at);
                if (!picking) gl.glColor3f(1, 1, 1);
                Vertex(target);
                gl.glEnd();
                if (picking) {
                    AddPickingEntry({link, -1, -1, -1, -1, -1, -1});
                } else {
                    gl.glEnable(GL_TEXTURE_2D);
                    SelectColour(link == sel.RoadNode);
                }
                // The arrow sits on the target, turned by the node-to-target angle less 90.
                DrawMarkerQuad(target, {1, 1, 1}, vectorangle(node.Position, nodes[size_t(link)].Position) - 90);
            }
            // A node that no link points to gets the unlinked marker, again once per link slot.
            if (!(*roadTargets_)[n]) {
                if (picking) {
                    AddPickingEntry({int32_t(n), -1, -1, -1, -1, -1, -1});
                } else {
                    BindEditorImage(EditorImageRoadUnlinked);
                    gl.glEnable(GL_TEXTURE_2D);
                    SelectColour(int32_t(n) == sel.RoadNode);
                }
                DrawMarkerQuad(at, {1, 1, 1}, 0);
            }
        }
    }
    EndOverlay();
    // Leaves white current for whatever is drawn next.
    gl.glColor3f(1, 1, 1);
}

void TMapRenderer::DrawStaticObjects(const TMapSelections& sel)
{
    const bool picking = flags_.PickingPass;
    const std::vector<TMapStaticObject>& objects = map_.StaticObjects;
    // Types are looked up again when absent or when the object count changed; an object whose type
    // is not found keeps an empty entry.
    if (!objectTypes_ || objectTypes_->size() != objects.size()) {
        objectTypes_.emplace();
        objectTypes_->reserve(objects.size());
        for (const TMapStaticObject& obj : objects) objectTypes_->push_back(context_.FindObjectType(obj.TypeName));
    }
    BeginOverlay(picking);
    for (size_t i = 0; i < objects.size(); ++i) {
        const TMapStaticObject& obj = objects[i];
        const std::optional<TObjectTypeRef>& type = (*objectTypes_)[i];
        if (picking) {
            AddPickingEntry({-1, int32_t(i), -1, -1, -1, -1, -1});
        } else {
            BindEditorImage(EditorImageUnknownObject);
            // A found type's sprite replaces the unknown-object icon bound just before.
            if (type) gl.glBindTexture(GL_TEXTURE_2D, type->SpriteTexture);
            SelectColour(int32_t(i) == sel.StaticObject);
        }
        // Marker size from the type, or without one, and the context's deltas; rotated by the
        // object's rotation.
        DrawMarkerQuad(Lifted(obj.Position), StaticObjectMarkerSize(type, context_.Deltas()), obj.Rotation);
        gl.glColor3f(1, 1, 1);
    }
    EndOverlay();
}

void TMapRenderer::DrawZones(const TMapSelections& sel)
{
    const bool picking = flags_.PickingPass;
    // Worked out once per scene; BeginScene resets it.
    if (!zoneOrder_) zoneOrder_ = ZoneDrawOrder(map_.MapZones);
    // The outer push saves everything; the pop at the end undoes BeginOverlay and EndOverlay's
    // state changes alike.
    gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
    BeginOverlay(picking);
    gl.glDisable(GL_TEXTURE_2D);
    std::vector<float> ground;
    for (const auto& [zi, ai] : *zoneOrder_) {
        // The order is worked out once per scene; a table changed since then is not read out of bounds.
        if (size_t(zi) >= map_.MapZones.size() || size_t(ai) >= map_.MapZones[size_t(zi)].Areas.size()) continue;
        const TMapZoneArea& area = map_.MapZones[size_t(zi)].Areas[size_t(ai)];
        ground.clear();
        // Ground heights per vertex, used by flat areas, the outline and the vertex points.
        for (const TMapZoneVertex& v : area.Vertices) ground.push_back(ZoneGroundHeight(map_, v));

        if (picking) {
            AddPickingEntry({-1, -1, zi, ai, -1, -1, -1});
        } else {
            const std::array<uint8_t, 4> c = ZoneAreaColour(zi, ai, sel);
            gl.glColor4ub(c[0], c[1], c[2], c[3]);
        }
        // An area with height is drawn as its bottom at the bottom height and a wall strip between
        // bottom and top, culling off within its own attribute push.
        if (ZoneAreaHasHeight(area)) {
            const auto [bottom, top] = ZoneAreaHeights(map_, area);
            gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
            gl.glDisable(GL_CULL_FACE);
            gl.glBegin(GL_POLYGON);
            for (const TMapZoneVertex& v : area.Vertices) gl.glVertex3f(v.x, v.y, bottom);
            gl.glEnd();
            gl.glBegin(GL_QUAD_STRIP);  // not closed back to the first vertex
            for (const TMapZoneVertex& v : area.Vertices) {
                gl.glVertex3f(v.x, v.y, top);
                gl.glVertex3f(v.x, v.y, bottom);
            }
            gl.glEnd();
            gl.glPopAttrib();
        } else {
            gl.glBegin(GL_POLYGON);
            for (size_t k = 0; k < area.Vertices.size(); ++k) gl.glVertex3f(area.Vertices[k].x, area.Vertices[k].y, ground[k]);
            gl.glEnd();
        }

        // Outline black in the visible pass; picking keeps the area's code.
        if (!picking) gl.glColor4f(0, 0, 0, 1);
        gl.glLineWidth(3);
        gl.glBegin(GL_LINE_LOOP);
        for (size_t k = 0; k < area.Vertices.size(); ++k) gl.glVertex3f(area.Vertices[k].x, area.Vertices[k].y, ground[k]);
        gl.glEnd();

        // Points twice as large in picking, which makes vertices easier to hit.
        gl.glPointSize(picking ? 20 : 10);
        gl.glBegin(GL_POINTS);
        for (size_t k = 0; k < area.Vertices.size(); ++k) {
            if (picking) {
                // Each vertex gets its own entry carrying its index, so its point has its own
                // code.
                AddPickingEntry({-1, -1, zi, ai, int32_t(k), -1, -1});
            } else if (zi == sel.Zone && ai == sel.ZoneArea && int32_t(k) == sel.ZoneVertex) {
                gl.glColor4f(1, 0, 0, 1);
            } else {
                gl.glColor4f(0, 0, 0, 1);
            }
            gl.glVertex3f(area.Vertices[k].x, area.Vertices[k].y, ground[k]);
        }
        gl.glEnd();
    }
    EndOverlay();
    gl.glPopAttrib();
}
