// The bundled example screenshot, painted: a toolbar, the GRFID list on its
// line, and a tiled map below, as a game would show them.
#pragma once

#include "ScreenshotFixtures.h"

#include <cstdint>
#include <vector>

// The list the example holds, in the order painted.
std::vector<uint32_t> ExampleGrfids();

Screenshot ExampleScreenshot();

// The example with `grfids` painted over its list, in the list's own key.
Screenshot ExampleRepainted(const std::vector<uint32_t>& grfids);
