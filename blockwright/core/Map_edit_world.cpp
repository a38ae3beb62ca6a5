/*
 * Carries out the editor's road, static-object and zone commands as direct edits of the map's
 * RoadNetwork, StaticObjects and MapZones vectors, and parses the numbers typed into their panels.
 * Road nodes refer to each other by index in Links, with -1 marking a free slot. Appending a node
 * therefore keeps every index valid, while deleting one must renumber the links. Zone areas are
 * built from the view state's selection box. Zone fields pass through TZoneEditTexts:
 * ZoneEditTexts fills it from a zone, and SetZoneField writes one field back and reports whether
 * any byte changed.
 */
#include "Map_edit_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Game_MapViewState.h"
#include "sys_code.h"
#include "sys_code_report.h"
#include "sys_format.h"

// The type box's items in ZoneType order, so item k selects type k; ZoneEditTexts and SetZoneField
// use the item index and the stored type as the same number.
const std::array<std::u16string_view, ZoneTypeCount> ZoneTypeItemTexts = {
    u"ZT_NeighbourHood = 0,", u"ZT_InteriorRoof = 1,", u"ZT_ExterniorRoof = 2,",
    u"ZT_TrafficZone = 3,",   u"ZT_AudioZone = 4,",    u"ZT_ConveyorBelt = 5"};

// A '$' after the optional sign makes the digits hexadecimal. allDigits holds only when at least
// one character follows that prefix and every one is a digit of that base, so trailing blanks or
// other text never lead to saturation.
int32_t ClampedIntText(std::u16string_view text, int32_t lo, int32_t hi)
{
    // Beyond 32 bits the number saturates before the clamp: "2147483648" is the maximum, not 0.
    size_t k = 0;
    while (k < text.size() && (text[k] == u' ' || text[k] == u'\t')) ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) negative = text[k++] == u'-';
    const size_t digits = k + (k < text.size() && text[k] == u'$' ? 1 : 0);
    bool allDigits = digits < text.size();
    for (size_t i = digits; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool hex = digits > k && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        allDigits = allDigits && ((c >= u'0' && c <= u'9') || hex);
    }
    // A zero result for all-digit text that has a nonzero digit, such as "99999999999", is read as
    // a value beyond 32 bits and becomes lo or hi according to its sign.
    const int32_t value = StrToIntQuiet(text);
    if (allDigits && value == 0 && text.find_first_not_of(u"0", digits) != std::u16string_view::npos)
        return negative ? lo : hi;  // a number too large for 32 bits
    return std::clamp(value, lo, hi);
}

float ZoneFloatText(std::u16string_view text)
{
    float value = 0;
    return TextToFloat32(text, value) ? value : 1.0f;
}

// ---- roads

bool IsRoadNode(const TPlexburyCubeMap& map, int32_t index) noexcept
{
    return index >= 0 && size_t(index) < map.RoadNetwork.size();
}

namespace {

// Every link starts at -1, the free mark FirstFreeLink looks for. The returned index is the node's
// place at the end of RoadNetwork.
int32_t AppendRoadNode(TPlexburyCubeMap& map, const Vector& position, uint8_t type)
{
    TRoadVertex node;
    std::fill(std::begin(node.Links), std::end(node.Links), -1);
    node.NetworkType = type;
    node.Position = position;
    map.RoadNetwork.push_back(node);
    return static_cast<int32_t>(map.RoadNetwork.size() - 1);
}

int32_t* FirstFreeLink(TRoadVertex& node)
{
    for (int32_t& link : node.Links)
        if (link == -1) return &link;
    return nullptr;
}

}  // namespace

int32_t CreateRoadNode(TPlexburyCubeMap& map, const Vector& position)
{
    return AppendRoadNode(map, position, 1);
}

TConnectResult ConnectNewRoadNode(TPlexburyCubeMap& map, int32_t selected, const Vector& position)
{
    TConnectResult result;
    if (!IsRoadNode(map, selected)) return result;
    const int32_t added = AppendRoadNode(map, position, map.RoadNetwork[size_t(selected)].NetworkType);
    result.Appended = true;
    // The selected node is indexed again after the append because push_back may reallocate
    // RoadNetwork, which would leave an earlier reference dangling. With no free slot, the new
    // node stays appended but unlinked and Linked stays empty.
    if (int32_t* slot = FirstFreeLink(map.RoadNetwork[size_t(selected)])) {
        *slot = added;
        result.Linked = added;
    }
    return result;
}

bool ConnectRoadNodeTo(TPlexburyCubeMap& map, int32_t selected, const Vector& point)
{
    if (!IsRoadNode(map, selected)) return false;
    // The free slot is checked before the search, so a full node never searches. The link is
    // one-way: the target's own slots are not touched.
    int32_t* slot = FirstFreeLink(map.RoadNetwork[size_t(selected)]);
    if (slot == nullptr) return false;
    const int32_t nearest = FindNearestRoadNode(map, point);
    // No node near the point leaves the free slot as it was.
    if (nearest == selected || nearest < 0) return false;
    *slot = nearest;
    return true;
}

