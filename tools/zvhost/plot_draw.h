#pragma once
// The test host drawing a drawing's lines on a device, as the host's renderer
// hands primitives to a device: through the device's action table, the
// standard routines taking what the device leaves to them.

#include <plotcfg.h>

#include <string>
#include <vector>

#include "drawing.h"
#include "picture_feed.h"

namespace zvhost {

// Empty, or why the drawing cannot be plotted (the line of its first image:
// the device draws no images yet).
[[nodiscard]] std::string undrawableLine(const Drawing& drawing, int& line);

// The lines of the shared images a device leaves undrawn because the
// resolution line's image kind for them is 0: K for direct-colour and
// palette sources, C for two-colour ones (their source is colour-flagged).
// Shared images of another format code go to the host's routine and are
// drawn whatever the kinds.
[[nodiscard]] std::vector<int> undrawnSharedLines(const Drawing& drawing);

// Draws every drawing line in order, with the current rendition the lines
// build up. The standard routines break down what the device refuses; the
// pieces come back through the device's actions. Answers the number of
// refusal loops the routines' depth guard stopped (0 for a sound device).
// The pictures of a drawing read without its pixels come from `pictures`;
// one that cannot be decoded ends the drawing there, with its line and
// refusal in `failure` (whose line is 0 otherwise).
[[nodiscard]] int drawItems(HT_Plotter_Device_Data& device, const Drawing& drawing,
                            PictureFeed& pictures, DrawingError& failure);

}  // namespace zvhost
