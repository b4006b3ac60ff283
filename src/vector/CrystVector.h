#pragma once
// Contiguous vector of plain elements (float, long, int, unsigned int, bool)
// that owns its storage and copies it deeply. Element access, the arithmetic
// and the reductions are plain loops: no checks in Release builds and no
// allocation outside constructors, copies and resizes. The matrix and the
// float-to-integer conversion come with this header.
#include "vector/BoundsCheck.h"
#include "vector/CrystMatrix.h"
#include "vector/FloatToInteger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <type_traits>
#include <utility>

// Conversions between element types: float from long or int, long from float
// (truncated toward zero).
template <class To, class From>
concept CrystElementConversion =
    (std::is_same_v<To, float> && (std::is_same_v<From, long> || std::is_same_v<From, int>)) ||
    (std::is_same_v<To, long> && std::is_same_v<From, float>);

template <class T>
class CrystVector {
public:
    CrystVector() = default;
    // Storage for n elements, not initialised.
    explicit CrystVector(int n) : data_(new T[n]), elementCount_(n) { ORRERY_ASSERT(n >= 0); }
    CrystVector(const CrystVector& other) : CrystVector(other.elementCount_)
    {
        std::copy_n(other.data_, elementCount_, data_);
    }
    template <class U>
        requires CrystElementConversion<T, U>
    explicit CrystVector(const CrystVector<U>& other) : CrystVector(other.GetElementCount())
    {
        CopyConverted(other);
    }
    // Moving is only used to build new vectors; assignment always copies, so
    // that assigning an equally long vector keeps the storage.
    CrystVector(CrystVector&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          elementCount_(std::exchange(other.elementCount_, 0))
    {
    }
    ~CrystVector() { delete[] data_; }

    // Reallocates only when the counts differ.
    CrystVector& operator=(const CrystVector& other)
    {
        if (this == &other) return *this;
        Resize(other.elementCount_);
        std::copy_n(other.data_, elementCount_, data_);
        return *this;
    }
    template <class U>
        requires CrystElementConversion<T, U>
    CrystVector& operator=(const CrystVector<U>& other)
    {
        Resize(other.GetElementCount());
        CopyConverted(other);
        return *this;
    }

    int GetElementCount() const { return elementCount_; }
    T* GetDataPointer() { return data_; }
    const T* GetDataPointer() const { return data_; }

    T& operator()(long i)
    {
        ORRERY_ASSERT(i >= 0 && i < elementCount_);
        return data_[i];
    }
    T operator()(long i) const
    {
        ORRERY_ASSERT(i >= 0 && i < elementCount_);
        return data_[i];
    }

    // Discards the contents, except that an unchanged positive count keeps the
    // storage and its values. A count <= 0 leaves no storage.
    void Resize(int n)
    {
        if (n <= 0) {
            delete[] data_;
            data_ = nullptr;
            elementCount_ = 0;
            return;
        }
        if (n == elementCount_) return;
        T* fresh = new T[n];
        delete[] data_;
        data_ = fresh;
        elementCount_ = n;
    }

    // Keeps the first min(old, new) elements; later ones are not initialised.
    void ResizeKeepingValues(int n)
    {
        if (n == elementCount_) return;
        const int count = std::max(n, 0);
        T* fresh = count > 0 ? new T[count] : nullptr;
        std::copy_n(data_, std::min(count, elementCount_), fresh);
        delete[] data_;
        data_ = fresh;
        elementCount_ = count;
    }

    void Fill(T x) { std::fill_n(data_, elementCount_, x); }

    CrystVector& operator*=(T x)
    {
        for (int i = 0; i < elementCount_; ++i) data_[i] *= x;
        return *this;
    }
    CrystVector& operator/=(T x)
    {
        for (int i = 0; i < elementCount_; ++i) data_[i] /= x;
        return *this;
    }
    CrystVector& operator+=(T x)
    {
        for (int i = 0; i < elementCount_; ++i) data_[i] += x;
        return *this;
    }
    // Element-wise, in place; v must have at least as many elements.
    CrystVector& operator*=(const CrystVector& v)
    {
        CheckOperand(v);
        for (int i = 0; i < elementCount_; ++i) data_[i] *= v.data_[i];
        return *this;
    }
    CrystVector& operator+=(const CrystVector& v)
    {
        CheckOperand(v);
        for (int i = 0; i < elementCount_; ++i) data_[i] += v.data_[i];
        return *this;
    }
    CrystVector& operator-=(const CrystVector& v)
    {
        CheckOperand(v);
        for (int i = 0; i < elementCount_; ++i) data_[i] -= v.data_[i];
        return *this;
    }

    // Accumulated in single precision in index order (not in double: results
    // must match the single-precision sums everywhere else); 0 when empty.
    float Sum() const
    {
        float sum = 0;
        for (int i = 0; i < elementCount_; ++i) sum += data_[i];
        return sum;
    }
    // Min, Max and MaxAbs scan from element 0 and return T() (0) when empty.
    T Min() const
    {
        if (elementCount_ == 0) return T();
        T m = data_[0];
        for (int i = 1; i < elementCount_; ++i)
            if (data_[i] < m) m = data_[i];
        return m;
    }
    T Max() const
    {
        if (elementCount_ == 0) return T();
        T m = data_[0];
        for (int i = 1; i < elementCount_; ++i)
            if (data_[i] > m) m = data_[i];
        return m;
    }
    T MaxAbs() const
    {
        if (elementCount_ == 0) return T();
        T m = std::abs(data_[0]);
        for (int i = 1; i < elementCount_; ++i)
            if (std::abs(data_[i]) > m) m = std::abs(data_[i]);
        return m;
    }

private:
    template <class U>
    void CopyConverted(const CrystVector<U>& other)
    {
        const U* source = other.GetDataPointer();
        for (int i = 0; i < elementCount_; ++i) {
            if constexpr (std::is_same_v<T, long> && std::is_same_v<U, float>)
                data_[i] = TruncateToLong(source[i]);
            else
                data_[i] = static_cast<T>(source[i]);
        }
    }

    void CheckOperand([[maybe_unused]] const CrystVector& v) const
    {
        ORRERY_ASSERT(v.elementCount_ >= elementCount_);
    }

    T* data_ = nullptr;
    int elementCount_ = 0;
};

// Largest |a(i) - b(i)| of two vectors of the same length; 0 when empty.
inline float MaxAbsDifference(const CrystVector<long>& a, const CrystVector<long>& b)
{
    ORRERY_ASSERT(a.GetElementCount() == b.GetElementCount());
    long largest = 0;
    for (int i = 0; i < a.GetElementCount(); ++i) largest = std::max(largest, std::labs(a(i) - b(i)));
    return static_cast<float>(largest);
}

// New vectors holding the cosine, sine or square root of each element, in float.
inline CrystVector<float> ElementwiseCos(const CrystVector<float>& v)
{
    CrystVector<float> result(v.GetElementCount());
    for (int i = 0; i < v.GetElementCount(); ++i) result(i) = std::cos(v(i));
    return result;
}
inline CrystVector<float> ElementwiseSin(const CrystVector<float>& v)
{
    CrystVector<float> result(v.GetElementCount());
    for (int i = 0; i < v.GetElementCount(); ++i) result(i) = std::sin(v(i));
    return result;
}
inline CrystVector<float> ElementwiseSqrt(const CrystVector<float>& v)
{
    CrystVector<float> result(v.GetElementCount());
    for (int i = 0; i < v.GetElementCount(); ++i) result(i) = std::sqrt(v(i));
    return result;
}

// One element per line in the stream's current format; bools as 0 or 1.
template <class T>
std::ostream& operator<<(std::ostream& os, const CrystVector<T>& v)
{
    for (int i = 0; i < v.GetElementCount(); ++i) {
        if constexpr (std::is_same_v<T, bool>)
            os << static_cast<int>(v(i)) << std::endl;
        else
            os << v(i) << std::endl;
    }
    return os;
}