bool DeleteRoadNode(TPlexburyCubeMap& map, int32_t index)
{
    if (!IsRoadNode(map, index)) return false;
    // Links are renumbered to match the indices shifted by the erase. -1 is below any valid index,
    // so free slots stay free; deleting node 2 turns links {1, 2, 3} into {1, -1, 2}.
    for (TRoadVertex& node : map.RoadNetwork)
        for (int32_t& link : node.Links) {
            if (link == index)
                link = -1;
            else if (link > index)
                --link;
        }
    map.RoadNetwork.erase(map.RoadNetwork.begin() + index);
    return true;
}

bool AlignRoadNode(TPlexburyCubeMap& map, int32_t index)
{
    if (!IsRoadNode(map, index)) return false;
    Vector& p = map.RoadNetwork[size_t(index)].Position;
    // trunc rounds toward zero, so 3.7 becomes 3.5 and -1.3 becomes -0.5; z is left alone.
    p.x = std::trunc(p.x) + 0.5f;
    p.y = std::trunc(p.y) + 0.5f;
    return true;
}

void SetRoadNodeParams(TRoadVertex& node, std::u16string_view intervalText, int32_t type, int32_t side)
{
    node.LightInterval = static_cast<uint8_t>(ClampedIntText(intervalText, 0, 255));
    if (type == 0 || type == 1) node.NetworkType = static_cast<uint8_t>(type);
    if (side == 0 || side == 1) node.SemaphoreSide = static_cast<uint8_t>(side);
}

// ---- static objects

bool IsStaticObject(const TPlexburyCubeMap& map, int32_t index) noexcept
{
    return index >= 0 && size_t(index) < map.StaticObjects.size();
}

int32_t AddStaticObject(TPlexburyCubeMap& map, const TObjectType& type, const Vector& position, float rotation)
{
    return map.CreateStaticMapObject(type.InternalId, position, rotation, u"", 0);
}

bool DeleteStaticObject(TPlexburyCubeMap& map, int32_t index)
{
    if (!IsStaticObject(map, index)) return false;
    map.StaticObjects.erase(map.StaticObjects.begin() + index);
    return true;
}

int32_t CratePickupIndex(const TCratePickupList& list, const TNameField& pickup)
{
    std::u16string id = NameFieldToString(pickup);
    // An empty or "null" pickup is looked up as "-1", the list entry SetCratePickup writes back as
    // "null".
    if (id.empty() || id == u"null") id = u"-1";
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Id == id) return static_cast<int32_t>(i);
    return -1;
}

void SetCratePickup(TMapStaticObject& object, const TCratePickupList& list, int32_t item)
{
    if (item < 0 || size_t(item) >= list.size()) return;
    const std::u16string& id = list[size_t(item)].Id;
    object.Pickup = NameFieldFromString(id == u"-1" ? u"null" : id);
}

void SetObjectAmount(TMapStaticObject& object, std::u16string_view amountText)
{
    object.Amount = static_cast<uint16_t>(ClampedIntText(amountText, 0, 65535));
}

// ---- zones

bool IsZone(const TPlexburyCubeMap& map, int32_t zone) noexcept
{
    return zone >= 0 && size_t(zone) < map.MapZones.size();
}

bool IsZoneArea(const TPlexburyCubeMap& map, int32_t zone, int32_t area) noexcept
{
    return IsZone(map, zone) && area >= 0 && size_t(area) < map.MapZones[size_t(zone)].Areas.size();
}

TMapZoneArea ZoneAreaFromSelection(const TMapViewState& view, uint16_t z)
{
    // min and max order each axis, so the selection need not be normalised; the selection's z
    // values are not used.
    const float x1 = float(std::min(view.SelStartX, view.SelEndX)), x2 = float(std::max(view.SelStartX, view.SelEndX));
    const float y1 = float(std::min(view.SelStartY, view.SelEndY)), y2 = float(std::max(view.SelStartY, view.SelEndY));
    TMapZoneArea area;
    // Corners run (x1, y1), (x2, y1), (x2, y2), (x1, y2). A selection of columns 2 to 4 gives x
    // from 2.05 to 4.95, just inside the three columns' outer edges.
    area.Vertices = {{x1 + 0.05f, y1 + 0.05f}, {x2 + 0.95f, y1 + 0.05f}, {x2 + 0.95f, y2 + 0.95f}, {x1 + 0.05f, y2 + 0.95f}};
    area.MinZ = area.MaxZ = z;
    return area;
}

int32_t AddZone(TPlexburyCubeMap& map, const TMapViewState& view)
{
    // The count before the push_back is the new zone's index and the number in its name.
    const int32_t index = static_cast<int32_t>(map.MapZones.size());
    int32_t top = 0;
    // TopSolidLevel is asked only when the grid has cells. Its result is clamped into uint16 for
    // MinZ and MaxZ.
    if (!map.Grid.empty())
        top = map.TopSolidLevel(view.SelStartX, view.SelStartY);
    TMapZone zone;
    zone.Name = FormatW(u"new zone #%d", index);
    zone.ZoneType = ZT_TrafficZone;
    zone.Areas.push_back(ZoneAreaFromSelection(view, static_cast<uint16_t>(std::clamp(top, 0, 65535))));
    map.MapZones.push_back(std::move(zone));
    return index;
}

