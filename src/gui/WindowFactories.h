#pragma once
// Points the library's window hooks at the real windows. Called once at
// start-up (and by the window tests after each test).

namespace Tessera {

void InstallWindowFactories();

} // namespace Tessera
