#pragma once
// kelm --view-scene FILE.kelm [--section NAME]: a scene file shown on its
// own, for the artist who made it: under the lighting and fog of a scene
// section of the settings (ARENA by default), its animation playing in a
// loop through its own camera, or through a free camera that a left drag
// orbits around the scene, the wheel zooms, F points at everything and C
// hands back to the scene's; the space bar pauses, ESC ends. The file's name,
// the scene time and the triangles drawn are shown on top. With --capture
// its frames are written as the demo's capture writes them (from --start,
// default 0, to --end, default one pass of the animation). It reads the
// scene from any path and writes nothing else.
namespace kelm {

struct CommandLine;

// The exit status: 0, 1 when the scene or the window cannot be had or the
// frames not written, 3 when files the scene names are missing.
int runViewScene(const CommandLine& options);

}  // namespace kelm
