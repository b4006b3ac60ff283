#pragma once
// Process-wide tables of the cosine and the sine over one period in 10000
// steps, for the fast geometrical structure factors: entry i holds cos and sin
// of i / 1591.5494 (1591.5494 being the float nearest 10000 / 2 pi). The two
// values of an entry sit side by side, so that one read fetches both.

namespace Tessera {

inline constexpr int TabulatedSinCosSize = 10000;

struct CosSinPair {
    float cos;
    float sin;
};

// Fills the tables on the first call, from whichever thread, and announces it
// on the console; every later call returns at once. The tables are complete
// before any caller returns.
void InitTabulatedSinCos();

// Whether the tables are filled.
bool TabulatedSinCosReady();

// The tables; read them only after InitTabulatedSinCos().
const CosSinPair* TabulatedSinCos();

} // namespace Tessera
