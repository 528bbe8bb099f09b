// CUtiFunc: comparisons of real numbers with a fixed tolerance, and folder helpers.
#pragma once

#include "platform/mfc/cstring.h"

class CUtiFunc {
 public:
  // The tolerance of every comparison. All comparisons are strict: a difference of exactly the
  // tolerance is neither equal nor greater.
  static constexpr double kTolerance = 0.000001;

  static bool IsEqual(double a, double b);           // |a - b| < tolerance
  static bool IsGreater(double a, double b);         // a - b > tolerance
  static bool IsGreaterOrEqual(double a, double b);  // a - b > -tolerance
  static bool IsLess(double a, double b);            // b - a > tolerance
  static bool IsLessOrEqual(double a, double b);     // b - a > -tolerance

  // The user's documents folder with a trailing separator; "./" when it cannot be found.
  static CString GetMyDocumentsFolder();
  // Appends the path separator when the path does not end with one (an empty path gets one).
  static void AddBackslash(CString& path);
};
