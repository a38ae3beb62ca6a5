// What the road, object and zone commands do to the map, without the window: the road network's nodes
// and links, the static objects with their crate pickups, and the zones with their areas. Selection
// numbers outside their array count as none everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Editor_navigation.h"  // FindNearestRoadNode
#include "Game_Databases.h"
#include "Game_Map.h"

class TMapViewState;

// ---- numbers typed into the panels

// The integer in text clamped into lo..hi; 0 (clamped) for text that is no integer.
int32_t ClampedIntText(std::u16string_view text, int32_t lo, int32_t hi);
// The float in text; 1.0 for text that is no number.
float ZoneFloatText(std::u16string_view text);

// ---- roads

bool IsRoadNode(const TPlexburyCubeMap& map, int32_t index) noexcept;

// "Create Node": appends a node of type 1 without links at position; returns its index.
int32_t CreateRoadNode(TPlexburyCubeMap& map, const Vector& position);
// "Create new connection here": appends a node at position of the selected node's type; the selected
// node's first free link slot then points to it. Returns the new node's index when it was linked (it
// becomes the selection), nothing when it was left unlinked (all five slots used) or no node is
// selected (then nothing is appended either).
struct TConnectResult {
    bool Appended = false;
    std::optional<int32_t> Linked;
};
TConnectResult ConnectNewRoadNode(TPlexburyCubeMap& map, int32_t selected, const Vector& position);
// "Connect with this node": the selected node's first free slot := the node nearest to point (-1 when
// none lies within 0.5), unless that is the selected node itself. True when a slot was written.
bool ConnectRoadNodeTo(TPlexburyCubeMap& map, int32_t selected, const Vector& point);
// "Delete Node": links to it become -1, links above it drop by one. False when index names no node.
bool DeleteRoadNode(TPlexburyCubeMap& map, int32_t index);
// "Align node": x and y to the centre of the cell column (trunc + 0.5). False without the node.
bool AlignRoadNode(TPlexburyCubeMap& map, int32_t index);
// The road panel's values written to a node: the interval clamped to 0..255; a type or side outside
// 0..1 (nothing chosen) keeps the stored one.
void SetRoadNodeParams(TRoadVertex& node, std::u16string_view intervalText, int32_t type, int32_t side);

// ---- static objects

bool IsStaticObject(const TPlexburyCubeMap& map, int32_t index) noexcept;
// "Add object": an object of type (its InternalId as the name field, cut at 33 bytes) at position,
// turned by rotation degrees, without pickup; returns its index.
int32_t AddStaticObject(TPlexburyCubeMap& map, const TObjectType& type, const Vector& position, float rotation);
// "Delete object": false when index names no object.
bool DeleteStaticObject(TPlexburyCubeMap& map, int32_t index);
// The crate-pickup box's item for a stored pickup: the entry whose id equals the text ("null" and ""
// show "None"); -1 (no selection) for an id the list lacks.
int32_t CratePickupIndex(const TCratePickupList& list, const TNameField& pickup);
// The pickup box's item written to the object: its id, "null" for "None". A choice outside the list
// (no selection) keeps the stored text.
void SetCratePickup(TMapStaticObject& object, const TCratePickupList& list, int32_t item);
// The amount clamped to 0..65535.
void SetObjectAmount(TMapStaticObject& object, std::u16string_view amountText);

// ---- zones

inline constexpr int32_t ZoneTypeCount = 6;
bool IsZone(const TPlexburyCubeMap& map, int32_t zone) noexcept;
bool IsZoneArea(const TPlexburyCubeMap& map, int32_t zone, int32_t area) noexcept;

// The rectangle of the selection's columns (its min and max corners), inset by 0.05 of a cell, with
// both Z limits z.
TMapZoneArea ZoneAreaFromSelection(const TMapViewState& view, uint16_t z);
// "Add Zone": "new zone #<index>", type ZT_TrafficZone, one area from the selection at the column's
// TopSolidLevel at the selection's start (0 for a column without a solid cell); not shown. Returns its index.
int32_t AddZone(TPlexburyCubeMap& map, const TMapViewState& view);
// "delete": false when zone names none. Writes "%d %d max %d" per moved zone to DebugLog.
bool DeleteZone(TPlexburyCubeMap& map, int32_t zone);
// "+ Add": one more area from the selection, Z 0. False without the zone.
bool AddZoneArea(TPlexburyCubeMap& map, int32_t zone, const TMapViewState& view);
enum class TDeleteAreaResult { Nothing, LastArea, Deleted };
// "- Delete": the zone's only area is refused (LastArea).
TDeleteAreaResult DeleteZoneArea(TPlexburyCubeMap& map, int32_t zone, int32_t area);

// The zone editors' texts.
struct TZoneEditTexts {
    int32_t ZoneType = -1;  // item of the type box; -1 for a type outside 0..5
    std::u16string Name, Text, Audio, PusherVector, Transparency, TrafficDensity, VehicleQueueBias;
};
TZoneEditTexts ZoneEditTexts(const TMapZone& zone);
// The zone's edited fields, one editor each.
enum class TZoneField { Type, Name, Text, Audio, PusherVector, Transparency, TrafficDensity, VehicleQueueBias };
// Writes the text of one editor to its field alone (every other field keeps its exact bytes; the
// pusher's z is kept; a type of -1 keeps the stored one). True when the field's bytes changed.
bool SetZoneField(TMapZone& zone, TZoneField field, const TZoneEditTexts& texts);
// The area's Z limits from their edits, clamped to 0..65535.
void SetZoneAreaZ(TMapZoneArea& area, std::u16string_view minText, std::u16string_view maxText);

std::u16string ZoneListItemText(const TMapZone& zone);    // "zone: " + name
std::u16string ZoneAreaItemText(int32_t area);            // "Concave section %d"
extern const std::array<std::u16string_view, ZoneTypeCount> ZoneTypeItemTexts;
