/*
 * Turns the exception being handled into text by rethrowing it and sorting it by type, then prints
 * and shows that text.
 */
#include "gui/ReportCaughtException.h"

#include "gui/Prompts.h"
#include "refinable/TesseraException.h"

#include <exception>
#include <iostream>
#include <string>

namespace Tessera {

std::string DescribeCaughtException()
{
    try {
        // With no exception being handled, a bare throw ends in std::terminate.
        throw;
    } catch (const TesseraException& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (int code) {
        return "internal error " + std::to_string(code);
    } catch (...) {
        return "unknown error";
    }
}

void ReportCaughtException(wxWindow* parent)
{
    const std::string text = DescribeCaughtException();
    std::cout << "Error caught by the window: " << text << std::endl;
    CurrentPrompts().ShowMessage(parent, text, "Whooops", wxOK | wxICON_EXCLAMATION);
}

} // namespace Tessera
