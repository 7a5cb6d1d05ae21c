#pragma once
// The pictures of the commands: one drawing per command number on an IconCanvas (16-unit
// square). AppIcons wraps them into icons; nothing else should need these directly.
// User-interface thread only.
namespace wirelisk::app {

class IconCanvas;

// Draws the picture of `commandId`; false (nothing drawn) for a command without one.
bool drawCommandGlyph(IconCanvas& canvas, int commandId);
bool hasCommandGlyph(int commandId);

} // namespace wirelisk::app
