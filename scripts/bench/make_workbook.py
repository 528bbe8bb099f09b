#!/usr/bin/env python3
"""Writes a styled benchmark workbook of ROWS x COLS cells (standard library only):

    make_workbook.py OUT.xlsx ROWS COLS

Every cell has a value and a style: texts in the first column, then numbers with thousands
separators, currency, percentages and dates; thin borders everywhere, a filled header row,
bold header text, alternating row fills. The sheet XML is streamed, so a 1,000,000-cell file is
written in constant memory."""

import sys
import zipfile

out, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])


def col_name(c):
    s = ""
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="&quot;$&quot;#,##0.00"/><numFmt numFmtId="165" formatCode="yyyy\\-mm\\-dd"/></numFmts>
<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><color rgb="FFFFFFFF"/><name val="Calibri"/></font></fonts>
<fills count="4"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>
<fill><patternFill patternType="solid"><fgColor rgb="FF305496"/></patternFill></fill>
<fill><patternFill patternType="solid"><fgColor rgb="FFD9E1F2"/></patternFill></fill></fills>
<borders count="2"><border/><border><left style="thin"/><right style="thin"/><top style="thin"/><bottom style="thin"/></border></borders>
<cellStyleXfs count="1"><xf/></cellStyleXfs>
<cellXfs count="11">
<xf/>
<xf fontId="1" fillId="2" borderId="1" applyFont="1" applyFill="1" applyBorder="1"/>
<xf borderId="1" applyBorder="1"/>
<xf numFmtId="3" borderId="1" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="164" borderId="1" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="10" borderId="1" applyNumberFormat="1" applyBorder="1"/>
<xf numFmtId="165" borderId="1" applyNumberFormat="1" applyBorder="1"/>
<xf fillId="3" borderId="1" applyFill="1" applyBorder="1"/>
<xf numFmtId="3" fillId="3" borderId="1" applyNumberFormat="1" applyFill="1" applyBorder="1"/>
<xf numFmtId="164" fillId="3" borderId="1" applyNumberFormat="1" applyFill="1" applyBorder="1"/>
<xf numFmtId="10" fillId="3" borderId="1" applyNumberFormat="1" applyFill="1" applyBorder="1"/>
</cellXfs></styleSheet>"""

with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.writestr("[Content_Types].xml", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
</Types>""")
    z.writestr("_rels/.rels", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>""")
    z.writestr("xl/workbook.xml", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>""")
    z.writestr("xl/_rels/workbook.xml.rels", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>""")
    z.writestr("xl/styles.xml", STYLES)
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        w = f.write
        w(b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
        w(f'<dimension ref="A1:{col_name(cols)}{rows}"/><cols><col min="1" max="1" width="16" customWidth="1"/></cols><sheetData>'.encode())
        names = [col_name(c) for c in range(1, cols + 1)]
        header = "".join(f'<c r="{names[c]}1" s="1" t="inlineStr"><is><t>Column {c + 1}</t></is></c>' for c in range(cols))
        w(f'<row r="1">{header}</row>'.encode())
        for r in range(2, rows + 1):
            band = r % 2 == 0
            parts = [f'<row r="{r}">', f'<c r="A{r}" s="{7 if band else 2}" t="inlineStr"><is><t>Item {r - 1}</t></is></c>']
            for c in range(1, cols):
                kind = c % 4
                if kind == 1:
                    parts.append(f'<c r="{names[c]}{r}" s="{8 if band else 3}"><v>{(r * 37 + c * 11) % 100000}</v></c>')
                elif kind == 2:
                    parts.append(f'<c r="{names[c]}{r}" s="{9 if band else 4}"><v>{(r * 13 + c) % 10000 / 4}</v></c>')
                elif kind == 3:
                    parts.append(f'<c r="{names[c]}{r}" s="{10 if band else 5}"><v>{(r + c) % 100 / 100}</v></c>')
                else:
                    parts.append(f'<c r="{names[c]}{r}" s="6"><v>{45000 + (r + c) % 3650}</v></c>')
            parts.append("</row>")
            w("".join(parts).encode())
        w(b"</sheetData></worksheet>")
print(out)
