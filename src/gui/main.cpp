// The program: the toolkit runs the application until the main window is
// closed; then, while the registries still exist, every top-level object is
// deleted, so nothing is left for the registries' own destruction at exit.
#include "gui/MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(Tessera::MyApp);

int main(int argc, char** argv)
{
    const int status = wxEntry(argc, argv);
    Tessera::DeleteAllTopLevelObjects();
    return status;
}
