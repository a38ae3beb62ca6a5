// For tests and benchmarks of the editor's view: a texture pack of small opaque images in plain colours
// (so that read-back pixels are known), and the render context and frame host of a view without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Editor_scene.h"
#include "GL2D_format.h"
#include "Game_DeltaStorage.h"

// The bytes of a pack whose image i is a 4 x 4 square of colours[i] (red, green, blue).
inline std::vector<uint8_t> SolidColourPack(const std::vector<std::array<uint8_t, 3>>& colours)
{
    std::vector<std::vector<uint8_t>> pixels;
    for (const auto& c : colours) {
        std::vector<uint8_t> p;
        for (int i = 0; i < 16; ++i) p.insert(p.end(), {c[2], c[1], c[0], 255});
        pixels.push_back(std::move(p));
    }
    std::vector<GL2DImageSource> images;
    for (const auto& p : pixels) {
        GL2DImageSource s;
        s.width = s.height = 4;
        s.name = "solid";
        s.data = p;
        images.push_back(s);
    }
    return WriteGL2D(images);
}

// No selections, a stopped clock, no object types.
class FixedRenderContext : public TMapRenderContext {
public:
    TMapSelections Selections() const override { return {}; }
    uint32_t TickCountMs() const override { return 0; }
    std::optional<TObjectTypeRef> FindObjectType(const TNameField&) const override { return std::nullopt; }
    const TDeltaStorage& Deltas() const override { return DeltaStorage(); }
};

// No animations, no zone mode; counts the status bar refreshes.
class CountingFrameHost : public TEditorFrameHost {
public:
    int statusBarUpdates = 0;
    void UpdateStatusBar() override { ++statusBarUpdates; }
    bool LiveAnimations() const override { return false; }
    bool ZoneModeDown() const override { return false; }
    void OverlayPicked(const TPickOutcome&) override {}
};
