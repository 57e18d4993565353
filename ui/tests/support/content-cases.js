// Input → output tables for the content-format functions. The unit tests run them under jsdom;
// the browser test runs the same tables in Chromium, whose parser the real page uses.
import {
  CODE_BLOCK_STYLE,
  CODE_ELEMENT_STYLE,
  HEADER_CELL_EXTRA,
  PASTED_CELL_STYLE,
  PASTED_TABLE_STYLE,
  TABLE_STYLE,
  cellStyle,
} from '../../src/editor/content-format.js'

const td = (w, a, text) => `<td style="${cellStyle(w, a)}">${text}</td>`
const th = (w, a, text) => `<th style="${cellStyle(w, a)}${HEADER_CELL_EXTRA}">${text}</th>`
const table = (rows) => `<table style="${TABLE_STYLE}"><tbody>${rows}</tbody></table>`
const pre = (inner) => `<pre style="${CODE_BLOCK_STYLE}">${inner}</pre>`

export const normalizeTablesCases = [
  ['widest row of 3 gives 33', '<table><tr><td>a</td><td>b</td><td>c</td></tr></table>',
    table(`<tr>${td(33, 'left', 'a')}${td(33, 'left', 'b')}${td(33, 'left', 'c')}</tr>`)],
  ['rows of 2 and 4 give 25 everywhere', '<table><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td><td>3</td><td>4</td></tr></table>',
    table(`<tr>${td(25, 'left', 'a')}${td(25, 'left', 'b')}</tr><tr>${td(25, 'left', '1')}${td(25, 'left', '2')}${td(25, 'left', '3')}${td(25, 'left', '4')}</tr>`)],
  ['seven columns give 14', `<table><tr>${'<td>x</td>'.repeat(7)}</tr></table>`,
    table(`<tr>${td(14, 'left', 'x').repeat(7)}</tr>`)],
  ['a table without cells gets only its style', '<table></table>', `<table style="${TABLE_STYLE}"></table>`],
  ['a header cell gets the header extra', '<table><tr><th>h</th></tr></table>', table(`<tr>${th(100, 'left', 'h')}</tr>`)],
  ['previous alignment is kept, other declarations dropped',
    '<table><tr><td style="background:red;text-align:right">r</td><td style="text-align:justify;width:80%">j</td><td style="text-align: center">s</td></tr></table>',
    table(`<tr>${td(33, 'right', 'r')}${td(33, 'justify', 'j')}${td(33, 'left', 's')}</tr>`)],
  ['center wins over right', '<table><tr><td style="text-align:right;x:text-align:center">c</td></tr></table>',
    table(`<tr>${td(100, 'center', 'c')}</tr>`)],
  ['other attributes stay, the table style is replaced',
    '<table id="t" style="width:50%"><tr><td colspan="2">a</td></tr><tr><td>b</td><td>c</td></tr></table>',
    `<table id="t" style="${TABLE_STYLE}"><tbody><tr><td colspan="2" style="${cellStyle(50, 'left')}">a</td></tr><tr>${td(50, 'left', 'b')}${td(50, 'left', 'c')}</tr></tbody></table>`],
  ['a nested table counts in the outer rows and ends with its own width',
    '<table><tr><td><table><tr><td>1</td><td>2</td><td>3</td></tr></table></td></tr></table>',
    table(`<tr><td style="${cellStyle(25, 'left')}">${table(`<tr>${td(33, 'left', '1')}${td(33, 'left', '2')}${td(33, 'left', '3')}</tr>`)}</td></tr>`)],
  ['text around tables keeps its references', 'a &amp; b&nbsp;<table><tr><td>&lt;x&gt;</td></tr></table>',
    `a &amp; b&nbsp;${table(`<tr>${td(100, 'left', '&lt;x&gt;')}</tr>`)}`],
]

export const normalizeCodeBlocksCases = [
  ['paragraphs inside a code block become line feeds', '<pre><p>a</p><p>b</p></pre>', pre('\na\nb')],
  ['divs at any depth too', '<pre><code><div><p>x</p></div></code></pre>', pre('<code>\n\nx</code>')],
  ['neighbours separated by blanks merge with a br', '<pre>a</pre> <pre>b</pre>', `${pre('a<br>b')} `],
  ['text between blocks does not keep them apart', '<pre>a</pre>text<pre>b</pre>', `${pre('a<br>b')}text`],
  ['a run of three ends as the first block', '<pre>a</pre><pre>b</pre><pre>c</pre>', pre('a<br>b<br>c')],
  ['an element between keeps blocks apart', '<pre>a</pre><p>x</p><pre style="color:red">b</pre>', `${pre('a')}<p>x</p>${pre('b')}`],
  ['code elements keep their own style', '<pre class="k"><code style="color:red">x</code></pre>',
    `<pre class="k" style="${CODE_BLOCK_STYLE}"><code style="color:red">x</code></pre>`],
  ['an inserted code element whose style the engine rewrote gets its own style back',
    '<pre><code style="display: block !important;">x</code></pre><pre><code style="white-space: pre-wrap !important; text-wrap-mode: wrap;">y</code></pre>',
    pre(`<code style="${CODE_ELEMENT_STYLE}">x</code><br><code style="${CODE_ELEMENT_STYLE}">y</code>`)],
  ['a code element outside a code block, or without a style, is left as it is',
    '<p><code style="display: block">i</code></p><pre><code>z</code></pre>',
    `<p><code style="display: block">i</code></p>${pre('<code>z</code>')}`],
]

