/*
 * Turns the bytes of an XML file into a tree of nodes by recursive descent. Parse loads the file
 * and hands it to ParseBytes, which decodes it to code points and runs a Reader over them; the
 * Reader looks at one current character and calls itself for child elements. A syntax error
 * unwinds as a ParseFail and becomes the parser's error there. A failed parse keeps the former
 * document element but not the former declaration.
 */
#include "xmlreader.h"
#include "textdecode.h"

#include "common/numtext.h"

#include <fstream>
#include <sstream>

namespace orv {

// ---- clsXMLNode -----------------------------------------------------------

std::string clsXMLNode::getAttribute(const std::string& name, const std::string& def) const {
    auto it = attrIndex_.find(toLower(name));
    return it == attrIndex_.end() ? def : attrValues_[it->second];
}

// The index entry is made before the name is appended, so the current size is the position the
// attribute will take. After "Href" a second "HREF" adds nothing: the first spelling stays and the
// last value wins.
void clsXMLNode::setAttribute(const std::string& name, const std::string& value) {
    auto placed = attrIndex_.emplace(toLower(name), attrNames_.size());
    if (!placed.second) {
        attrValues_[placed.first->second] = value;
        return;
    }
    attrNames_.push_back(name);
    attrValues_.push_back(value);
}

std::string clsXMLNode::AttributeName(int index) const {
    if (index < 1 || index > AttribCount()) return {};
    return attrNames_[index - 1];
}

// Null children are dropped, so enumChild gives a real node for each index in range; the table
// layout dereferences them without a check.
void clsXMLNode::addChild(std::unique_ptr<clsXMLNode> child) {
    if (child) children_.push_back(std::move(child));
}

const clsXMLNode* clsXMLNode::enumChild(int index) const {
    if (index < 1 || index > ChildrenCount()) return nullptr;
    return children_[index - 1].get();
}

// ---- entities ---------------------------------------------------------------

std::string decodeXmlEntities(const std::string& text) {
    if (text.find('&') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t semi;
        // A reference may have at most 11 characters between "&" and ";". An ampersand with no
        // semicolon that near is ordinary text.
        if (text[i] != '&' || (semi = text.find(';', i + 1)) == std::string::npos || semi - i > 12) {
            out += text[i++];
            continue;
        }
        std::string ent = text.substr(i + 1, semi - i - 1);
        char32_t cp = 0;
        bool ok = true;
        if (ent == "lt") cp = '<';
        else if (ent == "gt") cp = '>';
        else if (ent == "amp") cp = '&';
        else if (ent == "quot") cp = '"';
        else if (ent == "apos") cp = '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            // "#x41" gives 4 * 16 + 1 = 65 and "#65" gives 6 * 10 + 5 = 65, both "A".
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            std::string digits = ent.substr(hex ? 2 : 1);
            ok = !digits.empty();
            unsigned long v = 0;
            for (char c : digits) {
                int d;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                else { ok = false; break; }
                v = v * (hex ? 16 : 10) + d;
                // Testing after each digit keeps v small enough that the next multiplication
                // cannot overflow, however many digits follow.
                if (v > 0x10FFFF) { ok = false; break; }
            }
            ok = ok && v != 0 && !(v >= 0xD800 && v <= 0xDFFF);
            cp = static_cast<char32_t>(v);
        } else {
            ok = false;
        }
        if (!ok) {
            // Only the ampersand is copied, and scanning goes on right behind it, so a reference
            // inside the rejected stretch is still decoded: "&x&lt;" becomes "&x<".
            out += text[i++];
            continue;
        }
        appendUtf8(out, cp);
        // The decoded character is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
        i = semi + 1;
    }
    return out;
}

// ---- names ------------------------------------------------------------------

