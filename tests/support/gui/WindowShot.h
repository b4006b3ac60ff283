#pragma once
// Screenshots of windows for a person to look at. PNGs go to the build tree's
// screenshots/ folder.
#include <wx/image.h>

#include <string>

class wxTopLevelWindow;

namespace GuiTest {

// Raises the window, pumps, copies its screen rectangle and saves it as
// <screenshots>/<name>.png; returns the image (tests check it is not blank).
// Without a window manager frames stack in map order: keep them apart.
wxImage SaveWindowShot(wxTopLevelWindow* window, const std::string& name);

// Saves an image as <screenshots>/<name>.png.
void SaveScreenshot(const wxImage& image, const std::string& name);

// The number of distinct colours in the image.
std::size_t DistinctColours(const wxImage& image);

} // namespace GuiTest
