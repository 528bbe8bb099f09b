#include "shapes/shape_geo_ext.h"

#include "util/uti_func.h"

bool CShapeGeoExt::IsEqual(const CShapeGeoExt& other) const {
  return CUtiFunc::IsEqual(m_dLeft, other.m_dLeft) && CUtiFunc::IsEqual(m_dTop, other.m_dTop) &&
         CUtiFunc::IsEqual(m_dWidth, other.m_dWidth) && CUtiFunc::IsEqual(m_dHeight, other.m_dHeight);
}

INT_PTR CShapeGeoExtArray::Add(const CShapeGeoExt& ext) {
  m_items.push_back(ext);
  return static_cast<INT_PTR>(m_items.size()) - 1;
}

bool CShapeGeoExtArray::Contains(const CShapeGeoExt& ext) const {
  for (const CShapeGeoExt& item : m_items) {
    if (item.IsEqual(ext)) return true;
  }
  return false;
}
