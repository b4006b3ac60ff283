#pragma once
// Row-major matrix of plain elements (float, long, int, bool) that owns its
// storage. Element (r, c) is storage element c + r * columns; a one-column
// matrix serves as a column vector. No bounds checks in Release builds.
#include "vector/BoundsCheck.h"

#include <algorithm>
#include <type_traits>
#include <utility>

template <class T>
class CrystMatrix {
public:
    // Returned by the first comma of `m = a, b, c ...`: writes each further
    // value at the next element in storage order.
    class ListInitializer {
    public:
        explicit ListInitializer(T* cursor) : cursor_(cursor) {}
        ListInitializer& operator,(T next)
        {
            *cursor_++ = next;
            return *this;
        }

    private:
        T* cursor_;
    };

    // Returned by `m = x`. If no comma follows, its destructor fills every
    // element with x; a comma disarms it and starts the list at element 0.
    // Elements past the end of a list keep their values.
    class ListInitializerSwitch {
    public:
        ListInitializerSwitch(T* cursor, T value, int elementCount)
            : cursor_(cursor), value_(value), elementCount_(elementCount), isArmed_(true)
        {
        }
        ListInitializerSwitch(const ListInitializerSwitch&) = delete;
        ListInitializerSwitch& operator=(const ListInitializerSwitch&) = delete;
        ~ListInitializerSwitch()
        {
            if (isArmed_) std::fill_n(cursor_, elementCount_, value_);
        }

        ListInitializer operator,(T next)
        {
            static_assert(!std::is_same_v<T, bool>, "bool matrices are only filled with one value");
            isArmed_ = false;
            ORRERY_ASSERT(elementCount_ >= 2);
            cursor_[0] = value_;
            cursor_[1] = next;
            return ListInitializer(cursor_ + 2);
        }

    private:
        T* cursor_;
        T value_;
        int elementCount_;
        bool isArmed_;
    };

    CrystMatrix() = default;
    CrystMatrix(int rows, int columns)
        : data_(new T[Count(rows, columns)]),
          elementCount_(Count(rows, columns)),
          columnCount_(columns),
          rowCount_(rows)
    {
    }
    CrystMatrix(const CrystMatrix& other) : CrystMatrix(other.rowCount_, other.columnCount_)
    {
        std::copy_n(other.data_, elementCount_, data_);
    }
    // Moving is only used to build new matrices; assignment always copies, so
    // that assigning an equally sized matrix keeps the storage.
    CrystMatrix(CrystMatrix&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          elementCount_(std::exchange(other.elementCount_, 0)),
          columnCount_(std::exchange(other.columnCount_, 0)),
          rowCount_(std::exchange(other.rowCount_, 0))
    {
    }
    ~CrystMatrix() { delete[] data_; }

    // Takes the source's shape; reallocates only when the element count differs.
    CrystMatrix& operator=(const CrystMatrix& other)
    {
        if (this == &other) return *this;
        Resize(other.rowCount_, other.columnCount_);
        std::copy_n(other.data_, elementCount_, data_);
        return *this;
    }

    // `m = x;` fills every element with x; `m = a, b, c;` writes a list.
    ListInitializerSwitch operator=(const T& value)
    {
        return ListInitializerSwitch(data_, value, elementCount_);
    }

    int GetElementCount() const { return elementCount_; }
    int GetRowCount() const { return rowCount_; }
    int GetColumnCount() const { return columnCount_; }
    T* GetDataPointer() { return data_; }
    const T* GetDataPointer() const { return data_; }

    T& operator()(long row, long column)
    {
        CheckPosition(row, column);
        return data_[column + row * columnCount_];
    }
    T operator()(long row, long column) const
    {
        CheckPosition(row, column);
        return data_[column + row * columnCount_];
    }
    // Element i in storage order.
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

    // Stores the new shape. With an unchanged element count the contents stay
    // and are read in the new shape; otherwise they are discarded.
    void Resize(int rows, int columns)
    {
        const int count = Count(rows, columns);
        rowCount_ = rows;
        columnCount_ = columns;
        if (count == elementCount_) return;
        T* fresh = count > 0 ? new T[count] : nullptr;
        delete[] data_;
        data_ = fresh;
        elementCount_ = count;
    }

    // Stores the new shape and keeps the first min(old, new) elements in
    // storage order: values keep their flat index, not their (row, column).
    void ResizeKeepingValues(int rows, int columns)
    {
        const int count = Count(rows, columns);
        rowCount_ = rows;
        columnCount_ = columns;
        if (count == elementCount_) return;
        T* fresh = count > 0 ? new T[count] : nullptr;
        std::copy_n(data_, std::min(count, elementCount_), fresh);
        delete[] data_;
        data_ = fresh;
        elementCount_ = count;
    }

    CrystMatrix& operator+=(T x)
    {
        for (int i = 0; i < elementCount_; ++i) data_[i] += x;
        return *this;
    }

    void SwapRows(long i, long j)
    {
        if (i == j) return;
        ORRERY_ASSERT(i >= 0 && i < rowCount_ && j >= 0 && j < rowCount_);
        T* a = data_ + i * columnCount_;
        T* b = data_ + j * columnCount_;
        for (int c = 0; c < columnCount_; ++c) std::swap(a[c], b[c]);
    }

private:
    static int Count(int rows, int columns) { return rows > 0 && columns > 0 ? rows * columns : 0; }

    void CheckPosition([[maybe_unused]] long row, [[maybe_unused]] long column) const
    {
        ORRERY_ASSERT(row >= 0 && row < rowCount_ && column >= 0 && column < columnCount_);
    }

    T* data_ = nullptr;
    int elementCount_ = 0;
    int columnCount_ = 0;
    int rowCount_ = 0;
};
