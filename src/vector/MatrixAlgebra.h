#pragma once
// Index sorting, matrix product and matrix inverse on the containers.
#include "vector/CrystVector.h"

// Sorts elements first..last of v ascending in place (Hoare partition around
// a middle pivot) and applies every exchange to idx as well. The last bound
// comes before the first. Not stable; kept deterministic on purpose, so that
// equal keys (reflections of equal sin(theta)/lambda) come out in the same
// order on every platform.
template <class T>
void QuickSortWithIndex(CrystVector<T>& v, CrystVector<long>& idx, long last, long first)
{
    if (last <= first) return;
    const T pivot = v((first + last) / 2);  // a copy: the swaps below move v
    long i = first;
    long j = last;
    do {
        while (v(i) < pivot) ++i;
        while (v(j) > pivot) --j;
        if (i <= j) {
            std::swap(v(i), v(j));
            std::swap(idx(i), idx(j));
            ++i;
            --j;
        }
    } while (i <= j);
    if (first < j) QuickSortWithIndex(v, idx, j, first);
    if (i < last) QuickSortWithIndex(v, idx, last, i);
}

// The permutation idx with v(idx(0)) <= v(idx(1)) <= ...; v is not changed.
template <class T>
CrystVector<long> SortedIndex(const CrystVector<T>& v)
{
    const int n = v.GetElementCount();
    CrystVector<long> idx(n);
    for (int i = 0; i < n; ++i) idx(i) = i;
    if (n <= 1) return idx;
    CrystVector<T> work(v);
    QuickSortWithIndex(work, idx, n - 1, 0);
    return idx;
}

// rows(a) x columns(b); each element summed in float in the order of k.
// columns(a) must equal rows(b).
CrystMatrix<float> MatrixProduct(const CrystMatrix<float>& a, const CrystMatrix<float>& b);

// Gauss-Jordan inverse in float with partial pivoting. A matrix that is not
// square or has fewer than 2 rows prints "Matrix inversion: Cannot invert
// matrix !" and throws int 0; a pivot column p whose largest magnitude is
// below 1e-8 throws long p.
CrystMatrix<float> MatrixInverse(const CrystMatrix<float>& m);
