/*
 * Multiplies and inverts float matrices. The inverse applies every row operation both to a working
 * copy of the input and to a matrix that starts as the identity: a forward pass with row exchanges
 * clears the working copy below its diagonal, then a second pass clears it above and scales each
 * row. Once the copy has become the identity, the other matrix is the result.
 */
#include "vector/MatrixAlgebra.h"

#include <cmath>
#include <iostream>

CrystMatrix<float> MatrixProduct(const CrystMatrix<float>& a, const CrystMatrix<float>& b)
{
    ORRERY_ASSERT(a.GetColumnCount() == b.GetRowCount());
    CrystMatrix<float> product(a.GetRowCount(), b.GetColumnCount());
    for (int i = 0; i < a.GetRowCount(); ++i)
        for (int j = 0; j < b.GetColumnCount(); ++j) {
            float sum = 0;
            for (int k = 0; k < b.GetRowCount(); ++k) sum += a(i, k) * b(k, j);
            product(i, j) = sum;
        }
    return product;
}

namespace {

// row target -= f * row source, over all columns.
void SubtractRow(CrystMatrix<float>& m, int target, int source, float f)
{
    for (int c = 0; c < m.GetColumnCount(); ++c) m(target, c) -= f * m(source, c);
}

void DivideRow(CrystMatrix<float>& m, int row, float q)
{
    for (int c = 0; c < m.GetColumnCount(); ++c) m(row, c) /= q;
}

}  // namespace

CrystMatrix<float> MatrixInverse(const CrystMatrix<float>& m)
{
    const int n = m.GetRowCount();
    if (n != m.GetColumnCount() || n < 2) {
        std::cout << "Matrix inversion: Cannot invert matrix !" << std::endl;
        throw 0;
    }
    CrystMatrix<float> inv(n, n);
    inv = 0;
    for (int i = 0; i < n; ++i) inv(i, i) = 1;
    CrystMatrix<float> work(m);

    for (int p = 0; p < n; ++p) {
        int pivotRow = p;
        float best = std::fabs(work(p, p));
        for (int i = p + 1; i < n; ++i)
            if (std::fabs(work(i, p)) > best) {
                pivotRow = i;
                best = std::fabs(work(i, p));
            }
        // After the search best is the largest magnitude in column p from the diagonal down, and
        // the next steps divide by that element.
        if (best < 1e-8) throw long(p);
        if (pivotRow != p) {
            work.SwapRows(pivotRow, p);
            inv.SwapRows(pivotRow, p);
        }
        for (int i = p + 1; i < n; ++i) {
            // f is fixed before either subtraction, because the one on work reduces work(i, p) to
            // about 0.
            const float f = work(i, p) / work(p, p);
            SubtractRow(inv, i, p, f);
            SubtractRow(work, i, p, f);
        }
    }

    for (int i = 0; i < n; ++i) {
        // Row i still has entries right of its diagonal, so this changes later columns of row d;
        // later values of i clear those.
        for (int d = i - 1; d >= 0; --d) {
            const float f = work(d, i) / work(i, i);
            SubtractRow(inv, d, i, f);
            SubtractRow(work, d, i, f);
        }
        const float q = work(i, i);
        DivideRow(inv, i, q);
        DivideRow(work, i, q);
    }
    return inv;
}
