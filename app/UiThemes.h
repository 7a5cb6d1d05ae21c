#pragma once
// The four looks of the program (the theme commands) and the pop-up menu effect. Each theme is a
// Qt style with a palette of its own; they change the whole application at once.
// User-interface thread only.
namespace wirelisk::app {

// `themeCommand` is one of the four theme command numbers; any other value gives the default look.
void applyUiTheme(int themeCommand);

// The stored menu effect (0 none, 4 fade, the others animated) mapped onto Qt's menu effects.
void applyMenuEffect(int menuEffect);

} // namespace wirelisk::app