bool isXmlNameStartChar(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':') return true;
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isXmlNameChar(char32_t c) {
    return isXmlNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// ---- clsXMLParser -------------------------------------------------------------

namespace {

// Thrown from any depth of the Reader and caught in ParseBytes; the half-built elements are freed
// by their unique_ptrs on the way.
struct ParseFail {
    int number;
    std::string message;
};

// cur_ is the character being looked at and pos_ the index of the one after it, so nothing may be
// tested before the first advance().
class Reader {
public:
    explicit Reader(std::u32string text) : s_(std::move(text)) {}

    // A member rather than a result of document(), so that ParseBytes can still take the
    // declaration when the elements after it fail.
    std::unique_ptr<clsXMLNode> decl;

    std::unique_ptr<clsXMLNode> document() {
        advance();
        skipWhite();
        skipComments();
        expect('<');
        if (cur_ == '?') {
            expect('?');
            std::string n = readName();
            if (!iequals(n, "xml")) expected("xml");
            hasDecl_ = true;
            decl = std::make_unique<clsXMLNode>();
            decl->setName("xml");
            readAttributes(*decl);
            advance();
            skipWhite();
            skipComments();
            expect('<');
        }
        std::string name = readName();
        return element(name, 1);
    }

private:
    std::u32string s_;
    size_t pos_ = 0;
    char32_t cur_ = 0, prev_ = 0;
    bool end_ = false;
    bool hasDecl_ = false;
    long line_ = 1, col_ = 0;

    // Moves to the next character; leaving a line end (LF, CR LF as one, or
    // CR) starts a new line.
    void advance() {
        // In CR LF the line is counted on leaving the CR; the LF then sees prev_ as CR and adds
        // none.
        if (cur_ == '\r' || (cur_ == '\n' && prev_ != '\r')) newLine();
        prev_ = cur_;
        ++col_;
        if (pos_ < s_.size()) {
            cur_ = s_[pos_++];
        } else {
            // The zero makes the next expect() fail, while end_ tells the end of input from a zero
            // character inside the text.
            cur_ = 0;
            end_ = true;
        }
    }
    // Reads the next n characters; on a match they stay read, otherwise
    // reading resumes after the current character (the column keeps counting).
    bool lookAhead(const char* seq) {
        // Compares from pos_, the character after cur_. On a match cur_ stays what it was until
        // the caller advances, and line ends in seq would not be counted.
        size_t n = std::char_traits<char>::length(seq);
        col_ += static_cast<long>(n);
        if (pos_ + n <= s_.size()) {
            bool same = true;
            for (size_t k = 0; k < n; ++k) same = same && s_[pos_ + k] == static_cast<unsigned char>(seq[k]);
            if (same) {
                pos_ += n;
                return true;
            }
        }
        return false;
    }
    std::string where() const { return " at line " + std::to_string(line_) + " [" + std::to_string(col_) + "]"; }
    [[noreturn]] void expected(const std::string& what) { throw ParseFail{42, "Expected: " + what + where()}; }
    [[noreturn]] void mismatched(const std::string& name) {
        throw ParseFail{43, "Mismatched tag: '" + name + "' at line " + std::to_string(line_) + " [" +
                                std::to_string(col_ - 2) + "]"};
    }
    void newLine() {
        ++line_;
        col_ = 0;
    }
    void skipWhite() {
        while (cur_ == ' ' || cur_ == '\t' || cur_ == '\r' || cur_ == '\n') advance();
    }
    // Returns on the "<" of something that is no comment, with that "<" still unread, or on
    // another character after white space. A comment left open runs to the end of input, where the
    // caller's next expect() reports it.
    void skipComments() {
        for (;;) {
            if (cur_ != '<') {
                skipWhite();
                return;
            }
            if (!lookAhead("!--")) return;
            for (;;) {
                advance();
                if (cur_ == '-' && lookAhead("->")) break;
                if (end_) {
                    skipWhite();
                    return;
                }
            }
            advance();
            skipWhite();
        }
    }
    void expect(char c) {
        if (cur_ != static_cast<unsigned char>(c)) expected(std::string(1, c));
        advance();
    }
    static bool nameChar(char32_t c) {
        if (isXmlNameChar(c) || c >= 0x80) return true;
        switch (c) {
        case '`': case '!': case '@': case '#': case '$': case '^':
            return true;
        default:
            return false;
        }
    }
    // White space after the name is skipped too, which admits blanks before "=" and before the ">"
    // of a closing tag.
    std::string readName() {
        std::u32string n;
        while (nameChar(cur_) && !end_) {
            n += cur_;
            advance();
        }
        skipWhite();
        return toUtf8(n);
    }
    std::string readUpTo(char32_t c) {
        std::u32string t;
        while (cur_ != c && !end_) {
            t += cur_;
            advance();
        }
        return toUtf8(t);
    }
    void readAttributes(clsXMLNode& node) {
        while (cur_ != '>' && cur_ != '/' && !end_) {
            skipWhite();
            std::string name = readName();
            expect('=');
            expect('"');
            std::string value = readUpTo('"');
            // Decoding waits until the closing quote is found, so a &quot; inside the value does
            // not end it.
            node.setAttribute(name, decodeXmlEntities(value));
            expect('"');
            skipWhite();
            // In the declaration a "?" stands between the last value and ">"; taking it here lets
            // the loop end on the ">".
            if (cur_ == '?' && hasDecl_) expect('?');
        }
    }
    std::unique_ptr<clsXMLNode> element(const std::string& name, int depth) {
        // Each level takes a stack frame here, and again in addNode and when the tree is
        // destroyed, so this limit bounds those recursions too. The document element is level 1.
        if (depth > clsXMLParser::kMaxDepth)
            throw ParseFail{44, "Elements nested deeper than " + std::to_string(clsXMLParser::kMaxDepth) +
                                    " levels" + where()};
        auto node = std::make_unique<clsXMLNode>();
        node->setName(name);
        skipWhite();
        readAttributes(*node);
        if (cur_ != '>') {
            expect('/');
            expect('>');
            skipWhite();
            return node;
        }
        expect('>');
        skipWhite();
        skipComments();
        // The first sign after white space and comments decides between text and children. "<a>
        // hi </a>" has the text "hi ", since only the leading blanks are gone. A child tag after
        // text fails at the "/", and "<a></a>" takes the other branch and closes at once.
        if (cur_ != '<') {
            node->setText(decodeXmlEntities(readUpTo('<')));
            expect('<');
            expect('/');
            if (!iequals(readName(), name)) mismatched(name);
            expect('>');
        } else {
            bool closed = false;
            while (!closed) {
                expect('<');
                skipWhite();
                if (cur_ == '/') {
                    expect('/');
                    if (!iequals(readName(), name)) mismatched(name);
                    expect('>');
                    closed = true;
                    break;
                }
                std::string childName = readName();
                node->addChild(element(childName, depth + 1));
                // Text after a child is refused by the expect('<') at the top of the loop.
                skipWhite();
                skipComments();
                if (end_) break;
            }
            if (!closed) expected("<");
        }
        skipWhite();
        return node;
    }
};

} // namespace

bool clsXMLParser::Parse(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        decl_.reset();
        error_ = XmlParseError{53, "XMLParser", "File not found: " + path};
        return false;
    }
    std::string bytes;
    try {
        std::ostringstream ss;
        ss << f.rdbuf();
        bytes = ss.str();
    } catch (const std::bad_alloc&) {
        outOfMemory();
        return false;
    }
    if (f.bad()) {
        decl_.reset();
        error_ = XmlParseError{57, "XMLParser", "Cannot read the file " + path};
        return false;
    }
    return ParseBytes(bytes);
}

bool clsXMLParser::ParseBytes(const std::string& bytes) {
    decl_.reset();
    error_ = XmlParseError{};
    try {
        Reader r(decodeTableText(bytes));
        try {
            auto root = r.document();
            decl_ = std::move(r.decl);
            // This frees the former tree, so node pointers taken from it, such as those in an
            // XmlTableLayout, must not be used afterwards.
            root_ = std::move(root);
            return true;
        } catch (const ParseFail& e) {
            decl_ = std::move(r.decl);
            error_ = XmlParseError{e.number, "XMLParser", e.message};
            return false;
        }
    } catch (const std::bad_alloc&) {
        outOfMemory();
        return false;
    }
}

void clsXMLParser::outOfMemory() {
    decl_.reset();
    error_ = XmlParseError{7, "XMLParser", "Out of memory: the file is too large to read."};
}

} // namespace orv
