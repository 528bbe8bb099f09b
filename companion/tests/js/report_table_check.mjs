// Checks the table entity of examples/report.xlsx converted with TableObjOpt 1, as a second
// reader reads it, against the sheet as Excel shows it (the workbook's values in their number
// formats; examples/make_example.py writes them). Prints one line per failed check and a closing
// "N passed, N failed" line; exits 1 when a check failed.
//
// Usage: node report_table_check.mjs DRAWING.dxf
import { readTables, mtextPlain } from './read_tables.mjs';

// The used range A1:F11 as the sheet shows it: the merged title A1:F1, the header row, five
// regions (units "#,##0", price and revenue "€#,##0.00", the delivery date "d-mmm-yyyy", the
// share "0.0%"), the totals and the rich-text note; row 2 and row 10 are empty.
const sheet = [
  ['Quarterly Deliveries', '', '', '', '', ''],
  ['', '', '', '', '', ''],
  ['Region', 'Units', 'Unit price', 'Delivered', 'Share', 'Revenue'],
  ['North', '1,200', '€12.50', '1-Jan-2026', '18.0%', '€15,000.00'],
  ['East', '860', '€14.25', '8-Jan-2026', '13.0%', '€12,255.00'],
  ['South', '2,310', '€11.00', '19-Jan-2026', '35.0%', '€25,410.00'],
  ['West', '1,540', '€13.75', '30-Jan-2026', '23.0%', '€21,175.00'],
  ['Online', '720', '€9.99', '7-Feb-2026', '11.0%', '€7,192.80'],
  ['Total', '6,630', '', '', '', '€81,032.80'],
  ['', '', '', '', '', ''],
  ['Prices in EUR, net of tax {see note}', '', '', '', '', ''],
];
// The one merge area, A1:F1: its first cell spans six columns of one row.
const merges = [{ row: 0, col: 0, rows: 1, cols: 6 }];
// Row heights in points (row 1 is 24, the others the default 15) at the default scale of one
// drawing unit (an inch) per 72 points.
const rowPoints = [24, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15];
// Column widths in characters, A to F: only their order is the sheet's independently of fonts.
const columnChars = [14.7109375, 11.7109375, 11.7109375, 12.7109375, 9.140625, 13.7109375];

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAILED: ${what}`);
  }
}

const tables = readTables(process.argv[2]);
check(tables.length === 1, `one table entity (read ${tables.length})`);
const t = tables[0] ?? { rows: 0, columns: 0, rowHeights: [], columnWidths: [], cells: [] };
check(t.block?.startsWith('*T'), `the table draws from a *T block (${t.block})`);
check(t.rows === sheet.length, `${sheet.length} rows (read ${t.rows})`);
check(t.columns === 6, `6 columns (read ${t.columns})`);
check(t.cells.length === sheet.length * 6, `${sheet.length * 6} cells (read ${t.cells.length})`);
check(t.rowHeights.length === rowPoints.length &&
        rowPoints.every((p, i) => Math.abs(t.rowHeights[i] - p / 72) < 1e-9),
      `row heights ${rowPoints.map((p) => p / 72)} (read ${t.rowHeights})`);
check(t.columnWidths.length === 6, `6 column widths (read ${t.columnWidths.length})`);
for (let a = 0; a < 6; ++a)
  for (let b = 0; b < 6; ++b)
    if (columnChars[a] > columnChars[b])
      check(t.columnWidths[a] > t.columnWidths[b], `column ${a} is wider than column ${b}`);

for (let r = 0; r < sheet.length; ++r) {
  for (let c = 0; c < 6; ++c) {
    const cell = t.cells[r * 6 + c] ?? { text: undefined };
    const text = mtextPlain(cell.text ?? '');
    check(text === sheet[r][c], `cell ${r},${c} reads ${JSON.stringify(sheet[r][c])} (read ${JSON.stringify(text)})`);
    const first = merges.find((m) => m.row === r && m.col === c);
    const under = merges.find((m) => !first && r >= m.row && r < m.row + m.rows && c >= m.col && c < m.col + m.cols);
    if (first) {
      check(cell.merged === 0 && cell.spanColumns === first.cols && cell.spanRows === first.rows,
            `cell ${r},${c} starts a merge of ${first.cols} x ${first.rows} (read ${JSON.stringify(cell)})`);
    } else {
      check(cell.merged === (under ? 1 : 0), `cell ${r},${c} ${under ? 'lies under a merge' : 'is not merged'} (read ${JSON.stringify(cell)})`);
      if (!under) check(cell.spanColumns === 1 && cell.spanRows === 1, `cell ${r},${c} spans itself alone`);
    }
  }
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
