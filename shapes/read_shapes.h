// ReadShapes: the drawing objects of the worksheet, filtered, classified and sent to the
// companion as shape records after the table they belong to.
#pragma once

#include "addin/excel/excel.h"
#include "link/shape_record.h"
#include "platform/mfc/cstring.h"
#include "base/import_obj.h"  // the ImportObj bits the shape reader looks at
#include "shapes/shape_geo_ext.h"

class IImportContext;


// Reads the worksheet's shapes in collection order and sends one record per transferred shape
// (group members in place of their group). With Excel 2007 and later the active window is at
// 100 % zoom while it reads and back at its zoom afterwards; from 100 shapes on a progress window
// shows. A shape whose reading fails is reported (a message box unless funcState is 2) and
// skipped. *nShape is the 1-based index of the shape being read.
// Returns 0, or VBA_E_IGNORE's 32-bit value when Excel refused calls while shapes were read.
LONG ReadShapes(IImportContext* context, excel::_Worksheet* sheet, LONG* nShape, int funcState, int importObj,
                double left, double top, BOOL selectedRange, double width, double height,
                const CString& workbookPath, const CString& workbookName);

// Reads one shape into record (which holds cbSize, nType, nAutoShapeType and nConnector) and
// sends it unless a filter drops it; a group's members are read and sent in its place. Appends
// the footprint of each sent shape to sent. COM errors of the host propagate.
void ReadShape(IImportContext* context, ShapeRecord& record, excel::Shape* shape, int importObj, double left,
               double top, BOOL selectedRange, double width, double height, const CString& workbookPath,
               const CString& workbookName, CShapeGeoExtArray& sent);
