/*
 * Starts the program and deletes its top-level objects at the end. OnInit hands over to
 * StartApplication, which prepares process-wide state before it builds the main window.
 */
#include "gui/MyApp.h"

#include "gui/ReportCaughtException.h"
#include "gui/WXCrystMainFrame.h"
#include "gui/WindowFactories.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternComponent.h"
#include "model/Crystal.h"
#include "model/gl/GlutInit.h"
#include "optim/OptimizationObj.h"
#include "refinable/TesseraException.h"

#include <clocale>

namespace Tessera {

bool MyApp::OnInit()
{
    StartApplication();
    return true;
}

bool MyApp::OnExceptionInMainLoop()
{
    // The toolkit calls this while the exception is still being handled, which the report relies
    // on to rethrow it.
    ReportCaughtException(TheMainFrame);
    return true;
}

WXCrystMainFrame* StartApplication()
{
    std::setlocale(LC_NUMERIC, "C");
    InitGlutOnce();
    // Comes before the frame, whose constructor already creates the registry windows.
    InstallWindowFactories();
    auto* frame = new WXCrystMainFrame("Orrery: Skyloom v1.2", wxPoint(50, 50), wxSize(550, 400));
    TheMainFrame = frame;
    UserMessageHook = &ShowUserMessageInStatusBar;
    return frame;
}

void DeleteAllTopLevelObjects()
{
    OptimizationObjRegistry.DeleteAll();
    PowderPatternRegistry().DeleteAll();
    SingleCrystalDataRegistry().DeleteAll();
    CrystalRegistry().DeleteAll();
}

} // namespace Tessera
