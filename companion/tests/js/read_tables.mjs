// Reads the table entities (ACAD_TABLE) of a DXF file with @mlightcad/dxf-json, a DXF parser
// written apart from the companion, and returns them as that parser sees them.
import { readFileSync } from 'node:fs';
import { DxfParser } from '@mlightcad/dxf-json';

// The tables of the file at `path`: rows, columns, their sizes and each cell's text and merge.
export function readTables(path) {
  const dxf = new DxfParser().parseSync(readFileSync(path, 'utf8'));
  return dxf.entities
    .filter((e) => e.type === 'ACAD_TABLE')
    .map((t) => ({
      block: t.name,
      rows: t.rowCount,
      columns: t.columnCount,
      rowHeights: t.rowHeightArr ?? [],
      columnWidths: t.columnWidthArr ?? [],
      cells: (t.cells ?? []).map((c) => ({
        text: c.text ?? '',
        merged: c.mergedValue ?? 0,
        spanColumns: c.borderWidth ?? 0,
        spanRows: c.borderHeight ?? 0,
      })),
    }));
}

// MTEXT content as the text it shows: paragraph breaks as line breaks, escaped characters as
// themselves, formatting codes without arguments (underline, overline, strike-through) dropped.
export function mtextPlain(s) {
  return s.replace(/\\([PLlOoKk\\{}])/g, (_, c) => (c === 'P' ? '\n' : '\\{}'.includes(c) ? c : ''));
}