export const alignAttrsToStyleCases = [
  ['align alone becomes a style, blank before ">"', '<p align="center">x</p>', '<p style="text-align:center" >x</p>'],
  ['an existing style gets the alignment in front', '<p style="color:red" align="right">x</p>', '<p style="text-align:right;color:red">x</p>'],
  ['style name in any case', '<div STYLE="color:red" align="left">x</div>', '<div STYLE="text-align:left;color:red">x</div>'],
  ['value and name case are ignored, value kept as written', '<P ALIGN="Center">x</P>', '<P style="text-align:Center" >x</P>'],
  ['the rest is collapsed and trimmed', '<td  id="a"   align="left"\n class="b">x</td>', '<td style="text-align:left" id="a" class="b">x</td>'],
  ['only the first align counts', '<p align="left" align="right">x</p>', '<p style="text-align:left" align="right">x</p>'],
  ['justify is left alone', '<p align="justify">x</p>', '<p align="justify">x</p>'],
  ['single-quoted and unquoted values are left alone', "<p align='center'>x</p><p align=center>y</p>", "<p align='center'>x</p><p align=center>y</p>"],
  ['align must start a word', '<p xalign="center">x</p>', '<p xalign="center">x</p>'],
  ['a tag name must be followed by white space', '<p>align="center"</p>', '<p>align="center"</p>'],
  ['every tag in one pass', '<h1 align="right">a</h1><img align="left" src="x">', '<h1 style="text-align:right" >a</h1><img style="text-align:left" src="x">'],
  ['text without align passes through', 'a &amp; b', 'a &amp; b'],
]

export const normalizeOnEmitCases = [
  ['plain escaped text passes through', 'a &amp; b&nbsp;&lt;c&gt;', 'a &amp; b&nbsp;&lt;c&gt;'],
  ['upper-case tags are not parsed', '<TABLE><tr><td>x</td></tr></TABLE>', '<TABLE><tr><td>x</td></tr></TABLE>'],
  ['tables, code blocks and align together', '<table><tr><td>x</td></tr></table><pre>a</pre><pre>b</pre><p align="right">r</p>',
    `${table(`<tr>${td(100, 'left', 'x')}</tr>`)}${pre('a<br>b')}<p style="text-align:right" >r</p>`],
]

export const sanitizePastedHtmlCases = [
  ['Office markup is stripped', '<p class="MsoNormal" lang="EN" dir="ltr" style="mso-line-height:1;color:red"><o:p></o:p>Hi<w:x>y</w:x></p>', '<p style=";color:red">Hiy</p>'],
  ['a style emptied of Office declarations goes', '<p style="mso-a: 1; mso-b:2">x</p><span style="mso-x:1">y</span>', '<p>x</p><span>y</span>'],
  ['text-indent and mso words go', '<p style="text-indent:2em;color:blue">x mso-word</p>', '<p style=";color:blue">x </p>'],
  ['conditional comments and comments go', '<!--[if gte mso 9]><xml><o:a>1</o:a></xml><![endif]--><!-- c --><p>x</p>', '<p>x</p>'],
  ['XML islands and declarations go', '<?xml version="1.0"?><xml><o:DocumentProperties>96</o:DocumentProperties></xml><p xmlns:o="urn:x" xmlns="urn:y">x</p>', '<p>x</p>'],
  ['style elements go with their content', '<style>p{color:red}</style><p>x</p>', '<p>x</p>'],
  ['unknown elements give way to their cleaned children',
    '<section><span onclick="x()" style="color:red" data-x="1">a</span><article><b id="q">b</b><nav><i>c</i></nav></article></section>',
    '<span style="color:red">a</span><b>b</b><i>c</i>'],
  ['allowed attributes stay', '<img src="a.png" alt="A" title="T" width="10" height="20" id="i"><font color="red" face="x">f</font>',
    '<img src="a.png" alt="A" title="T" width="10" height="20"><font color="red">f</font>'],
  ['script URLs in href and src become "#"',
    '<a href=" JaVaScRiPt:alert(1)">a</a><a href="java\tscript:alert(2)">b</a><img src="javascript:alert(3)"><a href="https://x.y/">c</a>',
    '<a href="#">a</a><a href="#">b</a><img src="#"><a href="https://x.y/">c</a>'],
  ['event handlers go', '<p onmouseover="alert(1)" ONCLICK="x">t</p><img src="x" onerror="alert(1)">', '<p>t</p><img src="x">'],
  ['a script element leaves only inert text', '<p>a</p><script>alert(1)</script>', '<p>a</p>alert(1)'],
  ['SVG with script leaves only inert text', '<svg onload="alert(1)"><script>alert(2)</script><a href="javascript:x">l</a></svg>', 'alert(2)l'],
  ['the computed defaults an engine writes into clipboard HTML go, the styles of the source stay',
    '<span style="caret-color: rgb(0, 0, 0); color: rgb(0, 0, 0); -webkit-tap-highlight-color: rgba(0, 0, 0, 0.4);">Hello</span> ' +
      '<span style="color: rgb(255, 0, 0);">red</span><p style="caret-color: rgb(0, 0, 0); color: rgb(0, 0, 0); font-style: normal; ' +
      'font-weight: 400; text-align: start; text-indent: 0px; text-transform: none; white-space: normal; text-decoration: none;">second</p>' +
      '<p style="color: rgb(0, 0, 0); text-align: center">c</p><b style="color: rgb(0, 0, 0)" title="t">b</b>',
    'Hello <span style="color: rgb(255, 0, 0);">red</span><p>second</p><p style="text-align: center">c</p><b title="t">b</b>'],
  ['tables get the pasted styles, pixel sizes go',
    '<table style="width:600px" border="1"><caption>c</caption><tr><td style="width:120px!important;height:30px;color:red;border-width:2px">a</td><th>h</th></tr><tfoot><tr><td rowspan="2">f</td></tr></tfoot></table>',
    `<table style="${PASTED_TABLE_STYLE}">c<tbody><tr><td style="color:red;border-width:2px;${PASTED_CELL_STYLE}">a</td><th style="${PASTED_CELL_STYLE}${HEADER_CELL_EXTRA}">h</th></tr></tbody><tr><td rowspan="2" style="${PASTED_CELL_STYLE}">f</td></tr></table>`],
]

