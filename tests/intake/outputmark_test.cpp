// The mark of the KML documents the program writes beside the user's data,
// and the one rule on replacing a file at a document's name.
#include "intake/outputmark.h"

#include "fakes.h"
#include "kmlcheck.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orv;

namespace {
const std::string kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n<Document>\r\n"
                              "    <name>roads</name>\r\n</Document>\r\n</kml>\r\n";
} // namespace

// The mark holds for the bytes it was made for and for no others; the
// marked document is still well-formed XML.
TEST(KmlMark, HoldsOnlyForTheBytesItWasMadeFor) {
    orvtest::TempDir d;
    const std::string marked = withKmlMark(kDocument);
    ASSERT_EQ(marked.compare(0, kDocument.size(), kDocument), 0);
    orvtest::writeFile(d.file("ours.kml"), marked);
    EXPECT_TRUE(carriesKmlMark(d.file("ours.kml")));
    EXPECT_TRUE(orvtest::xmllintAccepts(d.file("ours.kml")));

    // Streamed in pieces, the same mark.
    KmlMarker m;
    m.add(kDocument.substr(0, 10));
    m.add(kDocument.substr(10));
    EXPECT_EQ(kDocument + m.mark(), marked);

    std::string edited = marked;
    edited[edited.find("roads")] = 'R';
    const struct {
        const char* name;
        std::string bytes;
    } notOurs[] = {
        {"edited after it was written", edited},
        {"a mark copied onto another text", "<kml/>\r\n" + marked.substr(kDocument.size())},
        {"without the mark", kDocument},
        {"empty", ""},
        {"the mark's end cut off", marked.substr(0, marked.size() - 2)},
    };
    for (const auto& c : notOurs) {
        orvtest::writeFile(d.file("x.kml"), c.bytes);
        EXPECT_FALSE(carriesKmlMark(d.file("x.kml"))) << c.name;
    }
    EXPECT_FALSE(carriesKmlMark(d.file("none.kml")));
}

// A free name and a document the program wrote from the same input are
// written without a question; a file of the user's, a document of another
// input (naming both) and one of an earlier version that recorded no
// input are asked about, by their path.
TEST(KmlMark, OneRuleForEveryDocument) {
    orvtest::TempDir d;
    const std::string in = d.file("roads.shp");
    orvtest::writeFile(d.file("ours.kml"), withKmlMark(kDocument, in));
    orvtest::writeFile(d.file("other.kml"), withKmlMark(kDocument, d.file("roads.gpx")));
    orvtest::writeFile(d.file("older.kml"), withKmlMark(kDocument));
    orvtest::writeFile(d.file("mine.kml"), kDocument);
    EXPECT_TRUE(carriesKmlMark(d.file("other.kml")));
    EXPECT_TRUE(carriesKmlMark(d.file("older.kml")));
    EXPECT_EQ(documentOwner(d.file("other.kml")).input, d.file("roads.gpx"));
    std::vector<std::string> asked, questions;
    bool answer = false;
    const ReplaceQuestion ask = [&](const std::string& p, const std::string& q) {
        asked.push_back(p);
        questions.push_back(q);
        return answer;
    };
    EXPECT_TRUE(mayWriteDocument(d.file("free.kml"), ask, in));
    EXPECT_TRUE(mayWriteDocument(d.file("ours.kml"), ask, in));
    EXPECT_TRUE(asked.empty());
    // A folder of the name is refused: no document can replace it.
    std::filesystem::create_directories(d.file("folder.kml"));
    const WayCheck folder = checkOutputs({{d.file("folder.kml"), PlannedOutput::Kind::Document, ""}}, in, ask);
    EXPECT_FALSE(folder.ok);
    EXPECT_FALSE(folder.declined);
    EXPECT_NE(folder.message.find(d.file("folder.kml")), std::string::npos);
    const struct {
        const char* file;
        std::string says;
    } cases[] = {
        {"mine.kml", "already exists and was not written by this program"},
        {"other.kml", "from " + d.file("roads.gpx") + ", not from " + in},
        {"older.kml", "earlier version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        asked.clear();
        questions.clear();
        answer = false;
        EXPECT_FALSE(mayWriteDocument(d.file(c.file), ask, in));
        answer = true;
        EXPECT_TRUE(mayWriteDocument(d.file(c.file), ask, in));
        EXPECT_EQ(asked, (std::vector<std::string>{d.file(c.file), d.file(c.file)}));
        EXPECT_NE(questions[0].find(d.file(c.file)), std::string::npos) << questions[0];
        EXPECT_NE(questions[0].find(c.says), std::string::npos) << questions[0];
    }
    EXPECT_FALSE(mayWriteDocument(d.file("mine.kml"), nullptr, in));

    // The question through the dialog seam: it names the file, No is the
    // default (Return and an unanswered box keep the file), and a Yes holds
    // for the rest of the asker's life.
    orvtest::ScriptedDialogs dialogs;
    const ReplaceQuestion user = askUserBeforeReplacing(nullptr);
    EXPECT_FALSE(mayWriteDocument(d.file("mine.kml"), user));
    ASSERT_EQ(dialogs.shown.size(), 1);
    const auto& box = dialogs.shown[0];
    EXPECT_TRUE(box.text.contains(QString::fromStdString(d.file("mine.kml")))) << box.text.toStdString();
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.style.caption, "File already Exists");
    EXPECT_EQ(box.style.defaultButton, MsgAnswer::No);
    EXPECT_EQ(box.style.icon, MsgIcon::Critical);
    dialogs.answers.push_back(MsgAnswer::Yes);
    EXPECT_TRUE(mayWriteDocument(d.file("mine.kml"), user));
    EXPECT_TRUE(mayWriteDocument(d.file("mine.kml"), user));
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(orvtest::readFile(d.file("mine.kml")), kDocument);
}
