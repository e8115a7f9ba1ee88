#pragma once

#include "json/codec.hpp"

namespace launch_core::json {

// 64-bit floating-point numbers. Written in the shortest form that reads back to the same value,
// with ".0" after a whole number so that it stays a fraction to the reader (8 is "8.0"); JSON has
// no infinity or NaN, so those are written as null. Read from any JSON number; one beyond the
// range of a double is a type error.
template <>
struct Codec<double> {
  static ReadResult read(const Value& value, double& out);
  static void write(Writer& writer, double value);
};

}  // namespace launch_core::json