bool DeleteZone(TPlexburyCubeMap& map, int32_t zone)
{
    if (!IsZone(map, zone)) return false;
    const int32_t last = static_cast<int32_t>(map.MapZones.size()) - 1;
    // Each later zone moves down one place and the now-duplicate last slot is popped, so the order
    // is kept. Deleting zone 1 of 4 logs "1 2 max 3" and "2 3 max 3".
    for (int32_t i = zone; i < last; ++i) {
        DebugLog(FormatW(u"%d %d max %d", i, i + 1, last));
        map.MapZones[size_t(i)] = std::move(map.MapZones[size_t(i + 1)]);
    }
    map.MapZones.pop_back();
    return true;
}

bool AddZoneArea(TPlexburyCubeMap& map, int32_t zone, const TMapViewState& view)
{
    if (!IsZone(map, zone)) return false;
    map.MapZones[size_t(zone)].Areas.push_back(ZoneAreaFromSelection(view, 0));
    return true;
}

TDeleteAreaResult DeleteZoneArea(TPlexburyCubeMap& map, int32_t zone, int32_t area)
{
    if (!IsZone(map, zone)) return TDeleteAreaResult::Nothing;
    auto& areas = map.MapZones[size_t(zone)].Areas;
    // The one-area test comes before the area's range check, so a single-area zone answers
    // LastArea even for an area number outside it.
    if (areas.size() == 1) return TDeleteAreaResult::LastArea;
    if (area < 0 || size_t(area) >= areas.size()) return TDeleteAreaResult::Nothing;
    areas.erase(areas.begin() + area);
    return TDeleteAreaResult::Deleted;
}

TZoneEditTexts ZoneEditTexts(const TMapZone& zone)
{
    TZoneEditTexts t;
    // A stored type beyond the box's items shows as no selection.
    t.ZoneType = zone.ZoneType < ZoneTypeCount ? zone.ZoneType : -1;
    t.Name = zone.Name;
    t.Text = zone.Text;
    t.Audio = zone.Audio;
    t.PusherVector = vector2tostr(Vector2{zone.Setup.PusherVector.x, zone.Setup.PusherVector.y});
    // Floats are shown with five decimals. SetZoneField parses them back through ZoneFloatText, so
    // text that is no number stores 1.0.
    t.Transparency = FormatW(u"%0.5f", zone.Setup.Transparency);
    t.TrafficDensity = FormatW(u"%0.5f", zone.Setup.TrafficDensity);
    t.VehicleQueueBias = FormatW(u"%0.5f", zone.Setup.VehicleQueueBias);
    return t;
}

namespace {

// Compared by their bytes: a NaN read from a file is unchanged when it is written back.
template <class T>
bool Store(T& field, const T& value)
{
    // True only when a write happened. -0.0 and 0.0 differ in their bytes, so they count as a
    // change.
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return false;
    field = value;
    return true;
}

bool Store(std::u16string& field, const std::u16string& value)
{
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

bool SetZoneField(TMapZone& zone, TZoneField field, const TZoneEditTexts& texts)
{
    switch (field) {
    case TZoneField::Type:
        // The range check short-circuits, so -1 (no item chosen) never reaches Store.
        return texts.ZoneType >= 0 && texts.ZoneType < ZoneTypeCount &&
               Store(zone.ZoneType, static_cast<uint8_t>(texts.ZoneType));
    case TZoneField::Name:
        return Store(zone.Name, texts.Name);
    case TZoneField::Text:
        return Store(zone.Text, texts.Text);
    case TZoneField::Audio:
        return Store(zone.Audio, texts.Audio);
    case TZoneField::PusherVector: {
        const Vector2 pusher = strtovector2(texts.PusherVector);
        // x's result is saved before the ||, so the y store always runs. Writing both calls inside
        // one || would skip y whenever x changed.
        const bool x = Store(zone.Setup.PusherVector.x, pusher.x);
        return Store(zone.Setup.PusherVector.y, pusher.y) || x;
    }
    case TZoneField::Transparency:
        return Store(zone.Setup.Transparency, ZoneFloatText(texts.Transparency));
    case TZoneField::TrafficDensity:
        return Store(zone.Setup.TrafficDensity, ZoneFloatText(texts.TrafficDensity));
    case TZoneField::VehicleQueueBias:
        return Store(zone.Setup.VehicleQueueBias, ZoneFloatText(texts.VehicleQueueBias));
    }
    // Reached only for a TZoneField value outside the named cases.
    return false;
}

void SetZoneAreaZ(TMapZoneArea& area, std::u16string_view minText, std::u16string_view maxText)
{
    area.MinZ = static_cast<uint16_t>(ClampedIntText(minText, 0, 65535));
    area.MaxZ = static_cast<uint16_t>(ClampedIntText(maxText, 0, 65535));
}

std::u16string ZoneListItemText(const TMapZone& zone)
{
    return u"zone: " + zone.Name;
}

std::u16string ZoneAreaItemText(int32_t area)
{
    return FormatW(u"Concave section %d", area);
}
