#pragma once
// The minimizer of a Z-matrix molecule's conformation moves. The molecule owns
// one during an optimization only; the moves themselves come later, so for now
// the class only gives that ownership a complete type.
namespace Tessera {

class ZMoveMinimizer {};

} // namespace Tessera
