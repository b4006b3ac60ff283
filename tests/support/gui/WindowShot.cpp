/*
 * Takes pictures of windows by copying screen pixels, so an image shows what is visible at the
 * window's place, including anything lying over it. The picture is saved as a PNG and also
 * returned, and counting its colours lets a test tell a blank one from a drawn one.
 */
#include "support/gui/WindowShot.h"

#include "support/gui/GuiTestTools.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <iostream>
#include <set>

namespace GuiTest {

wxImage SaveWindowShot(wxTopLevelWindow* window, const std::string& name)
{
    window->Raise();
    window->Update();
    Pump(100);
    const wxRect rect = window->GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        // The block ends the memory DC's life, which releases the bitmap before it is converted.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    SaveScreenshot(image, name);
    return image;
}

void SaveScreenshot(const wxImage& image, const std::string& name)
{
    const std::filesystem::path folder(ORRERY_SCREENSHOT_DIR);
    // A folder that cannot be made is not reported here; saving then fails and no path is printed.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path file = folder / (name + ".png");
    if (image.SaveFile(file.string(), wxBITMAP_TYPE_PNG))
        std::cout << "screenshot " << file.string() << std::endl;
}

std::size_t DistinctColours(const wxImage& image)
{
    std::set<unsigned long> colours;
    const unsigned char* rgb = image.GetData();
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    // Each pixel is three bytes, packed into one number as key: 255, 128, 0 becomes 0xFF8000.
    for (long i = 0; i < pixels; ++i, rgb += 3)
        colours.insert((static_cast<unsigned long>(rgb[0]) << 16) | (rgb[1] << 8) | rgb[2]);
    return colours.size();
}

} // namespace GuiTest
