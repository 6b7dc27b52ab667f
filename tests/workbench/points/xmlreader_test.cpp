#include "workbench/points/xmlreader.h"
#include "workbench/points/xmltable.h"
#include "workbench/points/tableexport.h"
#include "testutil.h"

#include <gtest/gtest.h>


using namespace orv;

namespace {

struct Outcome {
    int number;
    std::string message;
};

Outcome parse(const std::string& bytes, clsXMLParser* keep = nullptr) {
    clsXMLParser local;
    clsXMLParser& p = keep ? *keep : local;
    if (p.ParseBytes(bytes)) return {0, ""};
    EXPECT_EQ(p.lastError().source, "XMLParser");
    return {p.lastError().number, p.lastError().message};
}

} // namespace

// The reader's errors, with the line and column they report.
TEST(XmlReader, SyntaxErrorsAndPositions) {
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "<a>";
        return s;
    }();
    struct {
        const char* what;
        std::string xml;
        int number;
        const char* message;
    } rows[] = {
        {"empty file", "", 42, "Expected: < at line 1 [1]"},
        {"mismatched tag names the element and its column", "<a><b>1</c></a>", 43, "Mismatched tag: 'b' at line 1 [15]"},
        {"blank after =", "<a x= \"1\"/>", 42, "Expected: \" at line 1 [9]"},
        {"single quotes", "<a x='1'/>", 42, "Expected: \" at line 1 [9]"},
        {"blank in a name", "<a b>1</a b>", 42, "Expected: = at line 1 [8]"},
        {"lines end at CR LF", "<a>\r\n  <b>1</b>\r\n  <c>2</d>\r\n</a>", 43, "Mismatched tag: 'c' at line 3 [12]"},
        {"lines end at LF", "<a>\n  <b>1</b>\n  <c>2</d>\n</a>", 43, "Mismatched tag: 'c' at line 3 [11]"},
        {"lines end at CR", "<a>\r  <b>1</b>\r  <c>2</d>\r</a>", 43, "Mismatched tag: 'c' at line 3 [11]"},
        {"line ends in texts, values and comments count", "<a>\n<b>1\n2</b><!--\n--><c x=\"\n\">2</d></a>", 43,
         "Mismatched tag: 'c' at line 5"},
        {"never closed", "<a><b>1</b>", 42, "Expected: <"},
        {"text then a child", "<a>t<b/></a>", 42, "Expected: /"},
        {"text then a comment", "<a>t<!-- c --></a>", 42, "Expected: /"},
        {"declaration without attributes", "<?xml?><a/>", 42, "Expected: ="},
        {"other processing instruction", "<?php x=\"1\"?><a/>", 42, "Expected: xml"},
        {"document type", "<!DOCTYPE a><a/>", 42, "Expected: ="},
        {"CDATA", "<a><![CDATA[x]]></a>", 42, "Expected: ="},
        {"100000 nested elements", deep, 44, "Elements nested deeper than 1000 levels"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Outcome o = parse(r.xml);
        EXPECT_EQ(o.number, r.number);
        EXPECT_EQ(o.message.rfind(r.message, 0), 0u) << o.message;
    }
}

TEST(XmlReader, AcceptedDocuments) {
    clsXMLParser p;
    // Comments everywhere, a declaration without its "?", text kept as the
    // reader finds it, closing tags without regard to case.
    ASSERT_TRUE(p.ParseBytes("<!-- a - b --><?xml version=\"1.0\" encoding=\"UTF-8\">\r\n<!---->"
                             "<Points><!-- x ---><P><X>  1 </x><Y>2\r\n</Y></P><!-- y --><Q a=\"1\" A=\"2\" "
                             "b=\"x > y\r\nz\"/></Points><second/>"))
        << p.lastError().message;
    const clsXMLNode* d = p.XMLNode();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Name(), "xml");
    EXPECT_EQ(d->AttribCount(), 2);
    EXPECT_EQ(d->AttributeName(2), "encoding");
    const clsXMLNode* root = p.ParentNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Points");
    ASSERT_EQ(root->ChildrenCount(), 2);   // the element after the document element is not read
    const clsXMLNode* pt = root->enumChild(1);
    EXPECT_EQ(pt->enumChild(1)->Name(), "X");
    EXPECT_EQ(pt->enumChild(1)->Text(), "1 ");
    EXPECT_EQ(pt->enumChild(2)->Text(), "2\r\n");
    const clsXMLNode* q = root->enumChild(2);
    EXPECT_EQ(q->AttribCount(), 2);
    EXPECT_EQ(q->AttributeName(1), "a");
    EXPECT_EQ(q->getAttribute("A"), "2");
    EXPECT_EQ(q->getAttribute("b"), "x > y\r\nz");
    EXPECT_EQ(q->getAttribute("none", "dflt"), "dflt");
    EXPECT_EQ(root->enumChild(3), nullptr);
    EXPECT_EQ(q->AttributeName(0), "");
}

