// Placeholder of the shape reader: until it exists, imports carry no shapes.
#include "shapes/read_shapes.h"

LONG ReadShapes(CXQGAddin*, excel::_Worksheet*, LONG*, int, int, double, double, BOOL, double, double,
                const CString&, const CString&) {
  return 0;
}
