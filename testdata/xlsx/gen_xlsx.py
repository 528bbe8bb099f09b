#!/usr/bin/env python3
"""Writes the small workbooks the xlsx reader tests load from testdata/xlsx/.

Run from anywhere: python3 testdata/xlsx/gen_xlsx.py. The output is deterministic (fixed entry
times and order), so regenerating leaves the committed files unchanged unless this script changed.
Each workbook is laid out the way Excel writes it (prefixes, part names, relationships), kept to
what the tests check.
"""
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
OD = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'


def rels(items):
    body = ''.join(
        f'<Relationship Id="{i}" Type="{t if t.startswith("http") else OD + "/" + t}" Target="{g}"/>'
        for i, t, g in items)
    return f'{HEAD}<Relationships xmlns="{PKG}">{body}</Relationships>'


def content_types(overrides, defaults=()):
    d = ''.join(f'<Default Extension="{e}" ContentType="{c}"/>' for e, c in
                [('rels', 'application/vnd.openxmlformats-package.relationships+xml'),
                 ('xml', 'application/xml')] + list(defaults))
    o = ''.join(f'<Override PartName="{p}" ContentType="{c}"/>' for p, c in overrides)
    return f'{HEAD}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">{d}{o}</Types>'


def write(name, parts):
    path = os.path.join(HERE, name)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for part, data in parts:
            info = zipfile.ZipInfo(part, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode('utf-8') if isinstance(data, str) else data)
    print('wrote', path)


SHEET_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml'
WB_CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml'

THEME = ('<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme">'
         '<a:themeElements><a:clrScheme name="Office">'
         '<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>'
         '<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>'
         '<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>'
         '<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>'
         '<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6>'
         '<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>'
         '<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light"/></a:majorFont>'
         '<a:minorFont><a:latin typeface="Calibri"/></a:minorFont></a:fontScheme>'
         '<a:fmtScheme name="Office"><a:lnStyleLst><a:ln w="6350"/><a:ln w="12700"/><a:ln w="19050"/></a:lnStyleLst>'
         '</a:fmtScheme></a:themeElements></a:theme>')


