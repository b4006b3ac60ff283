#include "gui/ReportCaughtException.h"

#include "gui/Prompts.h"
#include "refinable/TesseraException.h"

#include <exception>
#include <iostream>
#include <string>

namespace Tessera {

void ReportCaughtException(wxWindow* parent)
{
    std::string text;
    try {
        throw;
    } catch (const TesseraException& error) {
        text = error.Message();
    } catch (const std::exception& error) {
        text = error.what();
    } catch (int code) {
        text = "internal error " + std::to_string(code);
    } catch (...) {
        text = "unknown error";
    }
    std::cout << "Error caught by the window: " << text << std::endl;
    CurrentPrompts().ShowMessage(parent, text, "Whooops", wxOK | wxICON_EXCLAMATION);
}

} // namespace Tessera
