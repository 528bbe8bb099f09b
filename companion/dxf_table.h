// The table object as DXF: the ACAD_TABLE entity and the TABLESTYLE object it refers to, written
// with the tag writer's primitives. Internal to the writer; needs DXF 2004 or later.
//
// An ACAD_TABLE is a block reference to its "*T" block (the graphics, which readers that do not
// know tables draw) followed by the table: rows and columns with their sizes, then for every cell
// in row-major order its type, merge, overrides and text. A merge area's first cell gives the
// columns and rows it spans (175, 176); the cells under it are marked merged (173 1) and hold
// nothing. A cell's colours are ACI numbers (the table carries no true colours; its block's
// entities do). Texts from DXF 2007 on are cell values (301 CELL_VALUE ... 304 ACVALUE_END),
// before that the text string (1, with 2 for its leading pieces).
#pragma once

#include "companion/dxf_entities.h"
#include "companion/table_object.h"

namespace qg::companion::dxf {

// The ACAD_TABLE of a table object placed by `e` (e.table names it, e.block its "*T" block).
void WriteTable(TagWriter& w, const EntityTables& t, EntityPlace at, const InsertEntity& e,
                const TableObject& table);

// The TABLESTYLE "Standard" the tables refer to, from the first table's margins, text height
// and title and header rows, owned by the ACAD_TABLESTYLE dictionary `owner`.
void WriteTableStyle(TagWriter& w, unsigned long handle, unsigned long owner,
                     const TableObject& first);

}  // namespace qg::companion::dxf
