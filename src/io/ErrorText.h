#pragma once
// Describes the exception being handled; call only inside a catch block.
#include <exception>
#include <string>

namespace Tessera {

inline std::string CurrentErrorText()
{
    try {
        throw;
    } catch (const std::exception& error) {  // TesseraException among them
        return error.what();
    } catch (int value) {
        return "internal error " + std::to_string(value);
    } catch (...) {
        return "unknown error";
    }
}

} // namespace Tessera