def basic():
    styles = (f'{HEAD}<styleSheet {MAIN}>'
              '<numFmts count="1"><numFmt numFmtId="164" formatCode="0.0%"/></numFmts>'
              '<fonts count="2"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font>'
              '<font><b/><sz val="11"/><color theme="5" tint="-0.249977111117893"/><name val="Calibri"/></font></fonts>'
              '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
              '<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/></patternFill></fill></fills>'
              '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
              '<border><left/><right/><top/><bottom style="medium"><color indexed="64"/></bottom><diagonal/></border></borders>'
              '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
              '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
              '<xf numFmtId="164" fontId="1" fillId="2" borderId="1" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"/>'
              '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="center" vertical="center" wrapText="1"/></xf></cellXfs>'
              '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
              '<dxfs count="1"><dxf><font><color rgb="FF9C0006"/></font><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf></dxfs>'
              '</styleSheet>')
    sst = (f'{HEAD}<sst {MAIN} count="3" uniqueCount="3"><si><t>Item</t></si><si><t>Total</t></si>'
           '<si><r><t xml:space="preserve">Red </t></r><r><rPr><b/><sz val="11"/><color rgb="FFFF0000"/><rFont val="Calibri"/></rPr><t>bold</t></r></si></sst>')
    sheet1 = (f'{HEAD}<worksheet {MAIN} {REL}><dimension ref="A1:D6"/>'
              '<sheetViews><sheetView tabSelected="1" zoomScale="120" workbookViewId="0"><selection activeCell="B3" sqref="B3:C4"/></sheetView></sheetViews>'
              '<sheetFormatPr defaultRowHeight="15"/>'
              '<cols><col min="1" max="1" width="20.7109375" customWidth="1"/><col min="3" max="3" width="0" hidden="1" customWidth="1"/></cols>'
              '<sheetData>'
              '<row r="1" spans="1:4"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2"><v>10</v></c><c r="D1" t="s"><v>2</v></c></row>'
              '<row r="2" spans="1:4" ht="30" customHeight="1"><c r="A2"><v>2.5</v></c><c r="B2" s="1"><f>A2/10</f><v>0.25</v></c></row>'
              '<row r="3" spans="1:4" hidden="1"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" ref="B3:B5" si="0">A3*2</f><v>6</v></c></row>'
              '<row r="4" spans="1:4"><c r="A4"><v>4</v></c><c r="B4"><f t="shared" si="0"/><v>8</v></c></row>'
              '<row r="5" spans="1:4"><c r="A5"><v>5</v></c><c r="B5"><f t="shared" si="0"/><v>10</v></c></row>'
              '<row r="6" spans="1:4"><c r="A6" t="s"><v>1</v></c><c r="B6"><f>SUM(B3:B5)</f><v>24</v></c></row>'
              '</sheetData><mergeCells count="1"><mergeCell ref="C5:D6"/></mergeCells>'
              '<conditionalFormatting sqref="B3:B5"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>7</formula></cfRule></conditionalFormatting>'
              '<printOptions gridLines="1"/><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>')
    sheet2 = f'{HEAD}<worksheet {MAIN} {REL}><sheetData/></worksheet>'
    workbook = (f'{HEAD}<workbook {MAIN} {REL}><workbookPr defaultThemeVersion="166925"/>'
                '<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="28800" windowHeight="12300" activeTab="0"/></bookViews>'
                '<sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Empty" sheetId="2" state="hidden" r:id="rId2"/></sheets>'
                '<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">Data!$A$1:$D$6</definedName>'
                '<definedName name="Items">Data!$A$2:$A$5</definedName></definedNames></workbook>')
    write('basic.xlsx', [
        ('[Content_Types].xml', content_types([
            ('/xl/workbook.xml', WB_CT), ('/xl/worksheets/sheet1.xml', SHEET_CT), ('/xl/worksheets/sheet2.xml', SHEET_CT),
            ('/xl/theme/theme1.xml', 'application/vnd.openxmlformats-officedocument.theme+xml'),
            ('/xl/styles.xml', 'application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml'),
            ('/xl/sharedStrings.xml', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml')])),
        ('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')])),
        ('xl/workbook.xml', workbook),
        ('xl/_rels/workbook.xml.rels', rels([('rId1', 'worksheet', 'worksheets/sheet1.xml'), ('rId2', 'worksheet', 'worksheets/sheet2.xml'),
                                             ('rId3', 'theme', 'theme/theme1.xml'), ('rId4', 'styles', 'styles.xml'),
                                             ('rId5', 'sharedStrings', 'sharedStrings.xml')])),
        ('xl/theme/theme1.xml', HEAD + THEME),
        ('xl/styles.xml', styles),
        ('xl/sharedStrings.xml', sst),
        ('xl/worksheets/sheet1.xml', sheet1),
        ('xl/worksheets/sheet2.xml', sheet2),
    ])


def png(width, height, rgb):
    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def drawing():
    xdr = ('xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
           'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"')

    def anchor(c1, dx1, r1, dy1, c2, dx2, r2, dy2, obj):
        def corner(n, c, dx, r, dy):
            return (f'<xdr:{n}><xdr:col>{c}</xdr:col><xdr:colOff>{dx}</xdr:colOff>'
                    f'<xdr:row>{r}</xdr:row><xdr:rowOff>{dy}</xdr:rowOff></xdr:{n}>')
        return (f'<xdr:twoCellAnchor>{corner("from", c1, dx1, r1, dy1)}{corner("to", c2, dx2, r2, dy2)}'
                f'{obj}<xdr:clientData/></xdr:twoCellAnchor>')
    oval = ('<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="2" name="Oval 1"/><xdr:cNvSpPr/></xdr:nvSpPr>'
            '<xdr:spPr><a:xfrm rot="5400000"><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></a:xfrm><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom></xdr:spPr>'
            '<xdr:style><a:lnRef idx="2"><a:schemeClr val="accent1"><a:shade val="50000"/></a:schemeClr></a:lnRef>'
            '<a:fillRef idx="1"><a:schemeClr val="accent1"/></a:fillRef><a:effectRef idx="0"><a:schemeClr val="accent1"/></a:effectRef>'
            '<a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></xdr:style>'
            '<xdr:txBody><a:bodyPr rtlCol="0" anchor="ctr"/><a:lstStyle/><a:p><a:pPr algn="ctr"/><a:r><a:rPr lang="en-US" sz="1100"/><a:t>Hello</a:t></a:r></a:p></xdr:txBody></xdr:sp>')
    pic = ('<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="3" name="Picture 2"/><xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr>'
           '<xdr:blipFill><a:blip xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
           '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>')
    chart_frame = ('<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="4" name="Chart 3"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>'
                   '<xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">'
                   '<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId2"/>'
                   '</a:graphicData></a:graphic></xdr:graphicFrame>')
    drawing_xml = (f'{HEAD}<xdr:wsDr {xdr}>' + anchor(1, 0, 1, 0, 3, 0, 5, 0, oval) +
                   anchor(4, 12700, 0, 12700, 6, 0, 3, 0, pic) + anchor(0, 0, 6, 0, 5, 0, 16, 0, chart_frame) + '</xdr:wsDr>')
    chart = (f'{HEAD}<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
             'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:autoTitleDeleted val="1"/><c:plotArea>'
             '<c:pieChart><c:varyColors val="1"/><c:ser><c:idx val="0"/><c:order val="0"/>'
             '<c:tx><c:strRef><c:f>Sheet1!$B$1</c:f><c:strCache><c:ptCount val="1"/><c:pt idx="0"><c:v>Share</c:v></c:pt></c:strCache></c:strRef></c:tx>'
             '<c:cat><c:strRef><c:f>Sheet1!$A$2:$A$3</c:f><c:strCache><c:ptCount val="2"/><c:pt idx="0"><c:v>Yes</c:v></c:pt><c:pt idx="1"><c:v>No</c:v></c:pt></c:strCache></c:strRef></c:cat>'
             '<c:val><c:numRef><c:f>Sheet1!$B$2:$B$3</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="2"/>'
             '<c:pt idx="0"><c:v>70</c:v></c:pt><c:pt idx="1"><c:v>30</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:pieChart>'
             '</c:plotArea><c:plotVisOnly val="1"/></c:chart></c:chartSpace>')
    sheet = (f'{HEAD}<worksheet {MAIN} {REL}><sheetFormatPr defaultRowHeight="15"/><sheetData>'
             '<row r="1"><c r="B1" t="inlineStr"><is><t>Share</t></is></c></row>'
             '<row r="2"><c r="A2" t="inlineStr"><is><t>Yes</t></is></c><c r="B2"><v>70</v></c></row>'
             '<row r="3"><c r="A3" t="inlineStr"><is><t>No</t></is></c><c r="B3"><v>30</v></c></row>'
             '</sheetData><drawing r:id="rId1"/></worksheet>')
    workbook = (f'{HEAD}<workbook {MAIN} {REL}><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    write('drawing.xlsx', [
        ('[Content_Types].xml', content_types([
            ('/xl/workbook.xml', WB_CT), ('/xl/worksheets/sheet1.xml', SHEET_CT),
            ('/xl/theme/theme1.xml', 'application/vnd.openxmlformats-officedocument.theme+xml'),
            ('/xl/drawings/drawing1.xml', 'application/vnd.openxmlformats-officedocument.drawing+xml'),
            ('/xl/charts/chart1.xml', 'application/vnd.openxmlformats-officedocument.drawingml.chart+xml')],
            [('png', 'image/png')])),
        ('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')])),
        ('xl/workbook.xml', workbook),
        ('xl/_rels/workbook.xml.rels', rels([('rId1', 'worksheet', 'worksheets/sheet1.xml'), ('rId2', 'theme', 'theme/theme1.xml')])),
        ('xl/theme/theme1.xml', HEAD + THEME),
        ('xl/worksheets/sheet1.xml', sheet),
        ('xl/worksheets/_rels/sheet1.xml.rels', rels([('rId1', 'drawing', '../drawings/drawing1.xml')])),
        ('xl/drawings/drawing1.xml', drawing_xml),
        ('xl/drawings/_rels/drawing1.xml.rels', rels([('rId1', 'image', '../media/image1.png'), ('rId2', 'chart', '../charts/chart1.xml')])),
        ('xl/media/image1.png', png(4, 3, (255, 0, 0))),
        ('xl/charts/chart1.xml', chart),
    ])


if __name__ == '__main__':
    basic()
    drawing()
