#pragma once
// Column formatters for text listings, built on the spot and written with <<,
// and the chronometer of optimization runs.
//
// Writing a float column adds right, fixed and showpoint to the stream's flags
// and sets its precision, and leaves them set: later plain numbers on the
// same stream print fixed with that precision. Line ends are std::endl.
#include "vector/Chronometer.h"
#include "vector/CrystVector.h"

#include <array>
#include <ostream>
#include <string>

// value right-justified in width, fixed with precision decimals and the
// decimal point always shown, then one blank.
class FormatFloat {
public:
    FormatFloat(float value, int width, int precision)
        : value_(value), width_(width), precision_(precision)
    {
    }
    friend std::ostream& operator<<(std::ostream& os, const FormatFloat& f);

private:
    float value_;
    int width_;
    int precision_;
};

// A whole count for a message, as its decimal digits ("5000001"); a count
// beyond 1e18 in the stream's default form ("8.8e+57").
std::string CountText(double count);

// text padded with blanks, or cut, to width characters; no blank follows.
class FormatString {
public:
    FormatString(const std::string& text, int width);
    friend std::ostream& operator<<(std::ostream& os, const FormatString& f);

private:
    std::string text_;
};

// Five columns side by side, one line per element of the first column.
template <class T>
class FormatVertVector {
public:
    FormatVertVector(const CrystVector<T>& c1, const CrystVector<T>& c2, const CrystVector<T>& c3,
                     const CrystVector<T>& c4, const CrystVector<T>& c5, int width, int precision)
        : columns_{&c1, &c2, &c3, &c4, &c5}, width_(width), precision_(precision)
    {
    }

    friend std::ostream& operator<<(std::ostream& os, const FormatVertVector& f)
    {
        for (int i = 0; i < f.columns_[0]->GetElementCount(); ++i) {
            for (const CrystVector<T>* column : f.columns_)
                os << FormatFloat(float((*column)(i)), f.width_, f.precision_);
            os << std::endl;
        }
        return os;
    }

private:
    std::array<const CrystVector<T>*, 5> columns_;  // not owned
    int width_;
    int precision_;
};

// Reflection columns: H, K and L (held as floats, written as integers
// truncated toward zero in a field of width - precision), then 3, 5, 6 or 9
// value columns. One line per element of the H column.
template <class T>
class FormatVertVectorHKLFloats {
public:
    using Column = CrystVector<T>;

    FormatVertVectorHKLFloats(const Column& h, const Column& k, const Column& l, const Column& c4,
                              const Column& c5, const Column& c6, int width, int precision)
        : columns_{&h, &k, &l, &c4, &c5, &c6}, columnCount_(6), width_(width), precision_(precision)
    {
    }
    FormatVertVectorHKLFloats(const Column& h, const Column& k, const Column& l, const Column& c4,
                              const Column& c5, const Column& c6, const Column& c7,
                              const Column& c8, int width, int precision)
        : columns_{&h, &k, &l, &c4, &c5, &c6, &c7, &c8},
          columnCount_(8),
          width_(width),
          precision_(precision)
    {
    }
    FormatVertVectorHKLFloats(const Column& h, const Column& k, const Column& l, const Column& c4,
                              const Column& c5, const Column& c6, const Column& c7,
                              const Column& c8, const Column& c9, int width, int precision)
        : columns_{&h, &k, &l, &c4, &c5, &c6, &c7, &c8, &c9},
          columnCount_(9),
          width_(width),
          precision_(precision)
    {
    }
    FormatVertVectorHKLFloats(const Column& h, const Column& k, const Column& l, const Column& c4,
                              const Column& c5, const Column& c6, const Column& c7,
                              const Column& c8, const Column& c9, const Column& c10,
                              const Column& c11, const Column& c12, int width, int precision)
        : columns_{&h, &k, &l, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11, &c12},
          columnCount_(12),
          width_(width),
          precision_(precision)
    {
    }

    friend std::ostream& operator<<(std::ostream& os, const FormatVertVectorHKLFloats& f)
    {
        for (int i = 0; i < f.columns_[0]->GetElementCount(); ++i) {
            for (int c = 0; c < 3; ++c) {
                os.setf(std::ios::right);
                os.width(f.width_ - f.precision_);
                os << TruncateToLong(float((*f.columns_[c])(i))) << ' ';
            }
            for (int c = 3; c < f.columnCount_; ++c)
                os << FormatFloat(float((*f.columns_[c])(i)), f.width_, f.precision_);
            os << std::endl;
        }
        return os;
    }

private:
    std::array<const Column*, 12> columns_;  // not owned; the first columnCount_ are used
    int columnCount_;
    int width_;
    int precision_;
};