// Entities and UTF-8: the program's own escaped UTF-8 writing reads back.
TEST(XmlReader, EntitiesAndEncodings) {
    struct {
        const char* what;
        std::string xml;
        std::string name, text, attr;
    } rows[] = {
        {"predefined entities", "<r a=\"&quot;&apos;\">&lt;&amp;&gt;</r>", "r", "<&>", "\"'"},
        {"numeric references", "<r a=\"&#233;\">&#x41;&#66;&#x20AC;</r>", "r", "AB\xE2\x82\xAC", "\xC3\xA9"},
        {"unknown entities stay", "<r a=\"&bogus;\">&amp &#xZZ; &#0;</r>", "r", "&amp &#xZZ; &#0;", "&bogus;"},
        {"UTF-8 name and text", "<H\xC3\xB6he>M\xC3\xBCnchen</H\xC3\xB6he>", "H\xC3\xB6he", "M\xC3\xBCnchen", ""},
        {"UTF-8 signature", "\xEF\xBB\xBF<r>1</r>", "r", "1", ""},
        {"Windows-1252 fallback", "<r a=\"\xE9\">\x80 \xFC</r>", "r", "\xE2\x82\xAC \xC3\xBC", "\xC3\xA9"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        clsXMLParser p;
        ASSERT_TRUE(p.ParseBytes(r.xml)) << p.lastError().message;
        EXPECT_EQ(p.ParentNode()->Name(), r.name);
        EXPECT_EQ(p.ParentNode()->Text(), r.text);
        EXPECT_EQ(p.ParentNode()->getAttribute("a"), r.attr);
    }
    // Columns count characters, not bytes.
    EXPECT_EQ(parse("<\xC3\xA4\xC3\xA4><b>1</c></\xC3\xA4\xC3\xA4>").message, "Mismatched tag: 'b' at line 1 [16]");
}

TEST(XmlReader, FailureKeepsTheFormerDocument) {
    clsXMLParser p;
    ASSERT_TRUE(p.ParseBytes("<a><b>1</b></a>"));
    EXPECT_EQ(parse("<?xml version=\"1.0\"?><x><y></x>", &p).number, 43);
    ASSERT_NE(p.ParentNode(), nullptr);
    EXPECT_EQ(p.ParentNode()->Name(), "a");
    ASSERT_NE(p.XMLNode(), nullptr);   // the declaration read before the failure
    EXPECT_FALSE(p.Parse("/nonexistent/dir/file.xml"));
    EXPECT_EQ(p.lastError().number, 53);
}

// Three records of two fields: the keys of the tree and the rows of the grid.
TEST(XmlTable, RecordsFieldsAndKeys) {
    clsXMLParser p;
    ASSERT_TRUE(p.ParseBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Points_Database>"
                             "<P><X>1</X><Y>2</Y></P><P><X>3</X><Y>4</Y></P><P><X>5</X><Y>6</Y></P>"
                             "</Points_Database>"));
    XmlTableLayout l = layoutXmlTable(*p.ParentNode());
    ASSERT_TRUE(l.table.hasColumns);
    EXPECT_EQ(l.table.headers, (std::vector<std::string>{"Col0", "Col1"}));
    EXPECT_EQ(gridHeaders(l.table), (std::vector<std::string>{"Col0", "Col1", "Col2", "Col3"}));
    EXPECT_EQ(l.table.rows, (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}, {"5", "6"}}));
    std::vector<std::string> keys, parents;
    for (const auto& it : l.items) {
        keys.push_back(it.key);
        parents.push_back(it.parentKey);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10"}));
    EXPECT_EQ(parents, (std::vector<std::string>{"", "k1", "k2", "k2", "k1", "k5", "k5", "k1", "k8", "k8"}));
    EXPECT_EQ(xmlNodeCaption("k4", p.XMLNode(), l.nodes), "Y: 2");
    EXPECT_EQ(xmlNodeCaption("k1", p.XMLNode(), l.nodes), "Points_Database: ");
    EXPECT_EQ(xmlNodeCaption(kXmlDeclarationKey, p.XMLNode(), l.nodes), "encoding: UTF-8\r\n");
    bool found = true;
    EXPECT_EQ(xmlNodeCaption("k11", p.XMLNode(), l.nodes, &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(xmlNodeCaption("k99999999999999999999", nullptr, l.nodes, &found), "");
    EXPECT_EQ(xmlNodeCaption("xml node", nullptr, l.nodes, &found), "");
}

// Deeper elements show in the tree only; the widest record sets the width.
TEST(XmlTable, DeepFieldsAndRaggedRecords) {
    clsXMLParser p;
    ASSERT_TRUE(p.ParseBytes("<r><a/><b><f><g>1</g><h>2</h></f><i>3</i></b>"
                             "<c><x>4</x><y>5</y><z>6</z></c></r>"));
    XmlTableLayout l = layoutXmlTable(*p.ParentNode());
    EXPECT_EQ(l.table.headers.size(), 3u);
    EXPECT_EQ(l.table.rows, (std::vector<std::vector<std::string>>{{"", "", ""}, {"", "3", ""}, {"4", "5", "6"}}));
    EXPECT_EQ(l.nodes.size(), 11u);

    ASSERT_TRUE(p.ParseBytes("<?xml version=\"1.0\"?><empty/>"));
    XmlTableLayout e = layoutXmlTable(*p.ParentNode());
    EXPECT_FALSE(e.table.hasColumns);
    EXPECT_TRUE(e.table.rows.empty());
    EXPECT_EQ(e.items.size(), 1u);
}

// Each attribute name is checked against the earlier ones (case ignored) by
// look-up, not by comparing it with each of them in turn.
TEST(XmlReader, ManyAttributesAndACaseBlindDuplicate) {
    std::string xml = "<a";
    for (int i = 0; i < 40000; ++i) xml += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    xml += " N7=\"last\"/>";
    clsXMLParser p;
    // Their speed is measured by bench/xml_attributes.sh.
    ASSERT_TRUE(p.ParseBytes(xml)) << p.lastError().message;
    const clsXMLNode& a = *p.ParentNode();
    EXPECT_EQ(a.AttribCount(), 40000);
    EXPECT_EQ(a.getAttribute("n7"), "last");
    EXPECT_EQ(a.AttributeName(8), "n7");
    EXPECT_EQ(a.getAttribute("N39999"), "39999");
    EXPECT_EQ(a.getAttribute("n40000", "none"), "none");
}

// A record of 20,000 empty fields followed by 20,000 empty records asks for
// 4 x 10^8 cells: refused with the table's size, nothing laid out.
TEST(XmlTable, TablesOverTheCellLimitAreRefused) {
    std::string xml = "<t><r>";
    for (int i = 0; i < 20000; ++i) xml += "<f/>";
    xml += "</r>";
    for (int i = 0; i < 20000; ++i) xml += "<r/>";
    xml += "</t>";
    clsXMLParser p;
    ASSERT_TRUE(p.ParseBytes(xml)) << p.lastError().message;
    XmlTableLayout l = layoutXmlTable(*p.ParentNode());
    EXPECT_FALSE(l.table.ok);
    EXPECT_NE(l.table.error.find("20001 rows and 20000 columns"), std::string::npos) << l.table.error;
    EXPECT_TRUE(l.table.rows.empty());
}

// The point table's XML export read back by this reader: every header that
// is an XML name is the field's element name as it was, every other the
// valid name it was written under; a strict parser (xmllint) takes every
// name written, and every value comes back in its column.
TEST(XmlTable, ExportedHeadersAreValidNamesAndLoadBack) {
    struct {
        const char* header;
        const char* back;
    } rows[] = {
        {"X.Out", "X.Out"},
        {"Y-Out", "Y-Out"},
        {"a1", "a1"},
        {"_x", "_x"},
        {"H\xC3\xB6he", "H\xC3\xB6he"},                    // Höhe
        {"\xCE\x96\xCE\xB7", "\xCE\x96\xCE\xB7"},          // Greek letters
        {"x\xC2\xB7y", "x\xC2\xB7y"},                      // a middle dot inside
        {"Longitude (X In)", "Longitude__X_In_"},
        {"1st", "_1st"},
        {"-x", "_-x"},
        {".5", "_.5"},
        {"\xC2\xB7" "a", "_\xC2\xB7" "a"},                 // a middle dot cannot start a name
        {"Lat \xC2\xB0", "Lat__"},                         // the degree sign is no name character
        {"x\xC3\x97y", "x_y"},                             // nor the multiplication sign
        {"a:b", "a_b"},
        {"tab\there", "tab_here"},
        {"&<>\"'", "_____"},
        {"", "Col17"},
        {"X.Out", "X.Out_2"},
        {"Col17", "Col17_2"},
    };
    CellTable grid(2);
    for (const auto& r : rows) {
        grid[0].push_back(r.header);
        grid[1].push_back(std::string("v ") + r.header);
    }
    orvtest::TempDir dir;
    const std::string path = dir.file("t.xml");
    ASSERT_TRUE(exportGrid(ExportKind::Xml, path, grid).ok);
    EXPECT_EQ(orvtest::runProgram({"xmllint", "--noout", path}), 0);

    clsXMLParser p;
    ASSERT_TRUE(p.Parse(path)) << p.lastError().message;
    XmlTableLayout l = layoutXmlTable(*p.ParentNode());
    ASSERT_EQ(l.table.headers.size(), std::size(rows));
    ASSERT_EQ(l.table.rows.size(), 1u);
    const clsXMLNode& record = *p.ParentNode()->enumChild(1);
    ASSERT_EQ(size_t(record.ChildrenCount()), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].header);
        EXPECT_EQ(record.enumChild(int(i) + 1)->Name(), rows[i].back);
        EXPECT_EQ(l.table.rows[0][i], grid[1][i]);
    }
}
