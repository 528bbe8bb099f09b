// CShapeGeoExt and CShapeGeoExtArray: the footprints of the shapes sent during one call of
// ReadShapes, so that shapes lying exactly on top of each other go out once.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/types.h"

// The footprint of one transferred shape: left, top, width and height in points, in the frame of
// the imported range. Two footprints are equal when all four values differ by less than the
// tolerance of CUtiFunc (0.000001).
class CShapeGeoExt {
 public:
  CShapeGeoExt() = default;
  CShapeGeoExt(double left, double top, double width, double height)
      : m_dLeft(left), m_dTop(top), m_dWidth(width), m_dHeight(height) {}

  bool IsEqual(const CShapeGeoExt& other) const;

  double m_dLeft = 0;
  double m_dTop = 0;
  double m_dWidth = 0;
  double m_dHeight = 0;
};

// A growable array of footprints held by value, in the order they were added.
class CShapeGeoExtArray {
 public:
  // Appends a footprint; returns its index.
  INT_PTR Add(const CShapeGeoExt& ext);
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  // The footprint at index (0-based; must be below GetSize()).
  const CShapeGeoExt& GetAt(INT_PTR index) const { return m_items[static_cast<std::size_t>(index)]; }
  void RemoveAll() { m_items.clear(); }
  // Whether a footprint equal to ext was added: a linear search from the first.
  bool Contains(const CShapeGeoExt& ext) const;

 private:
  std::vector<CShapeGeoExt> m_items;
};
