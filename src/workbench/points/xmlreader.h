#pragma once
// The point tab's own small XML reader. It accepts a simple subset: white
// space and comments before the document element, one optional leading
// <?xml ...?> declaration, elements with attributes in double quotes, and as
// an element's content either text or child elements with comments between
// them. The file is read as UTF-8, or as Windows-1252 when it is no valid
// UTF-8; the five predefined entities and numeric character references are
// decoded in texts and attribute values.
//
// Names are read as XML writes them ("X.Out", "Höhe", "a-1"); the signs
// ` ! @ # $ ^ and any other character beyond ASCII are taken into names
// too, as older files hold them.
//
// A syntax error stops the parse with one of these numbers:
//   42 "Expected: X at line L [C]"     an expected character is missing
//   43 "Mismatched tag: 'N' at line L [C]"  a closing tag names another element
//   44 "Elements nested deeper than 1000 levels at line L [C]"
// Lines end at LF, CR LF or CR, wherever they stand; columns count the
// characters read on the line.
//
// A file too large for memory fails with 7 "Out of memory ...".
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orv {

class clsXMLNode {
public:
    const std::string& Name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& Text() const { return text_; }
    void setText(const std::string& t) { text_ = t; }

    // The value of the attribute of that name (case ignored), or def.
    std::string getAttribute(const std::string& name, const std::string& def = std::string()) const;
    // Replaces the value of an attribute of that name (case ignored; its
    // place and spelling stay) or appends a new one.
    void setAttribute(const std::string& name, const std::string& value);
    int AttribCount() const { return static_cast<int>(attrNames_.size()); }
    // 1 to AttribCount; an empty text outside.
    std::string AttributeName(int index) const;

    int ChildrenCount() const { return static_cast<int>(children_.size()); }
    void addChild(std::unique_ptr<clsXMLNode> child);
    // 1 to ChildrenCount; nullptr outside.
    const clsXMLNode* enumChild(int index) const;

private:
    std::string name_, text_;
    std::vector<std::string> attrNames_, attrValues_;
    // Each attribute's position by its name in lower case, so that looking
    // one up costs the same however many the element has.
    std::unordered_map<std::string, size_t> attrIndex_;
    std::vector<std::unique_ptr<clsXMLNode>> children_;
};

struct XmlParseError {
    int number = 0;                    // 0 when there was no error
    std::string source = "XMLParser";
    std::string message;
};

class clsXMLParser {
public:
    // Deepest nesting of elements the reader follows.
    static constexpr int kMaxDepth = 1000;

    // Reads the file. False on a syntax error or an unreadable file, with the
    // reason in lastError(); ParentNode() then keeps its former value.
    bool Parse(const std::string& path);
    // The same over bytes already in memory.
    bool ParseBytes(const std::string& bytes);

    // The document element of the last successful parse, or nullptr.
    const clsXMLNode* ParentNode() const { return root_.get(); }
    // The declaration (named "xml", carrying its attributes), or nullptr.
    const clsXMLNode* XMLNode() const { return decl_.get(); }
    const XmlParseError& lastError() const { return error_; }

private:
    void outOfMemory();

    std::unique_ptr<clsXMLNode> root_, decl_;
    XmlParseError error_;
};

// Decodes &lt; &gt; &amp; &quot; &apos; and &#N; / &#xH; in a text; any
// other ampersand stays as written.
std::string decodeXmlEntities(const std::string& text);

// The characters of XML 1.0 names: those a name may start with (letters of
// every script, "_" and ":"), and those it may hold after the first (also
// digits, "-", ".", U+00B7 and the combining marks).
bool isXmlNameStartChar(char32_t c);
bool isXmlNameChar(char32_t c);

} // namespace orv