// Content that the editor makes, or that the paste cleaner gives, must pass stripActiveContent unchanged.
export const editorMadeContent = [
  'a &amp; b&nbsp;&lt;c&gt;',
  table(`<tr>${td(50, 'left', '&nbsp;')}${td(50, 'center', 'x')}</tr>`),
  `<table style="${TABLE_STYLE}"><thead><tr>${th(50, 'left', 'h')}</tr></thead></table><p></p>`,
  pre('<code style="white-space:pre-wrap!important;display:block!important">x<br>y<br></code>'),
  '<p style="text-align:center">c</p><div style="text-align:right;">d</div>',
  '<font color="#ff0000">r</font><span style="background-color: rgb(255, 255, 0);">y</span>',
  '<b>b</b><i>i</i><u>u</u><strike>s</strike><s>s</s><strong>s</strong><em>e</em><sub>1</sub><sup>2</sup>',
  '<h1>t</h1><h2>t</h2><h3>t</h3><blockquote>q</blockquote><hr><ul><li>a</li></ul><ol><li>b</li></ol>',
  '<a href="https://example.com/a?b=1&amp;c=2">l</a><a href="#">l</a>',
  '<img src="data:image/png;base64,iVBORw0KGgo=">',
  '<p></p>', '<br>', '<div><br></div>',
  `<table style="${PASTED_TABLE_STYLE}"><tbody><tr><td style="${PASTED_CELL_STYLE}">p</td></tr></tbody></table>`,
]

// Hostile stored content: whatever stripActiveContent gives must hold nothing that runs script.
export const hostileContent = [
  '<img src="x" onerror="alert(1)">',
  '<p onclick="a()" OnMouseOver="b()">t</p>',
  '<script>alert(1)</script><p>x</p>',
  '<a href=" JaVaScript:alert(1)">x</a><a href="java\tscript:alert(1)">y</a><a href="&#106;avascript:alert(1)">z</a>',
  '<img src="  javascript:alert(1)">',
  '<iframe src="javascript:alert(1)"></iframe><iframe srcdoc="<script>alert(1)</script>"></iframe>',
  '<object data="javascript:alert(1)"></object><embed src="javascript:alert(1)">',
  '<svg onload="alert(1)"><script>alert(1)</script><a xlink:href="javascript:alert(1)"><text>x</text></a><animate attributeName="href" values="javascript:alert(1)"/></svg>',
  '<style>body{display:none}</style><p>x</p>',
  '<form action="javascript:alert(1)"><button formaction="javascript:alert(1)">b</button></form>',
  '<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>',
  '<meta http-equiv="refresh" content="0;url=javascript:alert(1)"><base href="javascript:alert(1)//">',
  '<details open ontoggle="alert(1)">d</details>',
  '<noscript><p title="</noscript><img src=x onerror=alert(1)>"></noscript>',
]

// Each transforming function of the content format with its table, by the function's name.
export const casesByFunction = {
  normalizeTables: normalizeTablesCases,
  normalizeCodeBlocks: normalizeCodeBlocksCases,
  alignAttrsToStyle: alignAttrsToStyleCases,
  normalizeOnEmit: normalizeOnEmitCases,
  sanitizePastedHtml: sanitizePastedHtmlCases,
}
